// The floor plan's commands, built by name as the page and the command-line tool build them:
// storeys, rooms, points, openings, boards on the plan and lengths from the plan.
#include <gtest/gtest.h>

#include "document/document_queries.h"
#include "editing/command_table.h"
#include "editing/plan_commands.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;

// Only the English texts are set, so every reason and label expected in these tests is English.
CommandContext planContext() {
  CommandContext c;
  c.texts = testing::englishTexts();
  return c;
}

// Builds a command by name from JSON arguments. A failed build is recorded as a test failure with
// its reason, and the command is returned as it is; callers check it for null.
CommandPtr built(const std::string& name, const Json& args, const Document& d) {
  const BuiltCommand b = buildCommand(name, args, d, planContext());
  EXPECT_TRUE(b.ok()) << name << ": " << b.error.reason;
  return b.command;
}

// The refusal's message key, or "" when the command is accepted.
std::string refusal(const std::string& name, const Json& args, const Document& d) {
  // A command that failed to build yields "bad arguments", which no expected key matches. The case
  // then fails visibly instead of dereferencing null.
  const CommandPtr c = built(name, args, d);
  if (!c) return "bad arguments";
  return c->validate(d).key;
}

// On a failed build the document comes back unchanged, so later steps still run and the recorded
// failure points at the cause.
Document run(const std::string& name, const Json& args, const Document& d) {
  const CommandPtr c = built(name, args, d);
  if (!c) return d;
  return testing::applied(*c, d);
}

// Coordinates are in centimetres: house() draws its 4 × 3 m room from (0, 0) to (400, 300).
Json xy(double x, double y) { return {{"x", x}, {"y", y}}; }

Point at(double x, double y) { return Point{x, y, Json()}; }

// A missing id is recorded as a failure and answered with a static empty fixture, so the caller's
// expectation fails rather than the test stopping.
const Fixture& pointIn(const Document& d, const std::string& id) {
  for (const auto& f : d.fixtures) {
    if (f.id == id) return f;
  }
  static const Fixture none;
  ADD_FAILURE() << "no point " << id;
  return none;
}

bool hasPoint(const Document& d, const std::string& id) {
  for (const auto& f : d.fixtures) {
    if (f.id == id) return true;
  }
  return false;
}

// Two storeys; on the first a 4 × 3 m room with a socket (and a kettle in it), a light and its switch,
// the main board on the wall; one more socket of the circuit not on the plan.
Document house() {
  // Circuit l2 is tied to board pn1, so later cases treat it as a feeder that points cannot join.
  // out2 is never placed, and the kettle sits in out1.
  Document d = board()
                   .line("l1")
                   .fixture("out1", "outlet", "l1")
                   .fixture("lt1", "light", "l1")
                   .fixture("sw1", "switch", "l1")
                   .fixture("out2", "outlet", "l1")
                   .appliance("kettle-1", "out1")
                   .line("l2", std::string("pn1"))
                   .panel("pn1", "Garage")
                   .doc();
  // The bare document has one implicit storey, f1; this adds f2, and the room below is drawn on
  // the first storey.
  d = run("AddFloor", Json::object(), d);
  d = run("AddRoom", {{"a", xy(0, 0)}, {"b", xy(400, 300)}, {"name", "Kitchen"}}, d);
  // out1 sits 2 cm inside the left wall, lt1 in the middle of the room and sw1 2 cm inside the
  // right wall; the reshaping test relies on these distances.
  d = run("UpdatePoint", {{"fixtureId", "out1"}, {"patch", {{"position", xy(2, 100)}}}}, d);
  d = run("UpdatePoint", {{"fixtureId", "lt1"}, {"patch", {{"position", xy(200, 150)}}}}, d);
  d = run("UpdatePoint", {{"fixtureId", "sw1"}, {"patch", {{"position", xy(398, 50)}, {"controls", {"lt1"}}}}}, d);
  // Placed without a storey, the main board hangs on the first storey, inside the room, so
  // removing either one takes the board off the plan.
  d = run("PlaceBoardOnPlan", {{"panelId", "main"}, {"position", xy(10, 10)}}, d);
  return d;
}

