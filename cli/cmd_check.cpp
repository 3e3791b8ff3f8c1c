// tarvel check: the editor's static design check of a project, one finding per line (or as JSON),
// with exit code 1 when any finding is an error.
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "args.h"
#include "cli_project.h"
#include "engine/static_check.h"
#include "json/json.h"

namespace tarvel::cli {

int runCheck(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  const auto parsed = parseArgs(argv, {{"--json", false}, {"--lang"}, {"--locales"}});
  if (!parsed.ok) {
    err << parsed.error << '\n';
    return 2;
  }
  const ParsedArgs& args = parsed.args;
  if (args.positional.size() != 1) {
    err << "Usage: tarvel check FILE [--json] [--lang uk|en|de|pl] [--locales DIR]\n";
    return 2;
  }
  std::string lang;
  i18n::Messages messages;
  if (!loadCommandMessages(args, lang, messages, err)) return 2;

  auto document = std::make_shared<Document>();
  if (!readProjectFile(args.positional[0], readerMessageSource(messages, lang), *document, err)) return 1;
  const engine::StaticCheck check = engine::staticDesignCheck(document);
  if (!check.ok) {
    err << check.error << '\n';
    return 1;
  }

  // The texts of the chosen language, falling back to the engine's own English ones.
  const engine::DocumentLineNames lineNames(*document);
  auto textOf = [&](const engine::Diagnostic& d) {
    return engine::diagnosticMessage(
        d.code, d.params, lineNames,
        [&](std::string_view key) -> std::optional<std::string> {
          const auto found = messages.find("simulation.diagnostics." + std::string(key));
          if (!found) return std::nullopt;
          return std::string(found->text);
        },
        messages.locale());
  };

  if (args.has("--json")) {
    Json list = Json::array();
    for (const engine::Diagnostic& d : check.diagnostics) {
      Json j = engine::diagnosticJson(d);
      j["message"] = textOf(d);
      list.push_back(std::move(j));
    }
    out << writeJson(list, 2) << '\n';
  } else {
    for (const engine::Diagnostic& d : check.diagnostics) out << d.level << ' ' << d.code << ": " << textOf(d) << '\n';
  }
  const bool errors = std::any_of(check.diagnostics.begin(), check.diagnostics.end(),
                                  [](const engine::Diagnostic& d) { return d.level == "error"; });
  return errors ? 1 : 0;
}

}  // namespace tarvel::cli
