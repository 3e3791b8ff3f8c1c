// Document edits in Live (see live_change.h).
#include "views/live_change.h"

namespace tarvel::views {
namespace {

// The document without what a running engine may take as an update: switching positions,
// scenarios, variants and the project's metadata.
Document liveStructureOf(const Document& d) {
  Document s = d;
  s.meta = Meta{};
  s.scenarios.clear();
  s.variants.clear();
  for (Rail& rail : s.panel.rails) {
    for (Device& device : rail.devices) device.state.clear();
  }
  for (Appliance& a : s.appliances) a.state.clear();
  for (Fixture& f : s.fixtures) f.state.reset();
  return s;
}

}  // namespace

LiveChange liveChangeOf(const Document& before, const Document& after) {
  if (before == after) return LiveChange::Same;
  return liveStructureOf(before) == liveStructureOf(after) ? LiveChange::Update : LiveChange::Restart;
}

std::string_view liveChangeName(LiveChange change) {
  switch (change) {
    case LiveChange::Same: return "same";
    case LiveChange::Update: return "update";
    case LiveChange::Restart: return "restart";
  }
  return "restart";
}

}  // namespace tarvel::views