// A plain document reports one implicit storey, so the first added storey is f2, and both get
// numbered default names. Given names are trimmed, and the implicit f1 can be renamed directly.
TEST(PlanCommands, Storeys) {
  const Document plain = board().doc();
  const CommandPtr add = built("AddFloor", Json::object(), plain);
  EXPECT_EQ(add->label(), "Add storey");
  EXPECT_EQ(add->idFor(plain), "f2");
  const Document two = testing::applied(*add, plain);
  const auto floors = floorsOf(two);
  ASSERT_EQ(floors.size(), 2u);
  EXPECT_EQ(floors[0].id, "f1");
  EXPECT_EQ(floors[0].name, "Storey 1");
  EXPECT_EQ(floors[1].id, "f2");
  EXPECT_EQ(floors[1].name, "Storey 2");
  EXPECT_EQ(run("AddFloor", {{"name", " Attic "}}, two).plan->floors->back().name, "Attic");
  EXPECT_EQ(run("RenameFloor", {{"floorId", "f1"}, {"name", " Ground "}}, plain).plan->floors->front().name, "Ground");

  // Each case holds its document by reference, so plain and two must outlive the case list.
  struct Case {
    const char* name;
    const char* command;
    Json args;
    const Document& d;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"blank new name", "AddFloor", {{"name", "  "}}, plain, "commands.emptyName"},
      {"rename a missing storey", "RenameFloor", {{"floorId", "f9"}, {"name", "X"}}, two, "commands.notFound.floor"},
      {"rename to blank", "RenameFloor", {{"floorId", "f2"}, {"name", " "}}, two, "commands.emptyName"},
      {"delete the only storey", "RemoveFloor", {{"floorId", "f1"}}, plain, "commands.floor.lastStays"},
      {"delete a missing storey", "RemoveFloor", {{"floorId", "f3"}}, two, "commands.notFound.floor"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.command, c.args, c.d), c.key) << c.name;
}

TEST(PlanCommands, RemovingTheFirstStoreyKeepsPointsThatAreNotOnThePlan) {
  Document d = house();
  // out3 is given storey f1 but no position, so it belongs to the storey without lying on the
  // plan.
  d.fixtures.push_back(Fixture{"out3", "outlet", "l1", 16, {}, {}, {}, {}, {}, {}, std::string("f1"), Json()});
  const Document next = run("RemoveFloor", {{"floorId", "f1"}}, d);
  EXPECT_TRUE(next.rooms.empty());
  // Placed points go with their appliances.
  EXPECT_FALSE(hasPoint(next, "out1"));
  EXPECT_FALSE(hasPoint(next, "lt1"));
  EXPECT_TRUE(next.appliances.empty());
  // Points that exist only electrically stay, without a storey that is gone.
  EXPECT_TRUE(hasPoint(next, "out2"));
  // Its storey reference is cleared rather than the point being removed.
  EXPECT_EQ(pointIn(next, "out3").floor, std::nullopt);
  ASSERT_TRUE(next.plan);
  EXPECT_FALSE(next.plan->boards);  // the board hung on the deleted storey
  // f2 keeps its id; the remaining storey is not renumbered.
  ASSERT_EQ(next.plan->floors->size(), 1u);
  EXPECT_EQ(next.plan->floors->front().id, "f2");
}

