/*
 * Tests the wire geometry: the stored style, the direction each end leaves in, the orthogonal
 * route with and without bend points, path text, wire looks, and bend snapping. It also covers the
 * press-then-drag sequence of startBendDrag and dragBend and the cleanup in routePoints. Expected
 * routes are full point lists, so any change to leads, elbows or simplification shows here.
 */
#include "canvas/wire_route.h"

#include <gtest/gtest.h>

namespace tarvel::canvas {
namespace {

// top ends leave upwards (dir −1, towards smaller y), and bottom ends leave downwards (dir 1).
WireEnd top(double x, double y) { return {{x, y}, -1}; }
WireEnd bottom(double x, double y) { return {{x, y}, 1}; }

TerminalPoint terminal(const std::string& ref, double x, double y, const std::string& side, bool twoSided = false) {
  return {ref, "L", x, y, side, twoSided};
}

Wire wireOf(const std::string& from, const std::string& to) {
  Wire w;
  w.id = "w1";
  w.from = from;
  w.to = to;
  w.crossSectionMm2 = 2.5;
  w.color = "brown";
  return w;
}

TEST(WireStyle, OnlyCurveReadsAsCurve) {
  EXPECT_EQ(wireStyleOf("curve"), WireStyle::Curve);
  EXPECT_EQ(wireStyleOf("orthogonal"), WireStyle::Orthogonal);
  EXPECT_EQ(wireStyleOf("Curve"), WireStyle::Orthogonal);
  EXPECT_EQ(wireStyleOf(""), WireStyle::Orthogonal);
}

TEST(WireEnds, BarPinsKeepTheStoredSideElseFaceTheOtherEnd) {
  // The bar pin is two-sided, so without stored sides its direction follows the other end. The
  // ordinary terminals keep their own side field.
  const TerminalPoint pin = terminal("nbus:N.1", 100, 300, "top", true);
  const TerminalPoint below = terminal("qf1:N.out", 50, 400, "bottom");
  const TerminalPoint above = terminal("qf1:N.in", 50, 200, "top");
  Wire w = wireOf("qf1:N.out", "nbus:N.1");
  EXPECT_EQ(wireEnds(below, pin, w).second.dir, 1);  // other end lower: leaves downwards
  EXPECT_EQ(wireEnds(above, pin, w).second.dir, -1);
  EXPECT_EQ(wireEnds(above, pin, w).first.dir, -1);  // an ordinary terminal keeps its own side
  // Drawn from above: the stored top side holds after the other end moved below the bar.
  w.sides = WireSides{std::nullopt, "top", Json()};
  EXPECT_EQ(wireEnds(below, pin, w).second.dir, -1);
}

TEST(OrthogonalRoute, WithoutBendPoints) {
  // First case: b at y 400 is not above a's lead end at 188, so the route goes round. Both ends
  // share x 100, so it passes 36 to the left, at x 64, between the lead levels 188 and 412.
  struct Case {
    const char* name;
    WireEnd a, b;
    std::vector<Pt> route;
  } cases[] = {
      {"top to a bottom terminal straight below: round the left", top(100, 200), bottom(100, 400),
       {{100, 200}, {100, 188}, {64, 188}, {64, 412}, {100, 412}, {100, 400}}},
      {"bottom to a top terminal 100 lower: across at the midpoint", bottom(100, 100), top(200, 200),
       {{100, 100}, {100, 150}, {200, 150}, {200, 200}}},
      {"two tops at different heights: at the higher stub level", top(100, 200), top(200, 150),
       {{100, 200}, {100, 138}, {200, 138}, {200, 150}}},
      {"two bottoms: at the lower stub level", bottom(100, 200), bottom(200, 150),
       {{100, 200}, {100, 212}, {200, 212}, {200, 150}}},
      {"other end behind, offset: between the two", top(100, 200), bottom(161, 300),
       {{100, 200}, {100, 188}, {131, 188}, {131, 312}, {161, 312}, {161, 300}}},
      {"bottom to a top only 12 lower is not ahead", bottom(100, 100), top(200, 112),
       {{100, 100}, {100, 112}, {150, 112}, {150, 100}, {200, 100}, {200, 112}}},
  };
  for (const auto& c : cases) EXPECT_EQ(orthogonalRoute(c.a, c.b, {}), c.route) << c.name;
}

TEST(OrthogonalRoute, ThroughBendPoints) {
  // First case: after the vertical lead to (100, 112), the elbow goes horizontal first to (200,
  // 112). The route then runs down to the bend point, across to x 300 and down to b, and b's lead
  // end drops as a straight-through point.
  struct Case {
    const char* name;
    WireEnd a, b;
    std::vector<Pt> waypoints;
    std::vector<Pt> route;
  } cases[] = {
      {"elbows horizontal first after the stub", bottom(100, 100), top(300, 300), {{200, 150}},
       {{100, 100}, {100, 112}, {200, 112}, {200, 150}, {300, 150}, {300, 300}}},
      {"a bend point within 6 of its neighbour's x snaps onto it", bottom(100, 100), top(300, 300), {{104, 150}},
       {{100, 100}, {100, 150}, {300, 150}, {300, 300}}},
      {"no elbow that would run against the final stub; bend points stay corners", top(100, 300), top(300, 150),
       {{200, 200}},
       {{100, 300}, {100, 288}, {200, 288}, {200, 200}, {200, 138}, {300, 138}, {300, 150}}},
  };
  // In the third case, the horizontal-first elbow (300, 200) would meet b's lead end moving up,
  // against b's top lead. So the vertical-first elbow (200, 138) is taken instead.
  for (const auto& c : cases) EXPECT_EQ(orthogonalRoute(c.a, c.b, c.waypoints), c.route) << c.name;
}

TEST(PathText, RoundedCornersAndCoordinatesToATenth) {
  // The first corner gets the full radius 5, so its run stops at y 15. A 4-long segment halves the
  // radius to 2. The third case drops the repeated point and rounds 1.06 to 1.1 and −10.25 to
  // −10.2.
  const std::pair<std::vector<Pt>, const char*> cases[] = {
      {{{0, 0}, {0, 20}, {30, 20}}, "M0 0L0 15Q0 20 5 20L30 20"},
      {{{0, 0}, {0, 4}, {30, 4}}, "M0 0L0 2Q0 4 2 4L30 4"},  // radius at most half a segment
      {{{0.04, 1.06}, {0.04, 1.06}, {-10.25, 1.06}}, "M0 1.1L-10.2 1.1"},
  };
  for (const auto& [points, d] : cases) EXPECT_EQ(roundedPath(points), d);
  // Without bend points the reach is the largest of 28, 0.45 × dy and 0.2 × dx. That is 45 for the
  // first curve and 28 for the flat second one.
  EXPECT_EQ(curvePath(bottom(0, 0), top(100, 100), {}), "M0 0C0 45 100 55 100 100");
  EXPECT_EQ(curvePath(bottom(0, 0), bottom(10, 0), {}), "M0 0C0 28 10 28 10 0");
  // Through one bend point: two pieces; the first control point leaves straight down.
  const std::string d = curvePath(bottom(0, 0), top(120, 120), {{60, 60}});
  // With the imagined point (0, −66) behind a, the first control point is (0 + 60/6, 0 + 126/6) =
  // (10, 21). The last piece aims at b's imagined point (120, 186).
  EXPECT_EQ(d, "M0 0C10 21 40 40 60 60C80 80 110 99 120 120");
}

TEST(WirePath, NeedsBothTerminalPoints) {
  TerminalPoints points;
  points.emplace("a:L", terminal("a:L", 0, 0, "bottom"));
  const Wire w = wireOf("a:L", "b:L");
  EXPECT_FALSE(wirePath(w, points, WireStyle::Orthogonal));
  EXPECT_TRUE(bendHandles(w, points, WireStyle::Orthogonal).empty());
  points.emplace("b:L", terminal("b:L", 100, 100, "top"));
  // b lies well ahead of a, so the route crosses at the midpoint y 50, and the handles are its two
  // inner corners.
  EXPECT_EQ(*wirePath(w, points, WireStyle::Orthogonal), "M0 0L0 45Q0 50 5 50L95 50Q100 50 100 55L100 100");
  EXPECT_EQ(bendHandles(w, points, WireStyle::Orthogonal), (std::vector<Pt>{{0, 50}, {100, 50}}));
}

TEST(WireLook, LightSwatchesAndWidth) {
  const std::pair<const char*, bool> cases[] = {{"#f4f4f0", true}, {"#FFFFFF", true}, {"#e2bd1b", false},
                                                {"#6cc4ea", false}, {"#2a2d33", false}, {"white", false},
                                                {"#ffffzz", false}};
  for (const auto& [swatch, light] : cases) EXPECT_EQ(isLightSwatch(swatch), light) << swatch;
  EXPECT_NEAR(wireWidth(2.5), 1.1 + 0.45 * std::sqrt(2.5), 1e-12);
  EXPECT_EQ(wireWidth(-1), 1.1);
}

TEST(BendDrag, SnapsToNineThenToTheEndsAndTheirStubLevels) {
  const WireEnd a = top(100, 200), b = bottom(301, 400);
  // Points go to the 9 grid first: (104, 150) becomes (108, 153), and 108 lies within 9 of a's x.
  // (200, 190) becomes (198, 189), which lies within 4.5 of a's lead level 188.
  const std::pair<Pt, Pt> cases[] = {
      {{104, 150}, {100, 153}},  // x near a's: a's x
      {{200, 190}, {198, 188}},  // y near a's stub level
      {{296, 414}, {301, 412}},  // near b on both
      {{150, 300}, {153, 297}},  // plain grid
  };
  for (const auto& [p, snapped] : cases) EXPECT_EQ(snapBend(p, a, b), snapped) << p.x << "," << p.y;
}

struct BendFixture : ::testing::Test {
  // a bottom terminal at (100, 100), a top one at (200, 200): route down to 150, across, down.
  TerminalPoints points;
  Wire wire = wireOf("a:L", "b:L");
  WireEnd a = bottom(100, 100), b = top(200, 200);
  BendFixture() {
    points.emplace("a:L", terminal("a:L", 100, 100, "bottom"));
    points.emplace("b:L", terminal("b:L", 200, 200, "top"));
  }
};

TEST_F(BendFixture, PressOnTheFirstSegmentInsertsACorner) {
  // (101, 121) is nearest the first segment, which carries a's lead. So a new grid-snapped corner
  // (99, 117) goes in front instead of the segment moving. A press near the last segment appends
  // (198, 189) as index 2.
  const BendDrag drag = startBendDrag(wire, points, WireStyle::Orthogonal, -1, {101, 121});
  EXPECT_EQ(drag.segment, -1);
  EXPECT_EQ(drag.index, 0);
  EXPECT_EQ(drag.corners, (std::vector<Pt>{{99, 117}, {100, 150}, {200, 150}}));
  const BendDrag last = startBendDrag(wire, points, WireStyle::Orthogonal, -1, {200, 190});
  EXPECT_EQ(last.index, 2);
  EXPECT_EQ(last.corners.back(), (Pt{198, 189}));
}

TEST_F(BendFixture, PressOnAnInnerSegmentMovesItWhole) {
  // (150, 151) is nearest the horizontal middle segment, so both its corners take the new y 171
  // and keep their x.
  const BendDrag drag = startBendDrag(wire, points, WireStyle::Orthogonal, -1, {150, 151});
  EXPECT_EQ(drag.segment, 1);
  EXPECT_EQ(dragBend(drag, a, b, WireStyle::Orthogonal, {153, 171}), (std::vector<Pt>{{100, 171}, {200, 171}}));
}

TEST_F(BendFixture, ACornerDragCarriesItsNeighbourAndKeepsTheStub) {
  const BendDrag drag = startBendDrag(wire, points, WireStyle::Orthogonal, 0, {});
  EXPECT_EQ(drag.index, 0);
  // Too close to the start: held at the stub, the second corner follows to stay orthogonal.
  EXPECT_EQ(dragBend(drag, a, b, WireStyle::Orthogonal, {100, 105}), (std::vector<Pt>{{100, 112}, {200, 112}}));
  EXPECT_EQ(dragBend(drag, a, b, WireStyle::Orthogonal, {100, 171}), (std::vector<Pt>{{100, 171}, {200, 171}}));
  // Off the line of the start: the neighbour joined horizontally takes the new y only.
  EXPECT_EQ(dragBend(drag, a, b, WireStyle::Orthogonal, {63, 171}), (std::vector<Pt>{{63, 171}, {200, 171}}));
}

TEST_F(BendFixture, CurveBendsInsertAfterTheNearestSegment) {
  wire.waypoints = std::vector<Point>{{150, 120, Json()}};
  // The press is nearest the segment from the bend point (150, 120) to b, so the new point goes in
  // at index 1, snapped to (171, 171). The drag then sets it, unsnapped, to (180, 162).
  const BendDrag drag = startBendDrag(wire, points, WireStyle::Curve, -1, {170, 170});
  EXPECT_EQ(drag.index, 1);
  EXPECT_EQ(drag.corners, (std::vector<Pt>{{150, 120}, {171, 171}}));
  EXPECT_EQ(dragBend(drag, a, b, WireStyle::Curve, {180, 162}), (std::vector<Pt>{{150, 120}, {180, 162}}));
  EXPECT_EQ(startBendDrag(wire, points, WireStyle::Curve, 0, {}).index, 0);
}

TEST(RoutePoints, DropRepeatsAndCornersOnAStraightRun) {
  const WireEnd a = bottom(100, 100), b = top(200, 200);
  // The repeated (150, 150) merges first, then lies on the straight run from (100, 150) to (200,
  // 150) and drops.
  EXPECT_EQ(routePoints({{100, 150}, {150, 150}, {150, 150}, {200, 150}}, a, b, WireStyle::Orthogonal),
            (std::vector<Pt>{{100, 150}, {200, 150}}));
  // A corner in line with a terminal and the next corner says nothing either.
  EXPECT_EQ(routePoints({{100, 120}, {100, 150}, {200, 150}}, a, b, WireStyle::Orthogonal),
            (std::vector<Pt>{{100, 150}, {200, 150}}));
  // (200, 170) lies on the run down from (200, 150) to terminal b at (200, 200), so it goes.
  EXPECT_TRUE(routePoints({{100, 150}, {200, 150}, {200, 170}}, a, b, WireStyle::Orthogonal).size() == 2);
  EXPECT_EQ(routePoints({{150, 150}, {150, 150}, {160, 150}}, a, b, WireStyle::Curve),
            (std::vector<Pt>{{150, 150}, {160, 150}}));
}

}  // namespace
}  // namespace tarvel::canvas
