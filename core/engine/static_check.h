// The editor's design check outside live mode: the diagnostics of the board as it stands, plus the
// circuit findings it would have with every rail device switched on (a breaker left off must not
// hide an undersized cable behind it).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/document.h"
#include "engine/diagnostic.h"

namespace tarvel::engine {

struct StaticCheck {
  bool ok = false;
  std::string error;  // the engine's refusal when it cannot build the board
  std::vector<Diagnostic> diagnostics;
};

StaticCheck staticDesignCheck(std::shared_ptr<const Document> document);

// Line ids to line names for texts written outside a Simulation.
class DocumentLineNames final : public LineNames {
 public:
  explicit DocumentLineNames(const Document& document);
  std::string_view nameOf(std::string_view id) const override;

 private:
  std::vector<std::pair<std::string, std::string>> names_;
};

}  // namespace tarvel::engine
