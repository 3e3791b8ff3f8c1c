// Display names of the live views (see live_names.h).
#include "views/live_names.h"

#include <map>

#include "catalog/catalog.h"
#include "catalog/catalog_entry.h"
#include "catalog/catalog_search.h"

namespace tarvel::views {
namespace {

// A source's kind as the editor names it, from the editor's table or the simulation's.
std::string liveSourceKindName(const Source& source, const i18n::Messages& messages) {
  for (const char* table : {"app.editor.sourceName.", "simulation.sources."}) {
    const std::string key = table + source.type;
    if (messages.find(key)) return messages.t(key);
  }
  return source.id;
}

}  // namespace

LiveNames::LiveNames(const Document& document, const i18n::Messages& messages) : messages_(&messages) {
  for (const Rail& rail : document.panel.rails) {
    for (const Device& d : rail.devices) {
      names_[d.id] = upperCaseText(d.id);
      deviceKinds_[d.id] = d.spec.kind;
      if (d.label && !d.label->empty()) deviceLabels_[d.id] = *d.label;
    }
  }
  for (const Line& line : document.lines) {
    names_[line.id] = line.name.empty() ? line.id : line.name + " (" + line.id + ")";
  }
  // Sources: the kind's name; where several share a kind, each carries its id as well (two
  // generators must not both read "Generator"). A numbered grid reads "Grid 2", as its box does.
  std::map<std::string, int> perType;
  for (const Source& s : document.sources) ++perType[s.type];
  for (const Source& s : document.sources) {
    std::string name = liveSourceKindName(s, messages);
    const bool numberedGrid = s.type == "grid" && s.id.size() > 4 && s.id.rfind("grid", 0) == 0 &&
                              s.id.find_first_not_of("0123456789", 4) == std::string::npos;
    if (numberedGrid) {
      name += " " + s.id.substr(4);
    } else if (perType[s.type] > 1 && name != s.id && !(s.type == "grid" && s.id == "grid")) {
      name += " (" + s.id + ")";
    }
    names_[s.id] = std::move(name);
  }
  for (const Appliance& a : document.appliances) {
    std::string name = a.id;
    if (a.name && !a.name->empty()) {
      name = *a.name;
    } else if (const CatalogEntry* entry = builtinCatalog().find(a.catalogRef)) {
      name = displayName(*entry, messages.locale());
    }
    names_[a.id] = std::move(name);
  }
}

std::string LiveNames::nameOf(std::string_view id) const {
  auto it = names_.find(std::string(id));
  return it == names_.end() ? std::string(id) : it->second;
}

const std::string& LiveNames::deviceKind(std::string_view id) const {
  static const std::string kNone;
  auto it = deviceKinds_.find(std::string(id));
  return it == deviceKinds_.end() ? kNone : it->second;
}

std::string LiveNames::deviceLabel(std::string_view id) const {
  auto it = deviceLabels_.find(std::string(id));
  return it == deviceLabels_.end() ? std::string() : it->second;
}

}  // namespace tarvel::views
