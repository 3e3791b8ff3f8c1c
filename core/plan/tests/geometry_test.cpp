// Plan geometry: room shape rules, overlap of neighbours, walls, re-anchoring and the editor's
// snapping helpers, on small hand-drawn rooms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plan/geometry.h"
#include "plan/plan_queries.h"
#include "plan/plane.h"

namespace tarvel::plan {
namespace {

// Builds an axis-aligned room from two opposite corners, in centimetres.
Polygon rect(double x0, double y0, double x1, double y1) { return rectanglePolygon(planPoint(x0, y0), planPoint(x1, y1)); }

// Keeps the corners in the order listed, without repeating the first one at the end, so each case
// controls the winding and the order of the walls.
Polygon corners(std::initializer_list<std::pair<double, double>> list) {
  Polygon p;
  for (const auto& [x, y] : list) p.push_back(planPoint(x, y));
  return p;
}

TEST(PlanGeometry, RoomShapeRules) {
  struct Case {
    const char* name;
    Polygon polygon;
    std::optional<std::string> refusal;
  };
  const std::vector<Case> cases = {
      {"50 × 50 cm is the smallest room", rect(0, 0, 50, 50), std::nullopt},
      {"49 cm wide is too small", rect(0, 0, 49, 300), "commands.room.tooSmall"},
      {"an L of 0.24 m² is too small",
       corners({{0, 0}, {100, 0}, {100, 12}, {12, 12}, {12, 100}, {0, 100}}),  // 100·12 + 12·88 = 2256 cm²
       "commands.room.tooSmall"},
      {"two corners", corners({{0, 0}, {100, 0}}), "commands.room.fewCorners"},
      {"a wall of 9 cm", corners({{0, 0}, {9, 0}, {9, 100}, {0, 100}}), "commands.room.cornersClose"},
      {"a wall that folds back on itself", corners({{0, 0}, {200, 0}, {100, 0}, {100, 100}}),
       "commands.room.wallsCross"},
      {"a bow tie", corners({{0, 0}, {200, 200}, {200, 0}, {0, 200}}), "commands.room.wallsCross"},
      {"a corner within 1 cm of the opposite wall",
       corners({{0, 0}, {300, 0}, {300, 300}, {150, 300}, {150, 0.8}, {100, 300}, {0, 300}}),
       "commands.room.wallsCross"},
      {"a corner 5 cm from the opposite wall",
       corners({{0, 0}, {300, 0}, {300, 300}, {160, 300}, {150, 5}, {140, 300}, {0, 300}}), std::nullopt},
  };
  // checkRoomPolygon returns nullopt when it accepts the shape, and otherwise the message key of
  // its first refusal. The 49 × 300 case is refused although its area is far above 50 × 50, so the
  // size rule is not about area alone.
  for (const auto& c : cases) EXPECT_EQ(checkRoomPolygon(c.polygon), c.refusal) << c.name;
}

TEST(PlanGeometry, OverlapOfRooms) {
  struct Case {
    const char* name;
    Polygon a, b;
    bool overlap;
  };
  const std::vector<Case> cases = {
      {"flush, sharing a wall", rect(0, 0, 300, 300), rect(300, 0, 600, 300), false},
      {"flush, sharing part of a wall", rect(0, 0, 300, 300), rect(300, 100, 500, 500), false},
      {"identical rooms", rect(0, 0, 300, 300), rect(0, 0, 300, 300), true},
      {"one inside the other", rect(0, 0, 300, 300), rect(100, 100, 200, 200), true},
      {"walls crossing", rect(0, 0, 300, 300), rect(200, 200, 500, 500), true},
      {"1 cm apart", rect(0, 0, 300, 300), rect(301, 0, 600, 300), false},
      {"a wall inside along a shared line", rect(0, 0, 300, 300), rect(0, 0, 300, 150), true},
      {"no polygon", rect(0, 0, 300, 300), {}, false},
  };
  // Each pair is checked in both argument orders, so polygonsOverlap must come out the same either
  // way. Walls that only touch do not count as overlap, but a room lying inside another along a
  // shared line does.
  for (const auto& c : cases) {
    EXPECT_EQ(polygonsOverlap(c.a, c.b), c.overlap) << c.name;
    EXPECT_EQ(polygonsOverlap(c.b, c.a), c.overlap) << c.name << " (swapped)";
  }
}

TEST(PlanGeometry, PointsAndWalls) {
  const Polygon room = rect(0, 0, 400, 300);
  EXPECT_TRUE(pointInPolygon(planPoint(10, 10), room));
  EXPECT_FALSE(pointInPolygon(planPoint(410, 10), room));
  // strictlyInside needs a margin from the wall: 0.3 cm in is refused and 0.6 cm is accepted.
  EXPECT_FALSE(strictlyInside(planPoint(0.3, 100), room));
  EXPECT_TRUE(strictlyInside(planPoint(0.6, 100), room));
  // Coordinates are in centimetres but the area comes back in square metres: 400 × 300 = 120000
  // cm², which is 12 m².
  EXPECT_DOUBLE_EQ(polygonArea(room), 12);
  // A segment whose two ends coincide measures to that single point, giving the 3-4-5 distance.
  EXPECT_DOUBLE_EQ(segmentDistance(planPoint(3, 4), planPoint(0, 0), planPoint(0, 0)), 5);
  // A point lying before the segment's start measures to the end point (0,0), not to the infinite
  // line.
  EXPECT_DOUBLE_EQ(segmentDistance(planPoint(-3, 4), planPoint(0, 0), planPoint(10, 0)), 5);

  // Edge 2 runs from (400,300) to (0,300). `along` is counted from the edge's start, so x = 100
  // gives 400 − 100 = 300.
  const auto wall = nearestWall(planPoint(100, 290), room);
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->index, 2u);  // (400,300) → (0,300)
  EXPECT_DOUBLE_EQ(wall->along, 300);
  EXPECT_DOUBLE_EQ(wall->distance, 10);
  // Goes 300 along edge 2 and then 2 cm inward, which lands at y = 298.
  EXPECT_EQ(pointOnWall(room, 2, 300, 2), planPoint(100, 298));
  // The default inset matches the 2 cm used above; an inset of 0 puts the point on the wall line
  // itself.
  EXPECT_EQ(snapToWall(planPoint(100, 290), room), planPoint(100, 298));
  EXPECT_EQ(snapToWall(planPoint(100, 290), room, 0), planPoint(100, 300));
  EXPECT_FALSE(snapToWall(planPoint(1, 1), {}));
  // A corner point: the first edge wins the tie.
  EXPECT_EQ(nearestWall(planPoint(-5, -5), room)->index, 0u);
}

TEST(PlanGeometry, ReanchorKeepsTheDistanceToTheNearerCorner) {
  const Polygon before = rect(0, 0, 400, 300);
  const Polygon stretched = rect(0, 0, 600, 300);  // the right wall dragged 2 m out
  struct Case {
    const char* name;
    Point p;
    std::optional<Point> expected;
  };
  const std::vector<Case> cases = {
      {"on the lengthened top wall", planPoint(350, 2), planPoint(350, 2)},
      {"on the moved wall", planPoint(398, 100), planPoint(598, 100)},
      {"on a wall that did not move", planPoint(2, 100), planPoint(2, 100)},
      {"in the middle of the room", planPoint(200, 150), std::nullopt},
  };
  // Points keep their place along their own wall and their 2 cm inset. A point far from every wall
  // gets no answer.
  for (const auto& c : cases) EXPECT_EQ(reanchor(c.p, before, stretched, 2), c.expected) << c.name;
  // The right wall moved out and grew: a socket 50 cm above its lower corner stays 50 cm above it.
  const Polygon skewed = corners({{0, 0}, {600, 0}, {600, 500}, {0, 300}});
  // Before the drag, y = 250 is 50 from the corner (400,300) and 250 from (400,0). It keeps those
  // 50 cm from the matching corner, now at (600,500), giving y = 450.
  EXPECT_EQ(reanchor(planPoint(398, 250), before, skewed, 2), planPoint(598, 450));
  // Here y = 100 is nearer the lower corner, so it stays 100 above (600,0).
  EXPECT_EQ(reanchor(planPoint(398, 100), before, skewed, 2), planPoint(598, 100));
  // Another corner count: the point goes to its nearest new wall at its own place along it.
  const Polygon notched = corners({{0, 0}, {300, 0}, {300, 100}, {400, 100}, {400, 300}, {0, 300}});
  // The notch side x = 300 is exactly 50 cm away, while the top wall is about 50.04 cm away. The
  // notch side is nearer, so the point is set 2 cm inside it at its own y.
  EXPECT_EQ(reanchor(planPoint(350, 2), before, notched, 2), planPoint(298, 2));
}

TEST(PlanGeometry, EditorSnapping) {
  const std::vector<Polygon> others = {rect(0, 0, 300, 300), rect(300, 0, 500, 200)};
  // (296,204) is about 5.7 cm from the corner (300,200) of the second room, which is within the 10
  // cm reach.
  EXPECT_EQ(snapToCorners(planPoint(296, 204), others, 10), planPoint(300, 200));
  EXPECT_EQ(snapToCorners(planPoint(150, 150), others, 10), planPoint(150, 150));
  // The room's left side lands on x = 500; its top on y = 0.
  EXPECT_EQ(alignMove(rect(0, 0, 100, 100), planPoint(507, -4), others, 10), planPoint(500, 0));

  ASSERT_TRUE(rectangleSize(rect(0, 0, 350, 420)));
  EXPECT_DOUBLE_EQ(rectangleSize(rect(0, 0, 350, 420))->widthM, 3.5);
  EXPECT_FALSE(rectangleSize(corners({{0, 0}, {100, 0}, {120, 100}, {0, 100}})));
  // The first corner stays where it is. 2.004 m becomes 200 cm and 1.5 m becomes 150 cm.
  EXPECT_EQ(rectangleOfSize(rect(10, 20, 50, 60), 2.004, 1.5), rect(10, 20, 210, 170));

  // Labels come one per wall in polygon order. Label 1 is the wall from (400,0) to (400,300).
  const auto labels = wallLabels(rect(0, 0, 400, 300));
  ASSERT_EQ(labels.size(), 4u);
  EXPECT_EQ(labels[1].middle, planPoint(400, 150));
  EXPECT_DOUBLE_EQ(labels[1].lengthM, 3);
  EXPECT_TRUE(labels[1].vertical);
  EXPECT_FALSE(labels[0].vertical);

  Room a{"room1", {}, rect(0, 0, 300, 300), {}, {}, {}, Json()};
  Room b{"room2", {}, rect(400, 0, 700, 300), {}, {}, {}, Json()};
  const std::vector<const Room*> rooms = {&a, &b};
  // (500,100) lies inside the second room, so its index is returned.
  EXPECT_EQ(roomNear(planPoint(500, 100), rooms), 1u);
  EXPECT_EQ(roomNear(planPoint(340, 100), rooms), 0u);   // 40 cm from room 1, 60 from room 2
  EXPECT_EQ(roomNear(planPoint(350, 100), rooms), 0u);   // equally near: the first stays
  // This point is about 112 cm from either room, and no room is returned.
  EXPECT_EQ(roomNear(planPoint(350, 400), rooms), std::nullopt);
}

TEST(PlanGeometry, OpeningsAndPointsKeepApart) {
  const Polygon room = rect(0, 0, 400, 300);
  // A door clamped into its wall: 80 cm asked for at 10 cm from the corner.
  const auto span = openingSpan(planPoint(10, 0), 80, room);
  ASSERT_TRUE(span);
  EXPECT_EQ(span->p0, planPoint(0, 0));
  EXPECT_EQ(span->p1, planPoint(80, 0));
  EXPECT_EQ(span->n, planPoint(0, 1));  // into the room
  EXPECT_DOUBLE_EQ(span->width, 80);
  // A socket 2 cm inside the door goes 15 cm past its nearer end.
  const auto door = *openingSpan(planPoint(200, 0), 80, room);  // 160..240
  // The socket at x = 170 is nearer the end at 160, so it goes to 160 − 15 = 145. At x = 230 the
  // nearer end is 240, giving 255.
  EXPECT_EQ(keepOffOpenings(planPoint(170, 2), {door}), planPoint(145, 2));
  EXPECT_EQ(keepOffOpenings(planPoint(230, 2), {door}), planPoint(255, 2));
  EXPECT_EQ(keepOffOpenings(planPoint(200, 30), {door}), planPoint(200, 30));  // out in the room
  // A door put over a socket moves the shorter way to clear it.
  EXPECT_EQ(placeOpening(planPoint(200, 0), 80, room, {planPoint(230, 2)}), planPoint(175, 0));
  // A socket at 300 is already more than 15 cm past the door's end at 240, so the door stays where
  // it is.
  EXPECT_EQ(placeOpening(planPoint(200, 0), 80, room, {planPoint(300, 2)}), planPoint(200, 0));
}

TEST(PlanQueries, HeightsAndContents) {
  // The socket gives its fourth field as 16 and no height, and pointHeight reports 30 for it. The
  // switch's explicit 110 is returned as it stands, and the light has no height.
  Fixture socket{"out1", "outlet", "l1", 16, {}, {}, {}, {}, {}, {}, {}, Json()};
  Fixture light{"lt1", "light", "l1", {}, {}, {}, {}, {}, {}, {}, {}, Json()};
  Fixture sw{"sw1", "switch", "l1", {}, {}, 110.0, {}, {}, {}, {}, {}, Json()};
  EXPECT_EQ(pointHeight(socket), 30.0);
  EXPECT_EQ(pointHeight(light), std::nullopt);
  EXPECT_EQ(pointHeight(sw), 110.0);
  EXPECT_EQ(offeredHeights("light").size(), 3u);

  Document d;
  Room r{"room1", {}, rect(0, 0, 300, 300), {}, {}, std::vector<Opening>{{"door1", "door", planPoint(0, 100), 80, Json()}},
         Json()};
  // Neither the room nor the two placed fixtures name a storey, yet contents counts all of them
  // under f1.
  d.rooms = {r};
  socket.position = planPoint(2, 50);
  socket.roomId = "room1";
  light.position = planPoint(150, 150);
  light.roomId = "room1";
  sw.floor = "f1";  // not placed: counts for no storey
  d.fixtures = {socket, light, sw};
  // The kettle is tied to out1, so it counts as one appliance on the storey.
  d.appliances.push_back(Appliance{"kettle-1", "appliance.kettle", {}, {}, "out1", 2000, 1, Inrush{1, 0, Json()}, "off", {}, {}, {}, {}, Json()});
  // One board placed on the plan, which gives the storey's board count of 1.
  d.plan = Plan{Keyed<PlanBoard>{{"main", PlanBoard{5, 5, {}}}}, {}, {}};
  const auto storey = contents(d, "f1");
  ASSERT_TRUE(storey);
  EXPECT_EQ(storey->rooms, 1);
  EXPECT_EQ(storey->points, 2);
  EXPECT_EQ(storey->lights, 1);
  EXPECT_EQ(storey->appliances, 1);
  EXPECT_EQ(storey->boards, 1);
  // contents also takes a room id and reports that room's points and doors.
  const auto room = contents(d, "room1");
  ASSERT_TRUE(room);
  EXPECT_EQ(room->points, 2);
  EXPECT_EQ(room->doors, 1);
  // An id that is neither a storey nor a room gives nullopt.
  EXPECT_EQ(contents(d, "f9"), std::nullopt);
}

}  // namespace
}  // namespace tarvel::plan
