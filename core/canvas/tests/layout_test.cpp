/*
 * Tests the layout pass, layoutOf, and the helpers it is built from, which place rails, sources,
 * bars, lines, panel frames and terminal points in scene coordinates. It also covers rounding, hit
 * testing, free-spot search and view fitting. Expected values are written from the geometry the
 * cases show: rails at x 40, 18 per module, 90 high and 182 apart, the first at y 174, or 214 when
 * there are several panels. bare() clears the fixture's sources and panel busbars so size tests
 * start from an empty scene.
 */
#include "canvas/layout.h"

#include <gtest/gtest.h>

#include "editing/tests/editing_fixtures.h"

namespace tarvel::canvas {
namespace {

using editing::testing::Board;
using editing::testing::board;
using editing::testing::breakerSpec;
using editing::testing::widthSpec;

Point at(double x, double y) { return Point{x, y, Json()}; }

Source sourceOf(const std::string& id, const std::string& type) {
  Source s;
  s.id = id;
  s.type = type;
  return s;
}

// A board with nothing on it but what a case adds.
Document bare() {
  Document d = board().doc();
  d.sources.clear();
  d.panel.busbars.clear();
  return d;
}

const RailBox& railOf(const Layout& l, const std::string& id) {
  for (const auto& r : l.rails) {
    if (r.rail->id == id) return r;
  }
  // Throwing makes a missing rail fail the test instead of returning a dangling reference.
  throw std::runtime_error("no rail " + id);
}

TEST(RoundHalfUp, HalvesGoUpAlsoBelowZero) {
  // Halves go toward +∞: −0.5 gives 0 and −1.5 gives −1, where std::round would go away from zero.
  const std::pair<double, double> cases[] = {{0.5, 1}, {-0.5, 0}, {-1.5, -1}, {2.49, 2}, {-2.51, -3}};
  for (const auto& [x, expected] : cases) EXPECT_EQ(roundHalfUp(x), expected) << x;
}

TEST(SceneSize, EmptyBoardIsTheMinimumAndStillFits) {
  const Layout l = layoutOf(bare());
  // 404 by 340 is the floor even with nothing to lay out.
  EXPECT_EQ(l.size.width, 404);
  EXPECT_EQ(l.size.height, 340);
  const Viewport v = fitView(l.size, {1000, 800, 0, 0});
  EXPECT_GT(v.zoom, 0.25);
  EXPECT_LE(v.zoom, 2.2);
  // The scene's centre is expected at the window's centre, x 500.
  EXPECT_NEAR(v.x + l.size.width * v.zoom / 2, 500, 1e-9);  // centred between the side margins
}

TEST(SceneSize, CountsASourceMovedBelowTheRails) {
  Document d = bare();
  d.sources.push_back(sourceOf("grid", "grid"));
  d.sources[0].position = at(40, 900);
  const Layout l = layoutOf(d);
  // A source moved to y 900 is 56 high, plus a 40 margin.
  EXPECT_EQ(l.size.height, 900 + 56 + 40);
}

TEST(SceneSize, WidthAndHeightFollowTheBoxes) {
  Document d = bare();
  d = board().rail("r1", 30).rail("r2", 4).doc();
  d.sources.clear();
  d.panel.busbars.clear();
  // The second rail's scheme gap adds to the scene's height.
  d.panel.rails[1].schemeGap = 20;
  const Layout l = layoutOf(d);
  // A rail of 540 at x 40: right edge − 40 = 540; the second rail's bottom + its gap + 35.
  EXPECT_EQ(l.size.width, 540 + 80);
  EXPECT_EQ(l.size.height, 356 + 90 + 20 + 35 + 40);
}

TEST(RailBoxes, OnePanelStacksRailsWithTheirGapsOnlyWhenPlaced) {
  Board b = board();
  b.rail("r1").rail("r2").rail("r3");
  Document d = b.doc();
  d.panel.rails[0].schemeGap = 36;
  struct Case {
    const char* name;
    LayoutOptions options;
    std::vector<double> ys;
    double firstGap;
  } cases[] = {
      {"canvas", {.placed = true}, {174, 174 + 182 + 36, 174 + 2 * 182 + 36}, 36},
      {"plain", {}, {174, 356, 538}, 0},
      {"cabinets", {.placed = true, .cabinets = true}, {174, 356, 538}, 0},
  };
  // Only placed without cabinets honours schemeGap: rails below r1 move down by 36. The other two
  // keep the 182 pitch, and rails[0].gap reads 0.
  for (const auto& c : cases) {
    const auto rails = railBoxes(d, c.options);
    ASSERT_EQ(rails.size(), 3u) << c.name;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(rails[i].x, 40) << c.name;
      EXPECT_EQ(rails[i].y, c.ys[i]) << c.name << " rail " << i;
      // placed in the box is false for every main-panel rail, unlike the sub panel's rail below.
      EXPECT_FALSE(rails[i].placed) << c.name;
    }
    EXPECT_EQ(rails[0].gap, c.firstGap) << c.name;
    EXPECT_EQ(rails[0].width, 18 * 18) << c.name;
  }
}

TEST(RailBoxes, SeveralPanelsInOneColumnStartEachPanel40Lower) {
  const Document d = board().panel("pn1", "Sub").rail("r1").rail("r2").rail("s1", 12, "pn1").doc();
  const auto rails = railBoxes(d);
  ASSERT_EQ(rails.size(), 3u);
  // With a second panel the main column starts 40 lower, at 214, and pn1's rail follows the main
  // rails by a further 40.
  EXPECT_EQ(rails[0].y, 214);
  EXPECT_EQ(rails[1].y, 214 + 182);
  EXPECT_EQ(rails[2].y, 214 + 2 * 182 + 40);
  EXPECT_EQ(rails[2].panelId, "pn1");
  EXPECT_TRUE(rails[2].placed);
}

TEST(RailBoxes, OtherPanelsGetColumnsOfTheirOwn) {
  Document d = board().panel("pn1", "Sub").panel("pn2", "Far").rail("r1").rail("s1", 12, "pn1").rail("s2", 10, "pn1")
                   .rail("f1", 8, "pn2").doc();
  // panels[0] is the main panel, so this positions pn2 at (1000, 50).
  d.panels[2].position = at(1000, 50);
  const Layout l = layoutOf(d);
  // Main: 18 modules (324) but its bars are wider: N bar 180 + 18 + PE bar 128 = 326.
  EXPECT_EQ(railOf(l, "r1").x, 40);
  EXPECT_EQ(railOf(l, "r1").y, 214);
  // The positioned panel sits where it was put.
  EXPECT_EQ(railOf(l, "f1").x, 1014);
  EXPECT_EQ(railOf(l, "f1").y, 50 + 34 + 22);
  // The unpositioned one starts 140 right of everything positioned (1014 + 144).
  EXPECT_EQ(railOf(l, "s1").x, 1014 + 144 + 140);
  EXPECT_EQ(railOf(l, "s1").y, 214);
  EXPECT_EQ(railOf(l, "s2").y, 214 + 182);
  EXPECT_TRUE(railOf(l, "s1").placed);
}

TEST(RailBoxes, UnpositionedPanelsLineUpRightOfTheMainColumn) {
  const Document d = board().panel("pn1", "Sub").panel("pn2", "Far").rail("r1").rail("s1", 12, "pn1")
                         .rail("f1", 8, "pn2").doc();
  const Layout l = layoutOf(d);
  // 326 is the main column's width and 140 the gap; s1's 12 modules are 216 wide.
  EXPECT_EQ(railOf(l, "s1").x, 40 + 326 + 140);
  EXPECT_EQ(railOf(l, "f1").x, 40 + 326 + 140 + 216 + 140);
}

TEST(RailBoxes, CabinetsPushAPositionedPanelOffTheMainColumn) {
  Document d = board().panel("pn1", "Sub").rail("r1").rail("s1", 12, "pn1").doc();
  d.panels[1].position = at(100, 0);
  d.panel.rails[1].schemeGap = 90;
  const auto placed = railBoxes(d, {.placed = true});
  // A positioned sub panel at x 100 puts its rail at 114 and keeps its scheme gap of 90.
  EXPECT_EQ(placed[1].x, 114);
  EXPECT_EQ(placed[1].gap, 90);
  const auto cabinets = railBoxes(d, {.placed = true, .cabinets = true});
  // Main occupies up to 40 + 326 + 60 = 426: pushed by 426 + 140 − 100.
  EXPECT_EQ(cabinets[1].x, 114 + 466);
  // With cabinets the scheme gap no longer applies.
  EXPECT_EQ(cabinets[1].gap, 0);
}

TEST(FeederOf, TheMostWiredPanelWinsAndTheFirstWinsATie) {
  Board b = board().panel("pn1", "Sub").rail("r1").device("qm", breakerSpec(16, "2P"), 0).rail("s1", 12, "pn1")
                .device("qs", breakerSpec(16, "2P"), 0).device("qt", breakerSpec(16, "2P"), 2);
  // In the tie, one wire reaches main's qm and one reaches pn1's qs, and main wins as the first.
  // sub adds a second pn1 wire and pn1 wins.
  const Document tie = Board(b).wire("w1", "nbus:N.1", "qm:N.out").wire("w2", "qs:N.out", "nbus:N.2").doc();
  EXPECT_EQ(feederOf(tie, tie.panel.busbars[0]), "main");
  const Document sub = Board(b).wire("w1", "nbus:N.1", "qm:N.out").wire("w2", "qs:N.out", "nbus:N.2")
                           .wire("w3", "nbus:N.3", "qt:N.out").doc();
  EXPECT_EQ(feederOf(sub, sub.panel.busbars[0]), "pn1");
  // A line takes the panel of the bar its start is wired to.
  const Document line = Board(b).line("l1").wire("w1", "nbus:N.1", "qs:N.out").wire("w2", "l1:N.start", "nbus:N.2").doc();
  EXPECT_EQ(feederOf(line, line.lines[0]), "pn1");
  EXPECT_EQ(feederOf(line, line.panel.busbars[1]), "main");  // no wires
}

TEST(FeederOf, OnePanelFeedsEverything) {
  const Document d = board().rail("s1", 12, "pn1").device("qs", breakerSpec(16, "2P"), 0)
                         .wire("w1", "qs:N.out", "nbus:N.1").doc();
  // With no second panel the answer is main, even though rail s1 names pn1.
  EXPECT_EQ(feederOf(d, d.panel.busbars[0]), "main");
}

TEST(FreeSpot, MovesRightPastEveryRectangleItComesNear) {
  // Rectangles are (x, y, width, height), and freeSpot returns the x to use.
  const std::vector<Rect> fixed = {{100, 0, 50, 20}, {170, 0, 30, 20}, {0, 500, 900, 20}};
  EXPECT_EQ(freeSpot(0, 0, 50, 20, fixed, 10), 0);     // 50 + 10 = 60 < 100
  // At 50 the item ends at 100, touching the first rect, so it moves to 150 + 10 = 160. At 160 it
  // would end at 220, within 10 of the second rect (170 to 200), so it moves to 200 + 10 = 210.
  EXPECT_EQ(freeSpot(50, 0, 50, 20, fixed, 10), 210);  // past the first, then too near the second
  EXPECT_EQ(freeSpot(80, 100, 50, 20, fixed, 10), 80);  // another height
}

TEST(SourceBoxes, WidthsFollowTheTypeAndInputs) {
  Source three = sourceOf("g3", "grid");
  three.phases = 3;
  Source inverter = sourceOf("i", "inverter");
  inverter.spec = SourceSpec{};
  Source pv = inverter;
  pv.spec->pvMaxW = 3000;
  Source inverter3 = inverter;
  inverter3.spec->phases = 3;
  Source gen = inverter;
  gen.spec->generatorInput = true;
  Source avr3 = sourceOf("a", "stabilizer");
  avr3.spec = SourceSpec{};
  avr3.spec->phases = 3;
  // Widths are in modules. A grid is 6, or 8 with three phases. An inverter is 11, plus 3 with PV,
  // or 15 with three phases or a generator input. A stabilizer is 8, or 13 with a three-phase
  // spec.
  const std::pair<Source, double> cases[] = {
      {sourceOf("g", "grid"), 6}, {three, 8},       {sourceOf("b", "battery"), 6}, {sourceOf("s", "solar"), 6},
      {inverter, 11},             {pv, 14},         {inverter3, 15},               {gen, 15},
      {avr3, 13},                 {sourceOf("a1", "stabilizer"), 8}, {sourceOf("e", "power_station"), 8},
      {sourceOf("m", "pv_inverter"), 8}, {sourceOf("d", "generator"), 8},
  };
  for (const auto& [source, modules] : cases) {
    Document d = bare();
    d.sources.push_back(source);
    EXPECT_EQ(sourceBoxes(d)[0].width, modules * 18) << source.type << " " << source.id;
  }
}

TEST(SourceBoxes, TerminalsSitInTheirSlots) {
  Source gen = sourceOf("i", "inverter");
  gen.spec = SourceSpec{};
  gen.spec->generatorInput = true;
  struct Case {
    Source source;
    std::vector<std::pair<std::string, double>> slots;
  } cases[] = {
      {sourceOf("b", "battery"), {{"DC+", 4}, {"DC-", 1}}},
      {sourceOf("m", "pv_inverter"), {{"pv.DC+", 1}, {"pv.DC-", 0}, {"ac.L", 5}, {"ac.PE", 7}}},
      {sourceOf("g", "grid"), {{"L", 0}, {"N", 1}, {"PE", 2}}},
      {sourceOf("e", "power_station"), {{"ac_in.L", 0}, {"ac_out.L", 5}, {"ac_out.PE", 7}}},
      {gen, {{"ac_out.L", 4}, {"dc.DC+", 9}, {"dc.DC-", 8}, {"gen.L", 12}, {"gen.PE", 14}}},
  };
  // A terminal's x is slot × 18 + 9, the centre of that module.
  for (const auto& c : cases) {
    Document d = bare();
    d.sources.push_back(c.source);
    const auto box = sourceBoxes(d)[0];
    for (const auto& [key, slot] : c.slots) {
      auto it = std::find_if(box.terminals.begin(), box.terminals.end(), [&](const EdgeTerminal& t) { return t.key == key; });
      ASSERT_NE(it, box.terminals.end()) << c.source.type << " " << key;
      EXPECT_EQ(it->x, slot * 18 + 9) << c.source.type << " " << key;
    }
  }
}

TEST(SourceBoxes, UnpositionedSourcesRun24ApartAndStepPastPositionedOnes) {
  Document d = bare();
  d.sources = {sourceOf("grid", "grid"), sourceOf("bat", "battery")};
  auto boxes = sourceBoxes(d);
  EXPECT_EQ(boxes[0].x, 40);
  // The grid is 108 wide (6 modules), then comes a 24 gap.
  EXPECT_EQ(boxes[1].x, 40 + 108 + 24);
  EXPECT_EQ(boxes[1].y, 40);

  Source moved = sourceOf("gen", "generator");
  moved.position = at(300, 30);
  d.sources.insert(d.sources.begin(), moved);
  boxes = sourceBoxes(d);
  EXPECT_TRUE(boxes[0].free);
  EXPECT_EQ(boxes[0].x, 300);
  EXPECT_EQ(boxes[1].x, 40);
  // The generator at 300 is 144 wide. The battery would sit at 40 + 108 + 24 = 172 and end at 280,
  // within 24 of 300, so it moves to 300 + 144 + 24 = 468.
  EXPECT_EQ(boxes[2].x, 300 + 144 + 24);  // 172 + 108 would come within 24 of it: pushed past
}

TEST(BusBoxes, UnpositionedBarsRowUpUnderTheRails) {
  Document d = board().rail("r1").doc();
  Busbar moved = d.panel.busbars[1];
  moved.id = "pebus2";
  moved.position = at(250, 300);
  d.panel.busbars.push_back(moved);
  const Layout l = layoutOf(d);
  ASSERT_EQ(l.buses.size(), 3u);
  const BusBox& n = l.buses[0];
  // The bar is 180 wide, with pins 13 apart from 26.5, so pin 2 is at 52.5. The bar's y is 174 +
  // 90 + 34 = 298.
  EXPECT_EQ(n.width, 20 + 12 * 13 + 4);
  EXPECT_EQ(n.pins.size(), 12u);
  EXPECT_EQ(n.pins[2].x, 26.5 + 26);
  EXPECT_EQ(n.x, 40);
  EXPECT_EQ(n.y, 174 + 90 + 34);
  // The PE bar would start at 238 but the moved bar is there: it goes past it, 18 beyond.
  EXPECT_EQ(l.buses[1].x, 250 + 128 + 18);
  EXPECT_TRUE(l.buses[2].free);
}

TEST(LineBoxes, RowsAndSizeFollowFixturesAppliancesAndCores) {
  Document d = board().rail("r1").line("l1").fixture("f1", "outlet", "l1").appliance("a1", "f1").appliance("a2", "f1")
                   .fixture("f2", "light", "l1").line("l2").doc();
  d.lines[1].cable.cores = 5;
  const Layout l = layoutOf(d);
  const LineBox& box = l.lines[0];
  ASSERT_EQ(box.outlets.size(), 2u);
  // Rows step by 13: outlet f1 at 40, its second appliance at 66, light f2 at 79. The height adds
  // one row and 6.
  EXPECT_EQ(box.outlets[0].y, 40);
  EXPECT_EQ(box.outlets[0].appliances[1].y, 66);
  EXPECT_EQ(box.outlets[1].y, 79);
  EXPECT_EQ(box.height, 79 + 13 + 6);
  EXPECT_EQ(box.width, 126);
  // Five cores widen the box to 162, nine modules, with N.start in slot 3.
  EXPECT_EQ(l.lines[1].width, 162);
  EXPECT_EQ(l.lines[1].height, 53);
  EXPECT_EQ(l.lines[1].terminals[3].key, "N.start");
  EXPECT_EQ(l.lines[1].terminals[3].x, 3 * 18 + 9);
  // Under the bars (rail bottom 264, bars 298 + 18) by 70; the second 16 further right.
  EXPECT_EQ(box.y, 298 + 18 + 70);
  EXPECT_EQ(box.x, 40);
  EXPECT_EQ(l.lines[1].x, 40 + 126 + 16);
}

TEST(PanelFrames, OnlyForSeveralPanelsOrAFeedingLine) {
  const Document one = board().rail("r1").line("l1").doc();
  // A single panel with no feeding line gets no frames; a second panel or a line fed from main
  // brings them.
  EXPECT_TRUE(layoutOf(one).frames.empty());
  const Document two = board().panel("pn1", "Sub").rail("r1").rail("s1", 12, "pn1").doc();
  EXPECT_EQ(layoutOf(two).frames.size(), 2u);
  const Document fed = board().rail("r1").line("l1", "main").doc();
  EXPECT_EQ(layoutOf(fed).frames.size(), 1u);
}

TEST(PanelFrames, InputsOfFeedingLinesWithAGapBetweenLines) {
  Document d = board().panel("pn1", "Sub").rail("r1").rail("s1", 12, "pn1").line("l1", "pn1").line("l2", "pn1").doc();
  d.lines[1].cable.cores = 2;
  const Layout l = layoutOf(d);
  const PanelFrame& sub = l.frames[1];
  const RailBox& s1 = railOf(l, "s1");
  EXPECT_EQ(sub.id, "pn1");
  EXPECT_EQ(sub.x, s1.x - 14);
  EXPECT_EQ(sub.y, s1.y - 56);
  EXPECT_EQ(sub.height, s1.y + 90 + 22 - sub.y);
  ASSERT_EQ(sub.inputs.size(), 5u);
  EXPECT_EQ(sub.inputs[0].ref, "l1:L.end");
  // Inputs sit 190 + slot × 18 from the frame's x. l1's three cores take slots 0 to 2, slot 3
  // stays empty and l2's two cores take slots 4 and 5.
  EXPECT_EQ(sub.inputs[2].x, 190 + 2 * 18);
  EXPECT_EQ(sub.inputs[3].ref, "l2:L.end");
  EXPECT_EQ(sub.inputs[3].x, 190 + 4 * 18);  // one empty slot after l1
  EXPECT_EQ(sub.width, sub.x + 190 + 5 * 18 + 40 - sub.x + 14);
  const TerminalPoint& p = l.terminals.at("l2:N.end");
  // The last input, slot 5, gives l2's N far end, which lies on the frame 24 below its top and
  // faces down.
  EXPECT_EQ(p.x, sub.x + 190 + 5 * 18);
  EXPECT_EQ(p.y, sub.y + 24);
  EXPECT_EQ(p.side, "bottom");
}

TEST(TerminalPoints, EveryKindOfOwnerAtItsEdge) {
  Document d = board().rail("r1").device("qf1", breakerSpec(16, "2P"), 3).line("l1").doc();
  const Layout l = layoutOf(d);
  struct Case {
    const char* ref;
    double x, y;
    const char* side;
    bool twoSided;
  } cases[] = {
      {"qf1:L.in", 40 + 3 * 18 + 9, 174 + 9, "top", false},
      {"qf1:N.out", 40 + 4 * 18 + 9, 174 + 81, "bottom", false},
      {"nbus:N.2", 40 + 26.5 + 13, 298 + 9, "top", true},
      {"grid:PE", 40 + 2 * 18 + 9, 40 + 47, "bottom", false},
      {"l1:N.start", l.lines[0].x + 27, l.lines[0].y + 9, "top", false},
  };
  // Bar pins are the only two-sided terminals among these; the grid's PE is slot 2 of the source
  // at (40, 40).
  for (const auto& c : cases) {
    ASSERT_TRUE(l.terminals.count(c.ref)) << c.ref;
    const TerminalPoint& p = l.terminals.at(c.ref);
    EXPECT_EQ(p.x, c.x) << c.ref;
    EXPECT_EQ(p.y, c.y) << c.ref;
    EXPECT_EQ(p.side, c.side) << c.ref;
    EXPECT_EQ(p.twoSided, c.twoSided) << c.ref;
  }
  EXPECT_FALSE(l.terminals.count("l1:L.end"));  // far ends are drawn only as frame inputs
}

TEST(RailHits, BandAndNearestRail) {
  const Document d = board().rail("r1", 10).rail("r2", 4).doc();
  const auto rails = railBoxes(d);
  // r1 at (40, 174) 180 wide; r2 at (40, 356) 72 wide.
  EXPECT_EQ(nearestRail(rails, 100, 174 - 22), &rails[0]);
  EXPECT_EQ(nearestRail(rails, 100, 174 - 23), nullptr);
  EXPECT_EQ(nearestRail(rails, 100, 174 + 90 + 35), &rails[0]);
  EXPECT_EQ(nearestRail(rails, 100, 174 + 90 + 36), nullptr);
  EXPECT_EQ(nearestRail(rails, 100, 174 + 90 + 30, 30), &rails[0]);
  // x 900 is past both rails' ends, yet the row is still found.
  EXPECT_EQ(nearestRail(rails, 900, 360), &rails[1]);  // far to the right still finds its row

  const auto hit = railHit(rails, 40 + 9, 200, 3);  // over the first module: centred it starts at −1
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->rail, &rails[0]);
  EXPECT_EQ(hit->position, -1);
  // x is the edge of module 5, and a centred 2-wide item starts at 5 − 1 = 4.
  EXPECT_EQ(railHit(rails, 40 + 5 * 18, 200, 2)->position, 4);  // a module edge under a 2-wide item
}