// out1 at (500, 100) lies inside the new room from (400, 0) to (700, 300), so adding the room
// assigns it there. The room takes id room1 and the first free default name.
TEST(PlanCommands, AddRoomAdoptsPointsAndKeepsRoomsApart) {
  Document d = board().line("l1").fixture("out1", "outlet", "l1").doc();
  d.fixtures[0].position = at(500, 100);
  const CommandPtr add = built("AddRoom", {{"a", xy(400, 0)}, {"b", xy(700, 300)}}, d);
  EXPECT_EQ(add->idFor(d), "room1");
  const Document next = testing::applied(*add, d);
  EXPECT_EQ(next.rooms[0].name, "Room 1");
  EXPECT_EQ(pointIn(next, "out1").roomId, "room1");

  Document named = next;
  named.rooms[0].name = "Room 2";  // the default name skips names in use
  // The second room would be Room 2, which is already in use, so it becomes Room 3.
  EXPECT_EQ(run("AddRoom", {{"a", xy(0, 0)}, {"b", xy(400, 300)}}, named).rooms[1].name, "Room 3");

  struct Case {
    const char* name;
    Json args;
    std::string key;
  };
  // Rooms may share a wall, as at x = 400, but may not overlap. 50 cm is the smallest side
  // accepted, and 49 cm is refused. f2 does not exist here, since this document has only the
  // implicit storey.
  const std::vector<Case> cases = {
      {"flush against the first room", {{"a", xy(0, 0)}, {"b", xy(400, 300)}}, ""},
      {"50 × 50 cm", {{"a", xy(0, 0)}, {"b", xy(50, 50)}}, ""},
      {"49 cm wide", {{"a", xy(0, 0)}, {"b", xy(49, 300)}}, "commands.room.tooSmall"},
      {"over the first room", {{"a", xy(300, 0)}, {"b", xy(600, 300)}}, "commands.room.overlap"},
      {"the same room", {{"a", xy(400, 0)}, {"b", xy(700, 300)}}, "commands.room.overlap"},
      {"on a storey that does not exist", {{"a", xy(0, 0)}, {"b", xy(400, 300)}, {"floorId", "f2"}}, "commands.notFound.floor"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal("AddRoom", c.args, next), c.key) << c.name;
}

TEST(PlanCommands, MovingARoomTakesItsPointsAndOpeningsAlong) {
  Document d = house();
  // The door sits on the room's bottom wall at y = 300.
  d = run("AddOpening", {{"roomId", "room1"}, {"kind", "door"}, {"at", xy(200, 300)}}, d);
  // A point outside every room, where the room will come to lie.
  d = run("AddPoint", {{"lineId", "l1"}, {"kind", "outlet"}, {"position", xy(450, 100)}}, d);
  // The new outlet is out3 because out1 and out2 exist, and at x = 450 it lies outside the room
  // spanning 0 to 400.
  ASSERT_EQ(pointIn(d, "out3").roomId, std::nullopt);
  // Moving 100 cm to the right makes the room span 100 to 500.
  const CommandPtr move = built("UpdateRoom", {{"roomId", "room1"}, {"patch", {{"move", xy(100, 0)}}}}, d);
  EXPECT_EQ(move->label(), "Move room room1");
  const Document next = testing::applied(*move, d);
  // Points and openings shift with the room: (2, 100) becomes (102, 100) and (200, 300) becomes
  // (300, 300). out3, now covered by the moved room, is neither moved nor adopted.
  EXPECT_EQ(pointIn(next, "out1").position, at(102, 100));
  EXPECT_EQ(next.rooms[0].openings->front().at, at(300, 300));
  EXPECT_EQ(next.rooms[0].polygon->front(), at(100, 0));
  EXPECT_EQ(pointIn(next, "out3").position, at(450, 100));
  EXPECT_EQ(pointIn(next, "out3").roomId, std::nullopt);
}

TEST(PlanCommands, ReshapingARoomKeepsWallPointsOnTheWalls) {
  const Document d = house();
  // The right wall dragged 2 m out.
  Json polygon = Json::array({xy(0, 0), xy(600, 0), xy(600, 300), xy(0, 300)});
  const Document wider = run("UpdateRoom", {{"roomId", "room1"}, {"patch", {{"polygon", polygon}}}}, d);
  // sw1 was 2 cm inside the right wall at x = 400, so it follows that wall to 598. out1 by the
  // unmoved left wall and lt1 in the middle stay where they were.
  EXPECT_EQ(pointIn(wider, "sw1").position, at(598, 50));
  EXPECT_EQ(pointIn(wider, "out1").position, at(2, 100));
  EXPECT_EQ(pointIn(wider, "lt1").position, at(200, 150));
  // Narrowed to 1.5 m: the light is left outside and comes 30 cm inside the nearest wall.
  polygon = Json::array({xy(0, 0), xy(150, 0), xy(150, 300), xy(0, 300)});
  const Document narrow = run("UpdateRoom", {{"roomId", "room1"}, {"patch", {{"polygon", polygon}}}}, d);
  // lt1 at x = 200 falls outside the 150 cm room. 30 cm inside the nearest wall at x = 150 gives
  // 120, and the light stays in room1.
  EXPECT_EQ(pointIn(narrow, "lt1").position, at(120, 150));
  EXPECT_EQ(pointIn(narrow, "lt1").roomId, "room1");

  struct Case {
    const char* name;
    Json patch;
    std::string key;
  };
  // A zero move counts as no change, two corners cannot make a room, and a 40 cm side is under the
  // 50 cm minimum seen in the AddRoom cases.
  const std::vector<Case> cases = {
      {"blank name", {{"name", " "}}, "commands.emptyName"},
      {"no move", {{"move", xy(0, 0)}}, "commands.nothingChanged"},
      {"two corners", {{"polygon", Json::array({xy(0, 0), xy(100, 0)})}}, "commands.room.fewCorners"},
      {"a 40 cm room", {{"polygon", Json::array({xy(0, 0), xy(40, 0), xy(40, 300), xy(0, 300)})}}, "commands.room.tooSmall"},
      {"a new name", {{"name", "Hall"}}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal("UpdateRoom", {{"roomId", "room1"}, {"patch", c.patch}}, d), c.key) << c.name;
  }
  EXPECT_EQ(refusal("UpdateRoom", {{"roomId", "room9"}, {"patch", {{"name", "X"}}}}, d), "commands.notFound.room");
  const Document typed = run("UpdateRoom", {{"roomId", "room1"}, {"patch", {{"kind", "kitchen"}}}}, d);
  EXPECT_EQ(typed.rooms[0].kind, "kitchen");
  // The kind "other" clears the stored kind instead of keeping that string.
  EXPECT_EQ(run("UpdateRoom", {{"roomId", "room1"}, {"patch", {{"kind", "other"}}}}, typed).rooms[0].kind, std::nullopt);
  EXPECT_EQ(built("UpdateRoom", {{"roomId", "room1"}, {"patch", {{"kind", "kitchen"}}}}, d)->label(), "Type of room room1");
}

// The room held out1 with its kettle and the main board at (10, 10), so all three go. out2 was
// never placed and stays.
TEST(PlanCommands, RemoveRoomTakesItsPointsAndTheBoardInIt) {
  const Document next = run("RemoveRoom", {{"roomId", "room1"}}, house());
  EXPECT_TRUE(next.rooms.empty());
  EXPECT_FALSE(hasPoint(next, "out1"));
  EXPECT_TRUE(next.appliances.empty());
  EXPECT_TRUE(hasPoint(next, "out2"));
  ASSERT_TRUE(next.plan);
  EXPECT_FALSE(next.plan->boards);
  EXPECT_EQ(refusal("RemoveRoom", {{"roomId", "room1"}}, next), "commands.notFound.room");
}

TEST(PlanCommands, AddPoint) {
  const Document d = house();
  const CommandPtr add = built("AddPoint", {{"lineId", "l1"}, {"kind", "light"}, {"position", xy(100, 100)}}, d);
  EXPECT_EQ(add->label(), "Add light");
  // lt1 exists, so the next light is lt2. At (100, 100) it falls inside room1, and unlike an
  // outlet it gets no rated current.
  EXPECT_EQ(add->idFor(d), "lt2");
  const Document next = testing::applied(*add, d);
  const Fixture& light = pointIn(next, "lt2");
  EXPECT_EQ(light.roomId, "room1");
  EXPECT_EQ(light.ratedA, std::nullopt);
  const Document socket = run("AddPoint", {{"lineId", "l1"}, {"kind", "outlet"}, {"position", xy(2, 250)}, {"heightCm", 110}}, d);
  // An outlet gets 16 A by default, and a given height of 110 cm is kept.
  EXPECT_EQ(pointIn(socket, "out3").ratedA, 16);
  EXPECT_EQ(pointIn(socket, "out3").heightCm, 110);

  struct Case {
    const char* name;
    Json args;
    std::string key;
  };
  const Json p = xy(2, 50);
  // Going by the case names, the upper height bound is 265 cm under a 270 cm ceiling, and 4 cm
  // falls below the lower bound of 5. A feeder circuit such as l2 takes no points.
  const std::vector<Case> cases = {
      {"266 cm under a 270 cm ceiling", {{"lineId", "l1"}, {"kind", "light"}, {"position", p}, {"heightCm", 266}}, "commands.point.height"},
      {"265 cm", {{"lineId", "l1"}, {"kind", "light"}, {"position", p}, {"heightCm", 265}}, ""},
      {"4 cm", {{"lineId", "l1"}, {"kind", "outlet"}, {"position", p}, {"heightCm", 4}}, "commands.point.height"},
      {"a missing circuit", {{"lineId", "l9"}, {"kind", "outlet"}, {"position", p}}, "commands.notFound.line"},
      {"a feeder", {{"lineId", "l2"}, {"kind", "outlet"}, {"position", p}}, "commands.point.feederLine"},
      {"a missing storey", {{"lineId", "l1"}, {"kind", "outlet"}, {"position", p}, {"floorId", "f7"}}, "commands.notFound.floor"},
      {"the second storey", {{"lineId", "l1"}, {"kind", "outlet"}, {"position", p}, {"floorId", "f2"}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal("AddPoint", c.args, d), c.key) << c.name;
  const CommandPtr high = built("AddPoint", cases[0].args, d);
  EXPECT_EQ(high->validate(d).reason, "Height from 5 to 265 cm");
  // On another storey the room under the position there counts, not the one on the first storey.
  const Document upstairs = run("AddPoint", cases.back().args, d);
  // Position (2, 50) lies in room1 on f1, but f2 has no rooms, so no room is assigned.
  EXPECT_EQ(pointIn(upstairs, "out3").roomId, std::nullopt);
  EXPECT_EQ(pointIn(upstairs, "out3").floor, "f2");
}

TEST(PlanCommands, UpdatePointRefusals) {
  const Document d = house();
  struct Case {
    const char* name;
    std::string id;
    Json patch;
    std::string key;
  };
  // out1 holds the kettle, so it cannot become a switch, while out2 holds nothing and may. A
  // switch may control only existing lights; a missing light gives the same key as a socket. A
  // null height returns to the default and is accepted.
  const std::vector<Case> cases = {
      {"a missing point", "out9", {{"kind", "light"}}, "commands.notFound.point"},
      {"a missing circuit", "out1", {{"lineId", "l9"}}, "commands.notFound.line"},
      {"onto a feeder", "out1", {{"lineId", "l2"}}, "commands.point.feederLine"},
      {"to where it is", "out1", {{"position", xy(2, 100)}}, "commands.nothingChanged"},
      {"too high", "out1", {{"heightCm", 300}}, "commands.point.height"},
      {"a socket controlling lights", "out1", {{"controls", {"lt1"}}}, "commands.point.onlySwitch"},
      {"a switch controlling a socket", "sw1", {{"controls", {"out1"}}}, "commands.point.onlyLights"},
      {"a switch controlling a missing light", "sw1", {{"controls", {"lt9"}}}, "commands.point.onlyLights"},
      {"a socket with a kettle made a switch", "out1", {{"kind", "switch"}}, "commands.appliance.notIntoSwitch"},
      {"to a missing storey", "out1", {{"floor", "f9"}}, "commands.notFound.floor"},
      {"a socket becoming a switch that controls the light", "out2", {{"kind", "switch"}, {"controls", {"lt1"}}}, ""},
      {"height back to the default", "out1", {{"heightCm", nullptr}}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal("UpdatePoint", {{"fixtureId", c.id}, {"patch", c.patch}}, d), c.key) << c.name;
  }
}

TEST(PlanCommands, UpdatePointCleansUpByKind) {
  Document d = house();
  // Copying the kettle into out2 gives that socket an appliance of its own for the socket-to-light
  // case.
  Appliance lamp = d.appliances.front();
  lamp.id = "lamp-1";
  lamp.fixtureId = "out2";
  d.appliances.push_back(lamp);
  // A socket becoming a light: the lamp in it is switched on.
  const Document lit = run("UpdatePoint", {{"fixtureId", "out2"}, {"patch", {{"kind", "light"}, {"phases", 3}}}}, d);
  EXPECT_EQ(pointIn(lit, "out2").kind, "light");
  EXPECT_EQ(pointIn(lit, "out2").phases, std::nullopt);
  EXPECT_EQ(lit.appliances.back().state, "on");
  // A light becoming a socket leaves every switch's list.
  const Document plug = run("UpdatePoint", {{"fixtureId", "lt1"}, {"patch", {{"kind", "outlet"}}}}, d);
  // lt1 leaves sw1's list, which stays as an empty list rather than disappearing.
  EXPECT_EQ(pointIn(plug, "sw1").controls, std::vector<std::string>{});
  // A switch becoming a socket loses its list and its state.
  const Document off = run("UpdatePoint", {{"fixtureId", "sw1"}, {"patch", {{"state", "off"}}}}, d);
  EXPECT_EQ(pointIn(off, "sw1").state, "off");
  const Document socket = run("UpdatePoint", {{"fixtureId", "sw1"}, {"patch", {{"kind", "outlet"}}}}, off);
  EXPECT_EQ(pointIn(socket, "sw1").controls, std::nullopt);
  EXPECT_EQ(pointIn(socket, "sw1").state, std::nullopt);
  // A move finds the room under the new place; outside every room there is none.
  const CommandPtr move = built("UpdatePoint", {{"fixtureId", "out1"}, {"patch", {{"position", xy(900, 100)}}}}, d);
  EXPECT_EQ(move->label(), "Move out1");
  EXPECT_EQ(pointIn(testing::applied(*move, d), "out1").roomId, std::nullopt);
  // Taken to the second storey, the point no longer belongs to the room below it.
  const Document up = run("UpdatePoint", {{"fixtureId", "out1"}, {"patch", {{"floor", "f2"}}}}, d);
  EXPECT_EQ(pointIn(up, "out1").roomId, std::nullopt);
  // Removing lt1 also takes it off sw1's list, and a second removal then finds nothing.
  const Document removed = run("RemovePoint", {{"fixtureId", "lt1"}}, d);
  EXPECT_EQ(pointIn(removed, "sw1").controls, std::vector<std::string>{});
  EXPECT_EQ(refusal("RemovePoint", {{"fixtureId", "lt1"}}, removed), "commands.notFound.point");
}

TEST(PlanCommands, Openings) {
  const Document d = house();
  const CommandPtr door = built("AddOpening", {{"roomId", "room1"}, {"kind", "door"}, {"at", xy(200, 0)}}, d);
  EXPECT_EQ(door->label(), "Add door");
  // Ids take the prefix of the kind: door1 for the door and win1 for the window. Default widths
  // are 80 cm for a door and 120 cm for a window.
  EXPECT_EQ(door->idFor(d), "door1");
  Document next = testing::applied(*door, d);
  next = run("AddOpening", {{"roomId", "room1"}, {"kind", "window"}, {"at", xy(0, 150)}}, next);
  const auto& openings = *next.rooms[0].openings;
  ASSERT_EQ(openings.size(), 2u);
  EXPECT_EQ(openings[0].widthCm, 80);
  EXPECT_EQ(openings[1].id, "win1");
  EXPECT_EQ(openings[1].widthCm, 120);

  const Document wider = run("UpdateOpening", {{"openingId", "door1"}, {"patch", {{"widthCm", 90}}}}, next);
  EXPECT_EQ(wider.rooms[0].openings->front().widthCm, 90);
  // A null patch removes the opening. Removing the last one leaves no list at all rather than an
  // empty one.
  const CommandPtr remove = built("UpdateOpening", {{"openingId", "door1"}, {"patch", nullptr}}, next);
  EXPECT_EQ(remove->label(), "Remove opening");
  const Document fewer = testing::applied(*remove, next);
  ASSERT_EQ(fewer.rooms[0].openings->size(), 1u);
  EXPECT_EQ(run("UpdateOpening", {{"openingId", "win1"}, {"patch", nullptr}}, fewer).rooms[0].openings, std::nullopt);

  struct Case {
    const char* name;
    const char* command;
    Json args;
    std::string key;
  };
  // These cases run against next, which holds door1 and win1. A 400 cm width is accepted, while
  // 401 cm and a 30 cm door are refused.
  const std::vector<Case> cases = {
      {"a missing room", "AddOpening", {{"roomId", "room9"}, {"kind", "door"}, {"at", xy(0, 0)}}, "commands.notFound.room"},
      {"a 30 cm door", "AddOpening", {{"roomId", "room1"}, {"kind", "door"}, {"at", xy(0, 0)}, {"widthCm", 30}}, "commands.point.openingWidth"},
      {"a 400 cm window", "AddOpening", {{"roomId", "room1"}, {"kind", "window"}, {"at", xy(0, 0)}, {"widthCm", 400}}, ""},
      {"a missing opening", "UpdateOpening", {{"openingId", "door9"}, {"patch", nullptr}}, "commands.notFound.opening"},
      {"wider than 400", "UpdateOpening", {{"openingId", "door1"}, {"patch", {{"widthCm", 401}}}}, "commands.point.openingWidth"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.command, c.args, next), c.key) << c.name;
}

TEST(PlanCommands, BoardsOnThePlan) {
  const Document d = house();
  // Moved without a storey, the board stays on the storey it hung on.
  Document up = run("PlaceBoardOnPlan", {{"panelId", "pn1"}, {"position", xy(50, 50)}, {"floorId", "f2"}}, d);
  // The second placement gives no storey, so pn1 stays on f2 at its new position.
  up = run("PlaceBoardOnPlan", {{"panelId", "pn1"}, {"position", xy(60, 50)}}, up);
  const auto& boards = *up.plan->boards;
  // The main board placed in house() comes first and pn1 second.
  ASSERT_EQ(boards.size(), 2u);
  EXPECT_EQ(boards[1].first, "pn1");
  EXPECT_EQ(boards[1].second, (PlanBoard{60, 50, std::string("f2")}));
  // Taking the last board off drops the boards (the storeys stay).
  Document off = run("PlaceBoardOnPlan", {{"panelId", "pn1"}, {"position", nullptr}}, up);
  off = run("PlaceBoardOnPlan", {{"panelId", "main"}, {"position", nullptr}}, off);
  EXPECT_FALSE(off.plan->boards);
  EXPECT_TRUE(off.plan->floors);
  // An unknown board or storey is refused when placing.
  EXPECT_EQ(refusal("PlaceBoardOnPlan", {{"panelId", "pn7"}, {"position", xy(0, 0)}}, d), "commands.notFound.panel");
  EXPECT_EQ(refusal("PlaceBoardOnPlan", {{"panelId", "main"}, {"position", xy(0, 0)}, {"floorId", "f5"}}, d),
            "commands.notFound.floor");
  // The placement of a board deleted since may still be taken off the plan.
  Document stale = d;
  // pn5 is not a board of the document, yet its leftover placement can still be removed.
  stale.plan->boards->emplace_back("pn5", PlanBoard{1, 1, std::nullopt});
  EXPECT_EQ(refusal("PlaceBoardOnPlan", {{"panelId", "pn5"}, {"position", nullptr}}, stale), "");
  // Without a plan at all, the command writes none.
  EXPECT_FALSE(run("PlaceBoardOnPlan", {{"panelId", "main"}, {"position", nullptr}}, board().doc()).plan);
}

TEST(PlanCommands, LineLengthsFromThePlan) {
  const Document d = house();
  struct Case {
    const char* name;
    Json lengths;
    std::string key;
  };
  // Lengths in metres are accepted from 1 to 500 inclusive. An empty map changes nothing. One
  // unknown circuit refuses the whole set, even with l1 valid.
  const std::vector<Case> cases = {
      {"0.5 m", {{"l1", 0.5}}, "commands.point.lengthRange"},
      {"1 m", {{"l1", 1}}, ""},
      {"500 m", {{"l1", 500}}, ""},
      {"501 m", {{"l1", 501}}, "commands.point.lengthRange"},
      {"nothing", Json::object(), "commands.nothingChanged"},
      {"a missing circuit", {{"l1", 20}, {"l9", 20}}, "commands.notFound.line"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal("SetLineLengths", {{"lengths", c.lengths}}, d), c.key) << c.name;
  // Both circuits are set in one command, the feeder l2 included.
  const Document next = run("SetLineLengths", {{"lengths", {{"l1", 23}, {"l2", 40}}}}, d);
  EXPECT_EQ(next.lines[0].cable.lengthM, 23);
  EXPECT_EQ(next.lines[1].cable.lengthM, 40);
}

}  // namespace
}  // namespace tarvel::editing
