// Cable routes and lengths on small plans whose figures are worked out by hand: a room's cable
// loop runs 8 cm inside its walls, so a 4 × 4 m room has the loop (8,8)–(392,8)–(392,392)–(8,392),
// 1536 cm round.
#include <gtest/gtest.h>

#include "editing/tests/editing_fixtures.h"
#include "plan/geometry.h"
#include "plan/plane.h"
#include "plan/routes.h"

namespace tarvel::plan {
namespace {

using editing::testing::board;
using editing::testing::breakerSpec;

Room squareRoom(const std::string& id, double x0, std::optional<std::string> floor = std::nullopt) {
  Room r;
  r.id = id;
  r.name = id;
  r.polygon = rectanglePolygon(planPoint(x0, 0), planPoint(x0 + 400, 400));
  r.floor = std::move(floor);
  return r;
}

void place(Document& d, const std::string& id, Point p, std::optional<std::string> roomId,
           std::optional<std::string> floor = std::nullopt) {
  for (auto& f : d.fixtures) {
    if (f.id != id) continue;
    f.position = p;
    f.roomId = std::move(roomId);
    f.floor = std::move(floor);
  }
}

void hangBoard(Document& d, const std::string& panelId, Point p, std::optional<std::string> floor = std::nullopt) {
  if (!d.plan) d.plan.emplace();
  if (!d.plan->boards) d.plan->boards.emplace();
  d.plan->boards->emplace_back(panelId, PlanBoard{p.x, p.y, std::move(floor)});
}

// One room, the main board on its left wall, the circuit's socket 284 cm further down that wall.
Document oneRoom() {
  Document d = board().line("l1").fixture("out1", "outlet", "l1").doc();
  d.rooms.push_back(squareRoom("room1", 0));
  place(d, "out1", planPoint(0, 304), "room1");
  hangBoard(d, "main", planPoint(0, 20));
  return d;
}

TEST(Routes, OneSocketInTheBoardsRoom) {
  const Document d = oneRoom();
  const auto route = lineRoute(d, "l1");
  ASSERT_TRUE(route);
  // 8 cm to the loop, 284 cm along it, 8 cm back to the wall: 300 cm.
  EXPECT_DOUBLE_EQ(route->runCm, 300);
  ASSERT_EQ(route->runs.size(), 1u);
  EXPECT_EQ(route->runs[0].points, (std::vector<Point>{planPoint(0, 20), planPoint(8, 20), planPoint(8, 304), planPoint(0, 304)}));
  ASSERT_EQ(route->hops.size(), 1u);
  EXPECT_EQ(route->hops[0].heightCm, 30);
  // (270 − 150) + 300 + (270 − 30) = 660 cm; (6.6 + 1) × 1.1 = 8.36.
  EXPECT_EQ(lineLength(d, "l1"), 8);
}

TEST(Routes, LengthsOnHandWorkedPlans) {
  struct Case {
    const char* name;
    Document d;
    double runCm;
    double metres;
  };
  std::vector<Case> cases;
  {
    // The second socket on the bottom wall: back to the wall after the first (8), round the corner
    // (88 + 92) and in (8); between two sockets of one room only their height difference counts.
    Document d = oneRoom();
    d.fixtures.push_back(Fixture{"out2", "outlet", "l1", 16, {}, {}, {}, {}, {}, {}, {}, Json()});
    place(d, "out2", planPoint(100, 400), "room1");
    // 300 + 8 + 180 + 8 = 496; 120 + 496 + 240 + 0 = 856 cm.
    cases.push_back({"two sockets in one room", d, 496, 11});
  }
  {
    // A ceiling light in the middle: all four walls are 192 cm away, the first one (the top) wins;
    // 12 cm to the corner, 192 along the top wall, 192 down to the light, no drop of its own.
    Document d = oneRoom();
    d.fixtures[0].kind = "light";
    d.fixtures[0].ratedA.reset();
    place(d, "out1", planPoint(200, 200), "room1");
    // 8 + 204 + 192 = 404; 120 + 404 = 524 cm.
    cases.push_back({"a ceiling light", d, 404, 7});
  }
  {
    // Next door without a door: through the shared wall. Its middle (400, 200) is 588 cm round
    // each loop from the board's and the socket's spots, and 16 cm across.
    Document d = oneRoom();
    d.rooms.push_back(squareRoom("room2", 400));
    place(d, "out1", planPoint(800, 20), "room2");
    // 8 + 588 + 16 + 588 + 8 = 1208; the 300 cm penalty steers, it is not cable.
    cases.push_back({"through a shared wall", d, 1208, 18});
    // With a door at (400, 100) the cable goes through it: 488 + 16 + 488.
    d.rooms[0].openings = std::vector<Opening>{{std::string("door1"), std::string("door"), planPoint(400, 100), 80.0, Json()}};
    cases.push_back({"through the door", d, 1008, 16});
  }
  {
    // No rooms at all: straight across with one turn.
    Document d = board().line("l1").fixture("out1", "outlet", "l1").doc();
    place(d, "out1", planPoint(300, 400), std::nullopt);
    hangBoard(d, "main", planPoint(0, 0));
    // 120 + 700 + 240 = 1060 cm.
    cases.push_back({"no rooms", d, 700, 13});
  }
  for (const auto& c : cases) {
    const auto route = lineRoute(c.d, "l1");
    ASSERT_TRUE(route) << c.name;
    EXPECT_NEAR(route->runCm, c.runCm, 1e-9) << c.name;
    EXPECT_EQ(lineLength(c.d, "l1"), c.metres) << c.name;
  }
  EXPECT_EQ(lineRoute(cases[3].d, "l1")->runs[0].points,
            (std::vector<Point>{planPoint(0, 20), planPoint(8, 20), planPoint(8, 8), planPoint(392, 8), planPoint(392, 100),
                                planPoint(408, 100), planPoint(408, 8), planPoint(792, 8), planPoint(792, 20), planPoint(800, 20)}));
  EXPECT_EQ(lineRoute(cases[4].d, "l1")->runs[0].points,
            (std::vector<Point>{planPoint(0, 0), planPoint(300, 0), planPoint(300, 400)}));
}

TEST(Routes, APointUpstairsGoesBackToTheBoardAndUpTheRiser) {
  Document d = oneRoom();
  d.plan->floors = std::vector<Floor>{{"f1", "Ground", Json()}, {"f2", "Upstairs", Json()}};
  d.rooms.push_back(squareRoom("room2", 0, "f2"));
  place(d, "out1", planPoint(0, 304), "room2", "f2");
  const auto route = lineRoute(d, "l1");
  ASSERT_TRUE(route);
  // 8 to the loop, 8 back to the board, 300 up (270 + 30), 8 to the loop upstairs, 284 + 8.
  EXPECT_DOUBLE_EQ(route->runCm, 616);
  ASSERT_EQ(route->runs.size(), 2u);
  EXPECT_EQ(route->runs[1].floor, "f2");
  EXPECT_EQ(route->runs[1].points, (std::vector<Point>{planPoint(0, 20), planPoint(8, 20), planPoint(8, 304), planPoint(0, 304)}));
  // 120 + 616 + 240 = 976 cm.
  EXPECT_EQ(lineLength(d, "l1"), 12);
  EXPECT_EQ(riserAt(d, "l1", "f2"), planPoint(0, 20));
  EXPECT_EQ(riserAt(d, "l1", "f1"), std::nullopt);
  EXPECT_EQ(routeRuns(d, "l1", std::string("f2")).size(), 1u);
  EXPECT_EQ(routeRuns(d, "l1").front().front(), planPoint(0, 20));
  // A point on a storey the plan does not list is left out: nothing remains to route.
  place(d, "out1", planPoint(0, 304), "room2", "f9");
  EXPECT_FALSE(lineRoute(d, "l1"));
}

TEST(Routes, TheBoardOfALine) {
  Document d = board()
                   .panel("pn1", "Garage")
                   .rail("r1")
                   .device("qf1", breakerSpec(16), 0)
                   .rail("r2", 12, "pn1")
                   .device("qf2", breakerSpec(25), 0)
                   .line("l1")
                   .fixture("out1", "outlet", "l1")
                   .line("l2")
                   .wire("w1", "qf2:L.out", "l1:L.start")
                   .wire("w2", "l2:L.start", "qf1:L.out")
                   .doc();
  place(d, "out1", planPoint(100, 100), std::nullopt);
  EXPECT_FALSE(lineBoard(d, "l1"));  // nothing on the plan
  EXPECT_FALSE(lineRoute(d, "l1"));
  hangBoard(d, "main", planPoint(0, 0));
  // The sub-board is not on the plan: measured from the main board.
  EXPECT_EQ(lineBoard(d, "l1")->panelId, "main");
  hangBoard(d, "pn1", planPoint(50, 0));
  EXPECT_EQ(lineBoard(d, "l1")->panelId, "pn1");
  EXPECT_EQ(lineBoard(d, "l2")->panelId, "main");
  EXPECT_EQ(lineBreakerA(d, "l1"), 25);
  EXPECT_EQ(lineBreakerA(d, "l2"), 16);
  EXPECT_EQ(lineBreakerA(d, "l3"), std::nullopt);
  // A line without a placed point has no route, and so no length.
  EXPECT_FALSE(lineLength(d, "l2"));
}

TEST(Routes, ShapesFromFilesNeverBreakARoute) {
  Document d = oneRoom();
  Room flat;  // two corners
  flat.id = "room2";
  flat.polygon = std::vector<Point>{planPoint(0, 500), planPoint(300, 500)};
  Room empty;
  empty.id = "room3";
  Room doors = squareRoom("room4", 400);
  doors.openings = std::vector<Opening>{{std::string("door1"), std::string("door"), std::nullopt, 80.0, Json()},
                                        {std::nullopt, std::string("door"), planPoint(400, 50), std::nullopt, Json()}};
  Room huge;
  huge.id = "room5";
  huge.polygon = rectanglePolygon(planPoint(1e15, 1e15), planPoint(2e15, 2e15));
  Room folded;  // every corner on one spot
  folded.id = "room6";
  folded.polygon = std::vector<Point>{planPoint(-50, -50), planPoint(-50, -50), planPoint(-50, -50)};
  d.rooms.insert(d.rooms.end(), {flat, empty, doors, huge, folded});
  d.fixtures.push_back(Fixture{"out2", "outlet", "l1", 16, {}, {}, {}, {}, {}, {}, {}, Json()});
  place(d, "out2", planPoint(600, 300), "room99");  // a room that is gone
  d.fixtures.push_back(Fixture{"out3", "outlet", "l1", 16, {}, {}, {}, {}, {}, {}, {}, Json()});
  place(d, "out3", planPoint(1.5e15, 1.5e15), "room5");
  const auto route = lineRoute(d, "l1");
  ASSERT_TRUE(route);
  EXPECT_EQ(route->hops.size(), 3u);
  EXPECT_TRUE(lineLength(d, "l1"));
}

}  // namespace
}  // namespace tarvel::plan
