// Queries over a project (see document_queries.h).
#include "document/document_queries.h"

#include "document/read_issue.h"

namespace tarvel {

// Returns a copy of the stored boards when there are any. Otherwise it builds the main board with
// id kMainPanelId and kind "main", named from the caller's localised default.
std::vector<Panel> panelsOf(const Document& d, const DefaultNames& names) {
  if (!d.panels.empty()) return d.panels;
  Panel main;
  main.id = std::string(kMainPanelId);
  main.name = names.panel;
  main.kind = "main";
  return {main};
}

// A rail with no panelId belongs to the implicit main board.
std::string panelOf(const Rail& rail) { return rail.panelId ? *rail.panelId : std::string(kMainPanelId); }

// Linear search over d.panel's rails. The pointer stays usable only while that rails vector is
// left unchanged.
const Rail* findRail(const Document& d, std::string_view railId) {
  for (const auto& rail : d.panel.rails) {
    if (rail.id == railId) return &rail;
  }
  return nullptr;
}

// Gives both pointers and indices, so callers can read the device and also address it by position.
// With repeated ids, the first rail-order match wins.
std::optional<DeviceLocation> findDevice(const Document& d, std::string_view deviceId) {
  for (std::size_t r = 0; r < d.panel.rails.size(); ++r) {
    const Rail& rail = d.panel.rails[r];
    for (std::size_t i = 0; i < rail.devices.size(); ++i) {
      if (rail.devices[i].id == deviceId) return DeviceLocation{&rail, &rail.devices[i], r, i};
    }
  }
  return std::nullopt;
}

bool isSocketDevice(const Document& d, std::string_view id) {
  const auto found = findDevice(d, id);
  return found && found->device->spec.kind == "socket";
}

std::vector<Floor> floorsOf(const Document& d, const DefaultNames& names) {
  // A floors list that is present but empty is treated like a missing one.
  if (d.plan && d.plan->floors && !d.plan->floors->empty()) return *d.plan->floors;
  Json params = Json::object();
  params["n"] = 1.0;
  Floor first;
  first.id = "f1";
  // The "{n}" placeholder in names.storey is filled with 1.
  first.name = fillPlaceholders(names.storey, params);
  return {first};
}

std::string floorOf(const Document& d, const std::optional<std::string>& floor) {
  if (floor) return *floor;
  // Same fallback as floorsOf: the first listed storey, else "f1".
  if (d.plan && d.plan->floors && !d.plan->floors->empty()) return d.plan->floors->front().id;
  return "f1";
}

std::string floorOf(const Document& d, const Fixture& fixture) { return floorOf(d, fixture.floor); }
std::string floorOf(const Document& d, const Room& room) { return floorOf(d, room.floor); }

double ceilingOf(const Document& d) {
  return d.plan && d.plan->ceilingCm ? *d.plan->ceilingCm : kDefaultCeilingCm;
}

}  // namespace tarvel
