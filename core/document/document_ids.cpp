// Identifier rules (see document_ids.h).
#include "document/document_ids.h"

#include "catalog/device_kinds.h"

namespace tarvel {

// Reuses one string buffer for each candidate and stops at the first number not in `used`. With
// prefix "qf" and used = {qf1, qf3}, it tries qf1 (taken) and then returns qf2.
std::string nextId(std::string_view prefix, const IdSet& used) {
  std::string id;
  for (unsigned long n = 1;; ++n) {
    id.assign(prefix);
    id += std::to_string(n);
    if (used.find(id) == used.end()) return id;
  }
}

// Builds a hash set once, so each candidate is a constant-time lookup rather than a scan of the
// vector.
std::string nextId(std::string_view prefix, const std::vector<std::string>& used) {
  return nextId(prefix, IdSet(used.begin(), used.end()));
}

// Rail devices come first, in rail order, then busbars, sources, lines and fixtures. Repeated ids
// stay repeated here, while elementIdSet keeps each only once.
std::vector<std::string> elementIds(const Document& d) {
  std::vector<std::string> ids;
  for (const auto& rail : d.panel.rails) {
    for (const auto& device : rail.devices) ids.push_back(device.id);
  }
  for (const auto& b : d.panel.busbars) ids.push_back(b.id);
  for (const auto& s : d.sources) ids.push_back(s.id);
  for (const auto& l : d.lines) ids.push_back(l.id);
  for (const auto& f : d.fixtures) ids.push_back(f.id);
  return ids;
}

IdSet elementIdSet(const Document& d) {
  const auto ids = elementIds(d);
  return IdSet(ids.begin(), ids.end());
}

std::string_view deviceIdPrefix(std::string_view kind) { return deviceKindIdPrefix(kind); }

std::string defaultDeviceState(const DeviceSpec& spec) { return std::string(newDeviceState(spec.kind)); }

// Checks against the whole element space, so a new device cannot reuse an id text already held by
// a busbar, source, line or fixture.
std::string nextDeviceId(const Document& d, std::string_view kind) {
  return nextId(deviceIdPrefix(kind), elementIdSet(d));
}

// Comparisons are exact and case-sensitive, so "n" or "pe" fall through to "bus".
std::string_view busbarIdPrefix(std::string_view conductor) {
  if (conductor == "N") return "nbus";
  if (conductor == "PE") return "pebus";
  if (conductor == "L") return "lbus";
  return "bus";
}

// Unlike nextId, the first grid gets no number and numbering starts at 2. Only source ids count as
// taken, so sources {grid, grid3} give grid2.
std::string nextGridId(const Document& d) {
  const IdSet used = idsOf(d.sources);
  if (used.find("grid") == used.end()) return "grid";
  for (unsigned long n = 2;; ++n) {
    std::string id = "grid" + std::to_string(n);
    if (used.find(id) == used.end()) return id;
  }
}

// One past the last source whose type is "grid". Types [grid, battery, grid, pv] give 3, and no
// grid source gives 0, so new grids stay grouped after the existing ones.
std::size_t gridInsertIndex(const Document& d) {
  std::size_t index = 0;
  for (std::size_t i = 0; i < d.sources.size(); ++i) {
    if (d.sources[i].type == "grid") index = i + 1;
  }
  return index;
}

std::string applianceIdPrefix(std::string_view slug) {
  // substr clamps its length to the view, so slugs shorter than the prefix simply compare unequal.
  if (slug == "custom" || slug.substr(0, 7) == "custom.") return "custom-";
  if (slug.substr(0, 10) == "appliance.") slug.remove_prefix(10);
  else if (slug.substr(0, 8) == "heating.") slug.remove_prefix(8);
  std::string out;
  // inRun is set after a dash is written, so a run of several other characters gives one '-'.
  // Uppercase letters count as other characters: "appliance.LED" gives "--".
  bool inRun = false;
  for (const char c : slug) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out.push_back(c);
      inRun = false;
    } else if (!inRun) {
      out.push_back('-');
      inRun = true;
    }
  }
  // The closing dash separates the number that nextId appends. A slug ending in a separator gets a
  // double dash: "a." gives "a--".
  out.push_back('-');
  return out;
}

// Appliances have their own id space: only other appliance ids count as taken.
std::string nextApplianceId(const Document& d, std::string_view slug) {
  return nextId(applianceIdPrefix(slug), idsOf(d.appliances));
}

IdSet railIds(const Document& d) { return idsOf(d.panel.rails); }

// "main" is always taken even when `panels` lists no such board, so no new panel can receive the
// implicit main board's id.
IdSet panelIds(const Document& d) {
  IdSet ids = idsOf(d.panels);
  ids.insert("main");
  return ids;
}

}  // namespace tarvel
