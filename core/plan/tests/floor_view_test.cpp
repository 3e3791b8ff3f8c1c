// The floor view's model on the two-storey plan: what a storey shows, the legend's lengths and the
// lengths it offers to take, the highlighted route with its riser, colours and label corners.
#include <gtest/gtest.h>

#include "editing/command_table.h"
#include "editing/tests/editing_fixtures.h"
#include "plan/floor_view.h"

namespace tarvel::plan {
namespace {

using editing::testing::board;

Json xy(double x, double y) { return {{"x", x}, {"y", y}}; }

// Hall and kitchen joined by a door, the board on the hall's wall, a socket in each, a light with its
// switch, and upstairs a bedroom with a socket of the lighting circuit.
Document twoStoreys() {
  editing::CommandContext ctx;
  ctx.texts = editing::testing::englishTexts();
  Document d = board().line("l1").line("l2").doc();
  auto run = [&](const char* name, Json args) {
    const auto built = editing::buildCommand(name, args, d, ctx);
    EXPECT_TRUE(built.ok()) << name;
    EXPECT_TRUE(built.command->validate(d).ok) << name << ": " << built.command->validate(d).reason;
    d = built.command->apply(d);
  };
  run("AddRoom", {{"a", xy(0, 0)}, {"b", xy(400, 400)}, {"name", "Hall"}});
  run("AddRoom", {{"a", xy(400, 0)}, {"b", xy(800, 400)}, {"name", "Kitchen"}});
  run("AddOpening", {{"roomId", "room1"}, {"kind", "door"}, {"at", xy(400, 100)}});
  run("PlaceBoardOnPlan", {{"panelId", "main"}, {"position", xy(0, 20)}});
  run("AddPoint", {{"lineId", "l1"}, {"kind", "outlet"}, {"position", xy(2, 304)}});
  run("AddPoint", {{"lineId", "l1"}, {"kind", "outlet"}, {"position", xy(798, 20)}});
  run("AddPoint", {{"lineId", "l2"}, {"kind", "light"}, {"position", xy(200, 200)}});
  run("AddPoint", {{"lineId", "l2"}, {"kind", "switch"}, {"position", xy(2, 380)}});
  run("UpdatePoint", {{"fixtureId", "sw1"}, {"patch", {{"controls", {"lt1"}}}}});
  run("AddFloor", {{"name", "Upstairs"}});
  run("AddRoom", {{"a", xy(0, 0)}, {"b", xy(400, 400)}, {"name", "Bedroom"}, {"floorId", "f2"}});
  run("AddPoint", {{"lineId", "l2"}, {"kind", "outlet"}, {"position", xy(2, 304)}, {"floorId", "f2"}});
  d.fixtures.push_back(Fixture{"out9", "outlet", "l1", 16, {}, {}, {}, {}, {}, {}, {}, Json()});  // not on the plan
  return d;
}

TEST(FloorView, WhatTheGroundFloorShows) {
  const Document d = twoStoreys();
  FloorViewOptions options;
  options.highlightedLine = "l1";
  options.selectedRoom = "room1";
  const Json v = floorView(d, options, &editing::testing::englishMessages());
  EXPECT_EQ(v["floorId"], "f1");
  ASSERT_EQ(v["rooms"].size(), 2u);
  EXPECT_EQ(v["rooms"][0]["area"], "16.0 m²");
  // The board sits in the hall's top-left corner: the label takes the top-right one.
  EXPECT_EQ(v["rooms"][0]["label"]["corner"], "top-right");
  EXPECT_EQ(v["rooms"][1]["label"]["corner"], "top-left");
  ASSERT_EQ(v["openings"].size(), 1u);
  EXPECT_EQ(v["openings"][0]["title"], "Door · 80 cm");
  EXPECT_EQ(v["openings"][0]["p0"], xy(400, 60));
  EXPECT_EQ(v["points"].size(), 4u);
  EXPECT_EQ(v["points"][0]["colour"], "#2a78d6");
  EXPECT_EQ(v["points"][2]["colour"], "#eb6834");
  ASSERT_EQ(v["links"].size(), 1u);
  EXPECT_EQ(v["links"][0]["to"], xy(200, 200));
  EXPECT_EQ(v["guideRooms"].size(), 1u);  // the bedroom upstairs
  EXPECT_EQ(v["boards"][0]["name"], "Panel");
  // Sockets: 28 m by the plan against 15 m stored; lights: 33 m. Both are offered.
  EXPECT_EQ(v["legend"]["rows"][0]["length"], "28 m");
  EXPECT_EQ(v["legend"]["rows"][1]["lengthM"], 33);
  EXPECT_EQ(v["legend"]["take"]["label"], "Take lengths from plan (2)");
  EXPECT_EQ(v["legend"]["take"]["args"], Json({{"lengths", {{"l1", 28}, {"l2", 33}}}}));
  ASSERT_EQ(v["legend"]["unplaced"].size(), 1u);
  EXPECT_EQ(v["legend"]["unplaced"][0]["kindName"], "Socket");
  ASSERT_TRUE(v["route"].is_object());
  EXPECT_EQ(v["route"]["runs"].size(), 1u);
  EXPECT_TRUE(v["route"]["riser"].is_null());
  EXPECT_EQ(v["wallLabels"].size(), 4u);
  EXPECT_EQ(v["wallLabels"][0]["text"], "4.00 m");
  EXPECT_EQ(v["fit"], Json({{"minX", 0}, {"minY", 0}, {"maxX", 800}, {"maxY", 400}}));
}

TEST(FloorView, AppliancesAreNamedByThemselvesOrTheirProduct) {
  Document d = twoStoreys();
  Appliance named;
  named.id = "lamp-1";
  named.catalogRef = "appliance.kettle";
  named.name = "Desk lamp";
  named.fixtureId = "out1";
  Appliance plain = named;
  plain.id = "kettle-1";
  plain.name.reset();
  Appliance unknown = plain;
  unknown.id = "thing-1";
  unknown.catalogRef = "appliance.gone";
  d.appliances = {named, plain, unknown};
  const Json v = floorView(d, FloorViewOptions{}, &editing::testing::englishMessages());
  std::vector<std::string> names;
  for (const auto& p : v["points"]) {
    for (const auto& a : p["appliances"]) names.push_back(a["name"].get<std::string>());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Desk lamp", "Kettle", "thing-1"}));
}

TEST(FloorView, UpstairsTheRouteComesUpTheRiser) {
  const Document d = twoStoreys();
  const Json v = floorView(d, floorViewOptions({{"floorId", "f2"}, {"highlightedLine", "l2"}, {"mode", "live"}}), nullptr);
  EXPECT_EQ(v["floorId"], "f2");
  EXPECT_EQ(v["points"].size(), 1u);
  EXPECT_EQ(v["route"]["riser"], xy(0, 20));
  EXPECT_EQ(v["legend"]["take"], Json());  // offered in edit mode only
  EXPECT_EQ(v["legend"]["unplaced"].size(), 0u);
  // A storey that is gone falls back to the first.
  EXPECT_EQ(floorView(d, floorViewOptions({{"floorId", "f7"}}), nullptr)["floorId"], "f1");
}

TEST(FloorView, ColoursFollowTheLineList) {
  Document d = board().doc();
  for (int i = 1; i <= 9; ++i) d.lines.push_back(Line{"l" + std::to_string(i), "C", Cable{3, 2.5, 15, Json()}, {}, {}, Json()});
  EXPECT_EQ(lineColour(d, "l9"), lineColour(d, "l1"));
  EXPECT_EQ(lineColour(d, "l8"), "#e34948");
  EXPECT_EQ(lineColour(d, "gone"), "#e34948");
  // An empty plan still has a storey and a sheet to fit.
  const Json v = floorView(d, {}, nullptr);
  EXPECT_EQ(v["fit"]["maxX"], 1000);
  EXPECT_EQ(v["legend"]["placeBoard"], "floor.legend.placeBoard");
}

}  // namespace
}  // namespace tarvel::plan
