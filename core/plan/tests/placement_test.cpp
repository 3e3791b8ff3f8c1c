// The plan editor's placement rules on a small flat: where a click puts a point, which circuit it
// joins or creates, the picker's default and the drags' answers.
#include <gtest/gtest.h>

#include "editing/command_table.h"
#include "editing/tests/editing_fixtures.h"
#include "plan/placement.h"

namespace tarvel::plan {
namespace {

using editing::testing::board;

Json at(double x, double y) { return {{"x", x}, {"y", y}}; }

void runOn(Document& d, const char* name, const Json& args) {
  editing::CommandContext ctx;
  ctx.texts = editing::testing::englishTexts();
  const auto built = editing::buildCommand(name, args, d, ctx);
  ASSERT_TRUE(built.ok()) << name;
  ASSERT_TRUE(built.command->validate(d).ok) << name << ": " << built.command->validate(d).reason;
  d = built.command->apply(d);
}

// A 400 × 400 hall (door on its right wall at y 60..140) flush with a 400 × 400 kitchen.
Document flat() {
  Document d = board().doc();
  runOn(d, "AddRoom", {{"a", at(0, 0)}, {"b", at(400, 400)}, {"name", "Hall"}});
  runOn(d, "AddRoom", {{"a", at(400, 0)}, {"b", at(800, 400)}, {"name", "Kitchen"}});
  runOn(d, "AddOpening", {{"roomId", "room1"}, {"kind", "door"}, {"at", at(400, 100)}});
  return d;
}

const i18n::Messages& en() { return editing::testing::englishMessages(); }

TEST(Placement, WhereAClickPutsAPoint) {
  const Document d = flat();
  struct Case {
    const char* kind;
    double x, y, zoom;
    bool placed;
    double ex, ey;
  };
  const Case cases[] = {
      {"light", 203, 198, 1, true, 200, 200},   // inside: snapped to the grid
      {"light", -50, 100, 1, false, 0, 0},      // outside every room
      {"outlet", 100, 130, 1, true, 2, 130},    // middle of the hall: 2 cm inside the nearest wall
      {"outlet", 380, 100, 1, true, 398, 155},  // beside the door: pushed 15 cm past its edge
      {"switch", 200, -40, 1, false, 0, 0},     // 40 px outside every wall
      {"switch", 200, -40, 0.5, true, 200, 2},  // the same 40 cm are 20 px at half zoom: within reach
  };
  for (const auto& c : cases) {
    const auto place = placeForPoint(d, c.kind, planPoint(c.x, c.y), "f1", {c.zoom});
    ASSERT_EQ(place.has_value(), c.placed) << c.kind << " " << c.x << "," << c.y;
    if (!c.placed) continue;
    EXPECT_EQ(place->at.x, c.ex) << c.kind << " " << c.x << "," << c.y;
    EXPECT_EQ(place->at.y, c.ey) << c.kind << " " << c.x << "," << c.y;
  }
  EXPECT_EQ(placementNoticeKey("light"), "floor.notes.placeLight");
  EXPECT_EQ(placementNoticeKey("switch"), "floor.notes.placeWall");
}

TEST(Placement, WhichCircuitANewPointJoins) {
  Document d = flat();
  d.lines.push_back(Line{"l1", "Kitchen", Cable{3, 2.5, 15, Json()}, {}, {}, Json()});
  d.lines.push_back(Line{"l2", "Lighting 1", Cable{3, 1.5, 15, Json()}, {}, {}, Json()});
  d.lines.push_back(Line{"l3", "Sub-panel", Cable{5, 6, 10, Json()}, std::string("p2"), {}, Json()});
  runOn(d, "AddPoint", {{"lineId", "l2"}, {"kind", "light"}, {"position", at(200, 200)}});
  struct Case {
    const char* kind;
    std::optional<std::string> room, picked, remembered, picker;
    std::optional<std::string> expected;  // none: a new circuit
  };
  const Case cases[] = {
      {"outlet", "room1", "l2", {}, {}, "l2"},             // picked in the picker wins
      {"outlet", "room1", "l3", {}, {}, {}},               // a feeder never takes points
      {"switch", "room1", {}, {}, {}, "l2"},               // the room's last light
      {"outlet", "room2", {}, {}, {}, "l1"},               // named like the room
      {"switch", "room2", {}, {}, {}, "l1"},               // named like the room and no sockets on it yet
      {"outlet", "room1", {}, "l1", {}, "l1"},             // remembered for the kind
      {"outlet", {}, {}, "gone", "l1", "l1"},              // a stale memory falls to the picker
      {"outlet", {}, {}, {}, {}, {}},                      // nothing: create
  };
  for (const auto& c : cases) {
    const LineChoice choice = lineForNewPoint(d, {c.kind, c.room, c.picked, c.remembered, c.picker}, &en());
    EXPECT_EQ(choice.lineId, c.expected) << c.kind << " " << c.room.value_or("-");
    EXPECT_EQ(choice.create.has_value(), !c.expected.has_value());
  }
  // A socket on the kitchen line makes it a socket line; a light in the kitchen no longer joins it.
  runOn(d, "AddPoint", {{"lineId", "l1"}, {"kind", "outlet"}, {"position", at(798, 200)}});
  EXPECT_FALSE(lineForNewPoint(d, {"light", std::string("room2"), {}, {}, {}}, &en()).lineId.has_value());
}

TEST(Placement, NewCircuitsAreNumberedByGroup) {
  Document d = board().doc();
  const NewLine first = newLineFor(d, "outlet", &en());
  EXPECT_EQ(first.name, "Sockets 1");
  EXPECT_EQ(first.crossSectionMm2, 2.5);
  d.lines.push_back(Line{"l1", "Освітлення", Cable{}, {}, {}, Json()});
  d.lines.push_back(Line{"l2", "Sockets 1", Cable{}, {}, {}, Json()});
  const NewLine light = newLineFor(d, "light", &en());
  EXPECT_EQ(light.name, "Lighting 2");
  EXPECT_EQ(light.crossSectionMm2, 1.5);
  EXPECT_EQ(newLineFor(d, "outlet", &en()).name, "Sockets 2");
  EXPECT_TRUE(lightingName("Кухня СВІТЛО"));
  EXPECT_FALSE(lightingName("Kitchen"));
}

TEST(Placement, PickerDefault) {
  Document d = flat();
  d.lines.push_back(Line{"l1", "Sockets", Cable{}, {}, {}, Json()});
  d.lines.push_back(Line{"l2", "Light hall", Cable{}, {}, {}, Json()});
  d.lines.push_back(Line{"l3", "Light kitchen", Cable{}, {}, {}, Json()});
  runOn(d, "AddPoint", {{"lineId", "l3"}, {"kind", "light"}, {"position", at(600, 200)}});
  EXPECT_EQ(pickerDefault(d, "outlet", std::string("l2")), "l2");  // the session's line
  EXPECT_EQ(pickerDefault(d, "switch", std::nullopt), "l3");       // the first line carrying a light
  EXPECT_EQ(pickerDefault(d, "outlet", std::string("gone")), "l1");
  EXPECT_EQ(pickerDefault(board().doc(), "light", std::nullopt), std::nullopt);
}

TEST(Placement, Drags) {
  Document d = flat();
  d.lines.push_back(Line{"l1", "Lights", Cable{}, {}, {}, Json()});
  runOn(d, "AddPoint", {{"lineId", "l1"}, {"kind", "light"}, {"position", at(200, 200)}});
  runOn(d, "AddPoint", {{"lineId", "l1"}, {"kind", "switch"}, {"position", at(2, 300)}});
  // A new room over the hall is blocked; flush beside the kitchen it is not.
  Json room = planGesture(d, "newRoom", {{"a", at(100, 100)}, {"x", 300}, {"y", 300}, {"zoom", 1}}, &en());
  EXPECT_TRUE(room["blocked"].get<bool>());
  EXPECT_EQ(room["notice"], "Rooms cannot overlap: place them flush, wall to wall.");
  room = planGesture(d, "newRoom", {{"a", at(800, 0)}, {"x", 1104}, {"y", 296}, {"zoom", 1}}, &en());
  EXPECT_FALSE(room["blocked"].get<bool>());
  EXPECT_EQ(room["size"], "3.00 × 3.00 m");  // the far corner snaps to the kitchen's bottom
  EXPECT_EQ(room["command"]["name"], "AddRoom");
  // The switch dropped onto the light links it, and again unlinks it.
  Json link = planGesture(d, "pointDrag", {{"fixtureId", "sw1"}, {"x", 205}, {"y", 195}, {"zoom", 1}}, &en());
  EXPECT_EQ(link["linkTo"], "lt1");
  EXPECT_EQ(link["command"]["args"]["patch"]["controls"], Json::array({"lt1"}));
  EXPECT_EQ(link["done"], "The light switch now turns on the light in “Hall” (lt1). Drag it to other lights too; onto this one again to disconnect.");
  runOn(d, "UpdatePoint", link["command"]["args"]);
  link = planGesture(d, "pointDrag", {{"fixtureId", "sw1"}, {"x", 200}, {"y", 200}, {"zoom", 1}}, &en());
  EXPECT_EQ(link["command"]["args"]["patch"]["controls"], Json::array());
  // Into the door: refused with its reason; a light outside the rooms too.
  const Json intoDoor = planGesture(d, "pointDrag", {{"fixtureId", "sw1"}, {"x", 396}, {"y", 100}, {"zoom", 1}}, &en());
  EXPECT_EQ(intoDoor["reason"], "opening");
  EXPECT_TRUE(intoDoor["command"].is_null());
  EXPECT_EQ(planGesture(d, "pointDrag", {{"fixtureId", "lt1"}, {"x", -100}, {"y", 0}, {"zoom", 1}}, &en())["reason"], "room");
  // The door dragged off its wall is refused; a triangle keeps its three corners.
  const Json door = planGesture(d, "openingDrag", {{"openingId", "door1"}, {"x", 200}, {"y", 200}, {"zoom", 1}}, &en());
  EXPECT_EQ(door["reason"], "wall");
  EXPECT_TRUE(planGesture(d, "cornerEdit", {{"roomId", "room1"}, {"index", 0}}, &en()).is_object());
  runOn(d, "UpdateRoom", {{"roomId", "room1"}, {"patch", {{"polygon", {at(0, 0), at(400, 0), at(0, 400)}}}}});
  EXPECT_TRUE(planGesture(d, "cornerEdit", {{"roomId", "room1"}, {"index", 0}}, &en()).is_null());
}

TEST(Placement, StoreyDeletionWordsWhatGoes) {
  Document d = flat();
  d.lines.push_back(Line{"l1", "S", Cable{}, {}, {}, Json()});
  runOn(d, "AddPoint", {{"lineId", "l1"}, {"kind", "outlet"}, {"position", at(2, 300)}});
  const Json full = planGesture(d, "removeFloor", {{"floorId", "f1"}}, &en());
  EXPECT_EQ(full["title"], "Delete “Storey 1”?");
  EXPECT_EQ(full["message"],
            "Everything on it goes too: 2\u00a0rooms and 1\u00a0socket. The circuits and the panel stay on the diagram. "
            "You can undo it with Ctrl\u00a0+\u00a0Z.");
  runOn(d, "AddFloor", Json::object());
  const Json empty = planGesture(d, "removeFloor", {{"floorId", "f2"}}, &en());
  EXPECT_EQ(empty["message"], "The storey is empty: there is nothing on it yet. You can undo it with Ctrl\u00a0+\u00a0Z.");
  EXPECT_TRUE(planGesture(d, "removeFloor", {{"floorId", "f9"}}, &en()).is_null());
}

}  // namespace
}  // namespace tarvel::plan
