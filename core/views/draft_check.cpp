// The draft check report and the content test (see draft_check.h).
#include "views/draft_check.h"

#include "catalog/terminals.h"
#include "engine/simulation.h"
#include "views/design_check.h"

namespace tarvel::views {
namespace {

// Whether the net at a line's board-end terminal carries a source: its phase from a source, or
// for the neutral the return of one. Unwired terminals have no net and are dead.
bool draftTerminalLive(const engine::Snapshot& snapshot, const std::string& ref, bool neutral) {
  if (!snapshot.terminals || !snapshot.nets) return false;
  const std::string* net = engine::findEntry(*snapshot.terminals, ref);
  if (!net) return false;
  const engine::NetSnapshot* state = engine::findEntry(*snapshot.nets, *net);
  if (!state) return false;
  return !state->energizedBy.empty() || (neutral && !state->neutralOf.empty());
}

Json draftDeadLines(const Document& document, const engine::Snapshot& snapshot) {
  Json dead = Json::array();
  for (const Line& line : document.lines) {
    bool live = true;
    for (const std::string& conductor : lineConductors(line.cable.cores)) {
      // Protective earth carries no supply: an unearthed line is a finding, not a dead one.
      if (conductor == "PE") continue;
      if (!draftTerminalLive(snapshot, line.id + ":" + conductor + ".start", conductor == "N")) {
        live = false;
        break;
      }
    }
    if (!live) dead.push_back({{"id", line.id}, {"name", line.name}});
  }
  return dead;
}

}  // namespace

bool hasContent(const Document& document) {
  for (const Rail& rail : document.panel.rails) {
    if (!rail.devices.empty()) return true;
  }
  return !document.wires.empty() || !document.lines.empty() || !document.fixtures.empty() ||
         !document.appliances.empty() || !document.rooms.empty();
}

Json draftCheckReport(std::shared_ptr<const Document> document, const i18n::Messages& messages) {
  const Json check = designCheck(document, messages);
  if (!check["ok"].get<bool>()) return check;
  auto built = engine::Simulation::create(document);
  if (!built.simulation) return Json{{"ok", false}, {"error", built.error}};
  Json diagnostics = Json::array();
  for (const Json& finding : check["findings"]) {
    diagnostics.push_back({{"code", finding["code"]}, {"level", finding["level"]}, {"message", finding["message"]}});
  }
  Json report = {{"diagnostics", std::move(diagnostics)},
                 {"dead_lines", draftDeadLines(*document, built.simulation->snapshot())}};
  return Json{{"ok", true}, {"report", std::move(report)}};
}

}  // namespace tarvel::views
