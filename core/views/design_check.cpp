// The static design check worded for the editor and the tool.
#include "views/design_check.h"

#include "engine/static_check.h"

namespace tarvel::views {

// Builds on the engine's own JSON for the finding and sets its "message" from the code and params.
// The lookup looks for keys under "simulation.diagnostics." and returns nothing when a key is
// absent, which is what lets diagnosticMessage use its own text for that key.
Json findingJson(const engine::Diagnostic& finding, const engine::LineNames& lineNames, const i18n::Messages& messages) {
  // The texts of the interface language, falling back to the engine's own English ones.
  auto lookup = [&](std::string_view key) -> std::optional<std::string> {
    const auto found = messages.find("simulation.diagnostics." + std::string(key));
    if (!found) return std::nullopt;
    return std::string(found->text);
  };
  Json j = engine::diagnosticJson(finding);
  j["message"] = engine::diagnosticMessage(finding.code, finding.params, lineNames, lookup, messages.locale());
  return j;
}

// When the board cannot be built, the engine's error is passed through as it stands and no
// findings are made.
Json designCheck(std::shared_ptr<const Document> document, const i18n::Messages& messages) {
  const engine::StaticCheck check = engine::staticDesignCheck(document);
  if (!check.ok) return Json{{"ok", false}, {"error", check.error}};
  return designFindings(*document, check.diagnostics, messages);
}

Json designFindings(const Document& document, const std::vector<engine::Diagnostic>& diagnostics,
                    const i18n::Messages& messages) {
  const engine::DocumentLineNames lineNames(document);
  Json counts = {{"error", 0}, {"warning", 0}, {"info", 0}};
  Json findings = Json::array();
  for (const engine::Diagnostic& d : diagnostics) {
    // A finding whose level is not error, warning or info still goes into the list. It is just not
    // counted: a "debug" finding adds no count.
    if (counts.contains(d.level)) counts[d.level] = counts[d.level].get<int>() + 1;
    findings.push_back(findingJson(d, lineNames, messages));
  }
  return Json{{"ok", true}, {"counts", std::move(counts)}, {"findings", std::move(findings)}};
}

}  // namespace tarvel::views
