// Plan points and storeys (see plan_queries.h).
#include "plan/plan_queries.h"

#include <unordered_set>

#include "document/document_queries.h"

namespace tarvel::plan {

// A stored height wins, even for a kind with a default; a kind other than outlet or switch with no
// stored height gets none, which routeLength treats as a point on the ceiling.
std::optional<double> pointHeight(const Fixture& point) {
  if (point.heightCm) return point.heightCm;
  if (point.kind == "outlet") return 30.0;
  if (point.kind == "switch") return 90.0;
  return std::nullopt;
}

// The lists are built once, on the first call, and returned by reference; any kind not listed here
// gets the shared empty list.
const std::vector<OfferedHeight>& offeredHeights(std::string_view kind) {
  static const std::vector<OfferedHeight> outlet = {{30, "app.inspector.fixture.presets.standard"},
                                                    {110, "app.inspector.fixture.presets.worktop"},
                                                    {150, "app.inspector.fixture.presets.waterHeater"},
                                                    {220, "app.inspector.fixture.presets.airConditioner"}};
  static const std::vector<OfferedHeight> lightSwitch = {{90, "app.inspector.fixture.presets.standard"},
                                                         {110, "app.inspector.fixture.presets.higher"}};
  static const std::vector<OfferedHeight> light = {{180, "app.inspector.fixture.presets.low"},
                                                   {200, "app.inspector.fixture.presets.sconce"},
                                                   {230, "app.inspector.fixture.presets.high"}};
  static const std::vector<OfferedHeight> none;
  if (kind == "outlet") return outlet;
  if (kind == "switch") return lightSwitch;
  if (kind == "light") return light;
  return none;
}

namespace {

// The id is collected as well, so countAppliances later counts only appliances plugged into the
// points counted here.
void countPoint(PlanContents& c, const Fixture& f, std::unordered_set<std::string>& ids) {
  ++c.points;
  if (f.kind == "outlet") ++c.outlets;
  if (f.kind == "light") ++c.lights;
  if (f.kind == "switch") ++c.switches;
  ids.insert(f.id);
}

void countAppliances(PlanContents& c, const Document& d, const std::unordered_set<std::string>& points) {
  for (const auto& a : d.appliances) {
    if (points.count(a.fixtureId) != 0) ++c.appliances;
  }
}

}  // namespace

// Storeys are searched before rooms, so an id that names both a storey and a room is answered with
// the storey's counts.
std::optional<PlanContents> contents(const Document& d, std::string_view id) {
  PlanContents c;
  std::unordered_set<std::string> points;
  for (const auto& floor : floorsOf(d)) {
    if (floor.id != id) continue;
    // Each room's storey comes from floorOf, so a room counts when its resolved storey equals the
    // id.
    for (const auto& room : d.rooms) c.rooms += floorOf(d, room) == id ? 1 : 0;
    for (const auto& f : d.fixtures) {
      // Only points with a position count for a storey; the room branch below counts every point
      // with that roomId, placed or not.
      if (f.position && floorOf(d, f) == id) countPoint(c, f, points);
    }
    countAppliances(c, d, points);
    // Boards count only when the document has a plan with boards, and each board's stored floor is
    // resolved through floorOf before the comparison.
    if (d.plan && d.plan->boards) {
      for (const auto& [panelId, board] : *d.plan->boards) c.boards += floorOf(d, board.floor) == id ? 1 : 0;
    }
    return c;
  }
  for (const auto& room : d.rooms) {
    if (room.id != id) continue;
    for (const auto& f : d.fixtures) {
      if (f.roomId == room.id) countPoint(c, f, points);
    }
    countAppliances(c, d, points);
    // An opening that is neither a door nor a window raises only the openings count.
    for (const auto& o : room.openings.value_or(std::vector<Opening>{})) {
      ++c.openings;
      if (o.kind == "door") ++c.doors;
      if (o.kind == "window") ++c.windows;
    }
    return c;
  }
  return std::nullopt;
}

}  // namespace tarvel::plan