TEST(View, ZoomIsClampedAndFitLeavesTheMargins) {
  // Zoom is held between 0.25 and 4, and NaN gives 1.
  const std::pair<double, double> zooms[] = {{0.1, 0.25}, {1, 1}, {9, 4}, {std::nan(""), 1}};
  for (const auto& [z, expected] : zooms) EXPECT_EQ(clampZoom(z), expected) << z;

  // Small scene in a big window: zoom capped at 2.2, centred.
  Viewport v = fitView({100, 100}, {1000, 800, 0, 0});
  EXPECT_EQ(v.zoom, 2.2);
  // 100 × 2.2 = 220 is centred in the width left after margins of 16 on each side, 968.
  EXPECT_EQ(v.x, 16 + (968 - 220) / 2.0);
  EXPECT_EQ(v.y, 16 + (708 - 220) / 2.0);
  // Palette and inspector over a narrow canvas: the inspector's room goes first.
  v = fitView({1000, 500}, {500, 800, 200, 300});
  // 500 − 32 = 468 less the 200 palette leaves 268, so the inspector's 300 is dropped and x starts
  // after the palette at 16 + 200.
  EXPECT_EQ(v.zoom, 268.0 / 1000);
  EXPECT_EQ(v.x, 216);
  // Narrower still: both insets go.
  v = fitView({1000, 500}, {400, 800, 200, 300});
  // 400 − 32 = 368 with neither inset, so x sits at the bare margin of 16.
  EXPECT_EQ(v.zoom, clampZoom(368.0 / 1000));
  EXPECT_EQ(v.x, 16);
}

}  // namespace
}  // namespace tarvel::canvas
