// Diagnostics: standing conditions of the current network (an unknown terminal, a backfeed, a
// short nothing clears), each with its code, level, parameters, targets and base-language text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace tarvel::engine {

struct Diagnostic {
  std::string code;
  std::string level;  // error | warning | info
  Json params;        // object
  std::vector<std::string> targets;
  std::string message;
};

// Maps a line id to its display name; ids that are not lines come back unchanged.
class LineNames {
 public:
  virtual ~LineNames() = default;
  virtual std::string_view nameOf(std::string_view id) const = 0;
};

// The diagnostic's English text with its parameters filled in (lists as "a, b and c", line ids
// as line names). Codes without a text give the code itself.
std::string diagnosticMessage(std::string_view code, const Json& params, const LineNames& lines);
// The same in another language: `templateFor` gives the template of a text key (the code, or the
// variant the parameters pick: BACKFEED_ISLANDING, SOURCE_LOOP_SELF, HEATING_MISSING_rcd, ...) and
// lists are joined with the locale's conjunction.
std::string diagnosticMessage(std::string_view code, const Json& params, const LineNames& lines,
                              const std::function<std::optional<std::string>(std::string_view)>& templateFor,
                              std::string_view locale);

Diagnostic makeDiagnostic(std::string code, std::string level, Json params, std::vector<std::string> targets,
                          const LineNames& lines);

Json diagnosticJson(const Diagnostic& d);

}  // namespace tarvel::engine
