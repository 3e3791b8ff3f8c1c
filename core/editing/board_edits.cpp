// Shared in-place edits (see board_edits.h).
#include "editing/board_edits.h"

#include <algorithm>
#include <unordered_map>

#include "catalog/terminals.h"

namespace tarvel::editing {

// A stable sort, so devices at equal positions keep their current relative order.
void sortRailDevices(Rail& rail) {
  std::stable_sort(rail.devices.begin(), rail.devices.end(),
                   [](const Device& a, const Device& b) { return a.position < b.position; });
}

// Stops at the first rail holding the id, so a device id is taken to occur once.
void removeDeviceInPlace(Document& d, std::string_view id) {
  bool found = false;
  for (auto& rail : d.panel.rails) {
    auto it = std::find_if(rail.devices.begin(), rail.devices.end(), [&](const Device& x) { return x.id == id; });
    if (it != rail.devices.end()) {
      rail.devices.erase(it);
      found = true;
      break;
    }
  }
  // An unknown id leaves the document untouched, with no wire or comb cleanup.
  if (!found) return;

  std::erase_if(d.wires, [&](const Wire& w) {
    return parseTerminalRef(w.from).ownerId == id || parseTerminalRef(w.to).ownerId == id;
  });
  // Appliances point at their socket through `fixtureId`, which is compared here with the device
  // id.
  std::erase_if(d.appliances, [&](const Appliance& a) { return a.fixtureId == id; });

  for (auto& b : d.panel.busbars) {
    // Only comb busbars lose teeth; busbars of other kinds are left alone.
    if (b.kind != "comb" || !b.terminals) continue;
    std::erase_if(*b.terminals, [&](const std::string& ref) { return parseTerminalRef(ref).ownerId == id; });
  }

  // Whenever a device goes, combs left with too few teeth go too (not only the ones it was on).
  // A three-phase comb is several comb records under one group: it stays while any tooth of the
  // group remains on two terminals or more, and each record stays while it holds a tooth.
  std::unordered_map<std::string, std::size_t> groupTeeth;
  // Counted after the teeth are removed. A group of two records with 1 and 0 teeth totals 1, so
  // both go; with 1 and 1 it totals 2, and both stay.
  for (const auto& b : d.panel.busbars) {
    if (b.kind == "comb" && b.group) groupTeeth[*b.group] += b.terminals ? b.terminals->size() : 0;
  }
  std::erase_if(d.panel.busbars, [&](const Busbar& b) {
    if (b.kind != "comb") return false;
    const std::size_t own = b.terminals ? b.terminals->size() : 0;
    // An ungrouped comb needs two teeth of its own.
    if (!b.group) return own < 2;
    return own < 1 || groupTeeth[*b.group] < 2;
  });
}

// The ids are copied first because removeDeviceInPlace erases from this rail's device list, which
// a loop over it would not survive.
void removeRailInPlace(Document& d, std::string_view railId) {
  Rail* rail = findRailIn(d, railId);
  if (!rail) return;
  std::vector<std::string> ids;
  for (const auto& dev : rail->devices) ids.push_back(dev.id);
  for (const auto& id : ids) removeDeviceInPlace(d, id);
  std::erase_if(d.panel.rails, [&](const Rail& r) { return r.id == railId; });
}

// The pointer points into `panel.rails` and dangles once that vector is changed.
Rail* findRailIn(Document& d, std::string_view railId) {
  for (auto& r : d.panel.rails) {
    if (r.id == railId) return &r;
  }
  return nullptr;
}

// size_t(-1) stands for absent.
std::size_t railIndex(const Document& d, std::string_view railId) {
  for (std::size_t i = 0; i < d.panel.rails.size(); ++i) {
    if (d.panel.rails[i].id == railId) return i;
  }
  return static_cast<std::size_t>(-1);
}

// A main board with id "main" is created only when the list is empty; an existing list is returned
// as it is.
std::vector<Panel>& writeOutPanels(Document& d, const std::string& mainName) {
  if (d.panels.empty()) {
    Panel main;
    main.id = "main";
    main.name = mainName;
    main.kind = "main";
    d.panels.push_back(std::move(main));
  }
  return d.panels;
}

}  // namespace tarvel::editing

namespace tarvel::editing {

// `target` points at the new key for an end on this owner whose key the map names, and is null
// otherwise; the first matching map entry wins. Wires with an end mapped to none are deleted
// first, and the rest are then renamed.
void rewireOwner(Document& d, std::string_view ownerId, const KeyMap& map) {
  auto target = [&](const std::string& ref) -> const std::optional<std::string>* {
    const TerminalRef r = parseTerminalRef(ref);
    if (r.ownerId != ownerId) return nullptr;
    for (const auto& [from, to] : map) {
      if (from == r.key) return &to;
    }
    return nullptr;
  };
  std::erase_if(d.wires, [&](const Wire& w) {
    const auto* a = target(w.from);
    const auto* b = target(w.to);
    return (a && !*a) || (b && !*b);
  });
  for (auto& w : d.wires) {
    if (const auto* a = target(w.from)) w.from = terminalRef(ownerId, **a);
    if (const auto* b = target(w.to)) w.to = terminalRef(ownerId, **b);
  }
}

void removeFixturesInPlace(Document& d, const std::vector<std::string>& ids) {
  auto going = [&](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  std::erase_if(d.fixtures, [&](const Fixture& f) { return going(f.id); });
  std::erase_if(d.appliances, [&](const Appliance& a) { return going(a.fixtureId); });
  // A micro-inverter plugged into a socket that goes is unplugged, not deleted: it is a source.
  for (auto& s : d.sources) {
    // A source loses only its `fixtureId` and stays in the document.
    if (s.fixtureId && going(*s.fixtureId)) s.fixtureId.reset();
  }
  for (auto& f : d.fixtures) {
    // Switches keep their other controlled fixtures; only the removed ids drop out.
    if (f.controls) std::erase_if(*f.controls, [&](const std::string& id) { return going(id); });
  }
  std::erase_if(d.wires, [&](const Wire& w) {
    return going(parseTerminalRef(w.from).ownerId) || going(parseTerminalRef(w.to).ownerId);
  });
}

void updatePhaseSystem(Document& d) {
  bool three = false;
  // Any grid source with exactly 3 phases makes the system three-phase; with no such source it is
  // single.
  for (const auto& s : d.sources) three = three || (s.type == "grid" && s.phases == 3.0);
  d.meta.phaseSystem = three ? "three" : "single";
}

}  // namespace tarvel::editing
