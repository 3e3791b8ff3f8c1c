// Load normalisation (see load_normalisation.h).
#include "document/load_normalisation.h"

#include <unordered_set>

namespace tarvel {

// One appliance that is off on a light fixture is enough to switch every appliance on a light
// fixture on, including those already on; appliances on other fixture kinds are never touched.
Document normaliseLoadedDocument(Document document, bool* changed) {
  // Ids of fixtures whose kind is light. An appliance whose fixtureId names no fixture, or a
  // non-light fixture, is left out of both the test and the change.
  std::unordered_set<std::string> lights;
  for (const auto& f : document.fixtures) {
    if (f.kind == "light") lights.insert(f.id);
  }
  bool anyOff = false;
  for (const auto& a : document.appliances) {
    anyOff = anyOff || (a.state == "off" && lights.count(a.fixtureId) > 0);
  }
  if (anyOff) {
    for (auto& a : document.appliances) {
      if (lights.count(a.fixtureId) > 0) a.state = "on";
    }
  }
  // changed is false exactly when no light appliance was off, and the document then comes back as
  // it was given.
  if (changed) *changed = anyOff;
  return document;
}

}  // namespace tarvel
