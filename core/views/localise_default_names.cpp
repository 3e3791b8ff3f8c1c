// Relabelling of default names when a project is opened.
#include "views/localise_default_names.h"

namespace tarvel {
namespace {

// Each relabeller answer already follows the order of the rule (word table first, then the
// numbered pattern; board words before the word table).
template <class Relabel>
bool apply(std::string& name, Relabel&& relabel) {
  if (auto renamed = relabel(name); renamed && *renamed != name) {
    name = std::move(*renamed);
    return true;
  }
  return false;
}

template <class Relabel>
bool apply(std::optional<std::string>& name, Relabel&& relabel) {
  return name ? apply(*name, relabel) : false;
}

}  // namespace

Document localiseDefaultNames(Document document, const i18n::DefaultNameRelabeller& relabel, bool* changed) {
  bool any = false;
  if (!relabel.empty()) {
    any |= apply(document.meta.name, [&](const std::string& n) { return relabel.projectName(n); });
    for (Rail& rail : document.panel.rails) {
      any |= apply(rail.name, [&](const std::string& n) { return relabel.railName(n); });
    }
    for (Line& line : document.lines) {
      any |= apply(line.name, [&](const std::string& n) { return relabel.lineName(n); });
    }
    for (Room& room : document.rooms) {
      any |= apply(room.name, [&](const std::string& n) { return relabel.roomName(n); });
    }
    if (document.plan && document.plan->floors) {
      for (Floor& floor : *document.plan->floors) {
        any |= apply(floor.name, [&](const std::string& n) { return relabel.storeyName(n); });
      }
    }
    for (Panel& panel : document.panels) {
      any |= apply(panel.name, [&](const std::string& n) { return relabel.boardName(n); });
    }
  }
  if (changed) *changed = any;
  return document;
}

}  // namespace tarvel
