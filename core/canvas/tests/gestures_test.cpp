/*
 * Tests the gesture functions that turn pointer positions over a laid-out document into previews
 * and command calls. Each test builds a document with the board fixture, lays it out with layoutOf
 * and calls a gesture with scene coordinates. It then checks the preview fields (shown, ok,
 * position, ghosts) and the command call produced. accepted() closes the loop: it builds that
 * command through the editing command table and runs validate on the same document, so every
 * command a gesture emits must be one the editor takes. Coordinates are written out from the
 * fixture geometry, with rails starting at x 40 and 18 per module.
 */
#include "canvas/gestures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "editing/command_table.h"
#include "editing/tests/editing_fixtures.h"

namespace tarvel::canvas {
namespace {

using editing::testing::Board;
using editing::testing::board;
using editing::testing::breakerSpec;
using editing::testing::builtinItem;
using editing::testing::itemOf;

// A three-module breaker the built-in catalog does not have.
CatalogEntry wideBreaker() {
  // widthModules 3 makes this breaker 54 wide, as the drop test expects of its ghost.
  return itemOf("breaker.wide", "breaker", {{"kind", "breaker"}, {"ratedA", 63}, {"poles", "3P"}, {"widthModules", 3}});
}

// Whether the command a gesture produced is one the command table builds and the document accepts.
bool accepted(const CommandCall& call, const Document& d) {
  // The lookup answers breaker.wide itself and falls back to the built-in catalog for every other
  // slug.
  const auto builtin = editing::builtinCatalogLookup();
  const editing::CommandContext ctx{editing::testing::englishTexts(), [&](std::string_view slug) {
                                      if (slug == "breaker.wide") return std::optional<CatalogEntry>(wideBreaker());
                                      return builtin(slug);
                                    }};
  // A build failure and a validation refusal each record a non-fatal failure with the reason, so
  // the test goes on and the log shows why.
  const auto built = editing::buildCommand(call.name, call.args, d, ctx);
  if (!built.ok()) {
    ADD_FAILURE() << call.name << ": " << built.error.reason;
    return false;
  }
  const auto result = built.command->validate(d);
  if (!result.ok) ADD_FAILURE() << call.name << " refused: " << result.reason;
  return result.ok;
}

bool has(const std::vector<SelectionItem>& items, const std::string& id) {
  return std::any_of(items.begin(), items.end(), [&](const SelectionItem& i) { return i.id == id; });
}

// Rail r1 (18 modules) at (40, 174): qf1 at 0, qf2 (two modules) at 5; rail r2 (8 modules) at (40, 356).
struct GestureBoard : ::testing::Test {
  // w2 joins qf1's bottom L to qf2's top L, and w1 runs from qf2's N.out to pin 1 of the N bar;
  // the marquee, snap and wiring tests rely on both.
  Document doc = board()
                     .rail("r1")
                     .device("qf1", breakerSpec(16, "1P"), 0)
                     .device("qf2", breakerSpec(16, "2P"), 5)
                     .rail("r2", 8)
                     .line("l1")
                     .fixture("f1", "outlet", "l1")
                     .appliance("a1", "f1")
                     .wire("w1", "qf2:N.out", "nbus:N.1")
                     .wire("w2", "qf1:L.out", "qf2:L.in")
                     .doc();
  // Laid out once from doc; tests that build another document lay that one out themselves.
  Layout layout = layoutOf(doc);

  const TerminalPoint& point(const std::string& ref) const { return layout.terminals.at(ref); }
};

TEST_F(GestureBoard, DeviceDragKeepsTheGrabOffsetAndChecksRoom) {
  // 40 + 5 × 18 = 130 is qf2's left edge, so the press is 20 into the device.
  const double pressX = 40 + 5 * 18 + 20;  // inside qf2's second module
  // grab is the press's offset into the device, and later x values are given relative to pressX so
  // that offset is kept.
  const double grab = *deviceGrabOffset(doc, layout, "qf2", pressX);

  // A 4-unit move keeps the snapped position at 5, so same and ok are both true and no command is
  // built.
  const DeviceDrag home = deviceDrag(doc, layout, "qf2", grab, pressX + 4, 200);
  EXPECT_TRUE(home.same);
  EXPECT_TRUE(home.ok);
  EXPECT_TRUE(home.command.empty());  // releasing in place only selects it
  EXPECT_TRUE(home.refusalKey.empty());

  // Five modules left puts the left edge at 0, where qf1 sits: refused with the key panel.noRoom.
  const DeviceDrag onQf1 = deviceDrag(doc, layout, "qf2", grab, pressX - 5 * 18, 200);
  EXPECT_EQ(onQf1.position, 0);
  EXPECT_FALSE(onQf1.ok);
  EXPECT_EQ(onQf1.refusalKey, "panel.noRoom");
  EXPECT_TRUE(onQf1.command.empty());

  // Five modules right gives 5 + 5 = 10, with the ghost at 40 + 180.
  const DeviceDrag along = deviceDrag(doc, layout, "qf2", grab, pressX + 5 * 18, 200);
  EXPECT_EQ(along.position, 10);
  EXPECT_EQ(along.ghost.x, 40 + 10 * 18);
  ASSERT_EQ(along.command.name, "MoveDevice");
  EXPECT_TRUE(accepted(along.command, doc));

  // To the short rail below, past its end: clamped to the last place it fits.
  const DeviceDrag down = deviceDrag(doc, layout, "qf2", grab, 900, 400);
  // y 400 lies nearer r2 (top at 356). r2 has 8 modules and qf2 takes 2, so x 900 is clamped to
  // position 8 − 2 = 6.
  EXPECT_EQ(down.railId, "r2");
  EXPECT_EQ(down.position, 6);
  EXPECT_TRUE(accepted(down.command, doc));

  // No rail near: no ghost and nothing on release.
  const DeviceDrag away = deviceDrag(doc, layout, "qf2", grab, 100, 30);
  EXPECT_FALSE(away.shown);
  EXPECT_TRUE(away.command.empty());
}

TEST_F(GestureBoard, ADeviceDroppedOverTheFirstModuleLandsAtZero) {
  Document empty = board().rail("r1").doc();
  const Layout l = layoutOf(empty);
  // x 49 is mid first module, where a centred 3-wide item would start at −1 (see the railHit
  // test); the drop is expected to land at 0.
  const Drop drop = dropDevice(empty, l, wideBreaker(), {{"slug", "breaker.wide"}}, 40 + 9, 200);
  EXPECT_TRUE(drop.ok);
  EXPECT_EQ(drop.position, 0);
  ASSERT_EQ(drop.ghosts.size(), 1u);
  // 3 modules × 18 = 54.
  EXPECT_EQ(drop.ghosts[0].width, 54);
  EXPECT_TRUE(accepted(drop.command, empty));
  // Over qf2 on the full board: blocked.
  const Drop blocked = dropDevice(doc, layout, wideBreaker(), {{"slug", "breaker.wide"}}, 40 + 6 * 18, 200);
  EXPECT_TRUE(blocked.shown);
  EXPECT_FALSE(blocked.ok);
  EXPECT_TRUE(blocked.command.empty());
}

TEST_F(GestureBoard, BlocksAreClampedToFitWhole) {
  // The parts total 2+1+1+1+1 = 6 modules. The pointer is at module 18 near r2, which has 8
  // modules, so the block is clamped to start at 8 − 6 = 2. ghosts[1] follows the 2-wide first
  // part at 2 + 2 = 4.
  const Drop drop = dropBlock(doc, layout, {{"blockId", "rcd-group-4"}}, {2, 1, 1, 1, 1}, 40 + 18 * 18, 380);
  EXPECT_EQ(drop.railId, "r2");
  EXPECT_EQ(drop.position, 2);
  ASSERT_EQ(drop.ghosts.size(), 5u);
  EXPECT_EQ(drop.ghosts[1].x, 40 + 4 * 18);
  EXPECT_TRUE(drop.ok);
  EXPECT_TRUE(accepted(drop.command, doc));
  EXPECT_FALSE(dropBlock(doc, layout, {{"blockId", "x"}}, {2, 0}, 100, 380).ok);  // a part is missing
}

TEST_F(GestureBoard, MarqueeTakesWholeWiresAndNeverRails) {
  const TerminalPoint& a = point("qf1:L.out");
  const TerminalPoint& b = point("qf2:L.in");
  // Around qf1's bottom terminal only: qf1 but not the wire to qf2's top.
  auto half = marqueeSelect(doc, layout, {a.x - 5, a.y - 5, 10, 10});
  EXPECT_TRUE(has(half, "qf1"));
  EXPECT_FALSE(has(half, "w2"));
  // Drawn right to left around both ends.
  auto whole = marqueeSelect(doc, layout, {b.x + 5, a.y + 5, a.x - b.x - 10, b.y - a.y - 10});
  EXPECT_TRUE(has(whole, "w2"));
  for (const auto& item : whole) {
    EXPECT_NE(item.kind, "rail");
    EXPECT_NE(item.kind, "panel");
  }
  // A box over the whole scene takes bars, lines and sources, while rails stay out.
  auto everything = marqueeSelect(doc, layout, {0, 0, 2000, 2000});
  EXPECT_TRUE(has(everything, "nbus"));
  EXPECT_TRUE(has(everything, "l1"));
  EXPECT_TRUE(has(everything, "grid"));
  EXPECT_FALSE(has(everything, "r1"));
}

// The points sit inside qf1, just above r1's top edge, on the appliance row, on the line box's
// top, inside the N bar and on the grid source at the scene's corner. The last is off everything
// and expects empty target and id.
TEST_F(GestureBoard, PickFollowsTheLookupOrder) {
  const LineBox& line = layout.lines[0];
  const auto& row = line.outlets[0].appliances[0];
  struct Case {
    double x, y;
    const char* target;
    const char* id;
  } cases[] = {
      {40 + 5, 200, "device", "qf1"},
      {40 + 100, 174 - 10, "rail", "r1"},
      {line.x + 30, line.y + row.y + 5, "appliance", "a1"},
      {line.x + 30, line.y + 10, "line", "l1"},
      {layout.buses[0].x + 3, layout.buses[0].y + 3, "bus", "nbus"},
      {60, 60, "source", "grid"},
      {1500, 1500, "", ""},
  };
  for (const auto& c : cases) {
    const Pick p = pickAt(doc, layout, c.x, c.y);
    EXPECT_EQ(p.target, c.target) << c.x << "," << c.y;
    EXPECT_EQ(p.item.id, c.id) << c.x << "," << c.y;
  }
  // Along w1 where it runs down from qf2's bottom terminal, below the device.
  const TerminalPoint& from = point("qf2:N.out");
  // Ten below qf2's N.out is off the device and on w1's path, so the pick is the wire.
  EXPECT_EQ(pickAt(doc, layout, from.x + 2, from.y + 10).item, (SelectionItem{"w1", "wire"}));
}

TEST_F(GestureBoard, NearestTerminalWithinTheTouchRadius) {
  const TerminalPoint& t = point("qf1:L.in");
  // An offset of (3, 4) is 5 away, within radius 22; 30 above is not, and the result is empty.
  EXPECT_EQ(nearestTerminal(layout.terminals, t.x + 3, t.y + 4, 22), "qf1:L.in");
  EXPECT_FALSE(nearestTerminal(layout.terminals, t.x, t.y - 30, 22));
}

TEST_F(GestureBoard, GroupMoveShiftsDevicesByModulesAndBoxesByNine) {
  // dx 40 is 2.22 modules, which rounds to 2 and moves qf1 from 0 to 2. The line box moves in
  // steps of 9: 40 becomes 36 and 13 becomes 9.
  const GroupMove move = groupMove(doc, layout, {{"qf1", "device"}, {"l1", "line"}}, 40, 13);
  EXPECT_EQ(move.modules, 2);
  ASSERT_EQ(move.devices.size(), 1u);
  EXPECT_EQ(move.devices[0].position, 2);
  ASSERT_EQ(move.boxes.size(), 1u);
  EXPECT_EQ(move.boxes[0].x, layout.lines[0].x + 36);
  EXPECT_EQ(move.boxes[0].y, layout.lines[0].y + 9);
  EXPECT_TRUE(move.changed);
  EXPECT_TRUE(accepted(move.command, doc));

  EXPECT_FALSE(groupMove(doc, layout, {{"qf1", "device"}}, 8, 50).changed);  // less than half a module
  EXPECT_FALSE(groupMove(doc, layout, {{"r1", "rail"}}, 100, 100).changed);  // rails do not move this way
}

TEST_F(GestureBoard, MovedBoxesLineUpWithTheFixedEndOfAWire) {
  // nbus pin 1 is wired to qf2's N.out; move the bar so the pin comes within 9 of it.
  const double pinX = point("nbus:N.1").x;
  const double target = point("qf2:N.out").x;
  const double dx = std::floor((target - pinX) / 9) * 9 + 9;  // rounds to a 9-step near the terminal
  const GroupMove move = groupMove(doc, layout, {{"nbus", "busbar"}}, dx, 0);
  // Pin 1 sits 26.5 from the bar's left edge (pins start there, 13 apart). The 9-step move lands
  // near the terminal and the snap makes the pin's x equal to it.
  EXPECT_EQ(layout.buses[0].x + move.dx + 26.5, target);
  EXPECT_TRUE(accepted(move.command, doc));
  // Moving the device with it: no snap, whole modules.
  const GroupMove both = groupMove(doc, layout, {{"nbus", "busbar"}, {"qf1", "device"}}, dx, 0);
  EXPECT_EQ(both.dx, roundHalfUp(dx / 9) * 9);

  // busDrag on the bar alone is expected to snap to the same x as a group move of the bar alone.
  const BusDrag bus = busDrag(doc, layout, "nbus", dx, 0);
  EXPECT_EQ(bus.x + 26.5, target);
  EXPECT_TRUE(accepted(bus.command, doc));
  // A drag of (3, −4) rounds to no 9-step move, so nothing changes.
  EXPECT_FALSE(busDrag(doc, layout, "nbus", 3, -4).changed);
}

TEST_F(GestureBoard, RailGripsStayWithinTheirLimits) {
  // short has 4 modules. long has 36, with a 2-module device at 28 ending at module 30.
  Document d = board().rail("short", 4).rail("long", 36).device("far", editing::testing::widthSpec(2), 28).doc();
  const Layout l = layoutOf(d);
  struct Case {
    const char* rail;
    double x;
    double modules;
    bool changed;
  } cases[] = {
      {"short", 40, 4, false},                   // cannot be shortened below 4
      {"short", 40 + 10 + 6 * 18, 6, true},
      {"long", 40 + 10 + 12 * 18, 30, true},     // the device ends at module 30
      {"long", 40 + 10 + 100 * 18, 72, true},    // never past 72
  };
  for (const auto& c : cases) {
    // Each x is 40 + 10 + n × 18 for n modules, so the grip sits 10 past the rail's end. Results
    // are held between 4, the end of the last device, and 72.
    const RailChange change = railResize(d, l, c.rail, c.x);
    EXPECT_EQ(change.value, c.modules) << c.rail << " " << c.x;
    EXPECT_EQ(change.changed, c.changed) << c.rail << " " << c.x;
    if (change.changed) {
      EXPECT_TRUE(accepted(change.command, d));
    }
  }
  // Each dy is added to gap 0 and taken to a multiple of 9 within 0 to 600: 40 gives 36, 4 gives
  // 0, −80 gives 0 and 900 gives 600.
  const std::pair<double, double> gaps[] = {{40, 36}, {-80, 0}, {900, 600}, {4, 0}};
  for (const auto& [dy, gap] : gaps) EXPECT_EQ(railGap(d, "short", 0, dy).value, gap) << dy;
  EXPECT_FALSE(railGap(d, "short", 0, 4).changed);
  EXPECT_TRUE(accepted(railGap(d, "short", 0, 40).command, d));
}

TEST_F(GestureBoard, CombDropsPickTheSideAndNeedTwoTeeth) {
  // q1 and q2 are adjacent at 0 and 1; q3 stands alone at 8.
  Document d = board().rail("r1").device("q1", breakerSpec(), 0).device("q2", breakerSpec(), 1).device("q3", breakerSpec(), 8).doc();
  const Layout l = layoutOf(d);
  const CatalogEntry comb = builtinItem("comb.l.6");
  // x at module 3 centres the 6-wide comb there, so it starts at 3 − 3 = 0. y 180 is near the
  // rail's top, which puts the comb on top, its ghost 4 above the rail.
  const Drop top = dropComb(d, l, comb, {{"slug", "comb.l.6"}}, 40 + 3 * 18, 180);
  EXPECT_EQ(top.position, 0);
  EXPECT_EQ(top.side, "top");
  EXPECT_TRUE(top.ok);
  EXPECT_EQ(top.ghosts[0].y, 174 - 4);
  EXPECT_EQ(top.ghosts[0].width, 6 * 18);
  EXPECT_TRUE(accepted(top.command, d));
  // y 220 lies in the rail's lower half (174 to 264), which gives the bottom side.
  EXPECT_EQ(dropComb(d, l, comb, {{"slug", "comb.l.6"}}, 40 + 3 * 18, 174 + 46).side, "bottom");
  // Over q3 alone: one tooth is not a comb.
  const Drop lone = dropComb(d, l, comb, {{"slug", "comb.l.6"}}, 40 + 11 * 18, 180);
  EXPECT_TRUE(lone.shown);
  EXPECT_FALSE(lone.ok);
  EXPECT_TRUE(lone.command.empty());
}

TEST_F(GestureBoard, AppliancesGoToTheFirstOutletOfTheLineUnderThePointer) {
  const LineBox& line = layout.lines[0];
  // Dropped on line l1, the kettle is given outlet f1 as its fixture.
  const Drop drop = dropAppliance(doc, layout, {{"slug", "appliance.kettle"}}, line.x + 20, line.y + 20);
  EXPECT_EQ(drop.target, (SelectionItem{"l1", "line"}));
  ASSERT_TRUE(drop.ok);
  EXPECT_EQ(drop.command.args["fixtureId"], "f1");
  EXPECT_TRUE(accepted(drop.command, doc));
  // Off any line nothing is shown.
  EXPECT_FALSE(dropAppliance(doc, layout, {{"slug", "appliance.kettle"}}, 1500, 1500).shown);

  Document two = Board(board().rail("r1").line("l1").fixture("f1", "outlet", "l1").appliance("a1", "f1").line("l2"))
                     .fixture("f2", "light", "l2").doc();
  const Layout l2 = layoutOf(two);
  // Dragging existing appliance a1 onto l2 shows a ghost there.
  const Drop noOutlet = dragAppliance(two, l2, "a1", l2.lines[1].x + 10, l2.lines[1].y + 10);
  EXPECT_TRUE(noOutlet.shown);
  EXPECT_FALSE(noOutlet.ok);  // a line with only a light has nowhere to plug in
}

TEST_F(GestureBoard, BarsAndSourcesDropCentredOnThePointer) {
  const auto texts = editing::testing::englishTexts();
  // The bar is 20 + 12 pins × 13 + 4 = 180 wide. The battery is 6 modules wide, and an appliance
  // with no spec still gets 144.
  const SceneSize bar = paletteItemSize(doc, builtinItem("busbar.n.12"), texts);
  EXPECT_EQ(bar.width, 20 + 12 * 13 + 4);
  EXPECT_EQ(bar.height, 18);
  const SceneSize battery = paletteItemSize(doc, builtinItem("battery.lfp.48v.100ah"), texts);
  EXPECT_EQ(battery.width, 6 * 18);
  EXPECT_EQ(battery.height, 56);
  const SceneSize broken = paletteItemSize(doc, itemOf("x", "appliance", Json::object()), texts);
  EXPECT_EQ(broken.width, 144);

  // dropBox centres the box: 500 − 108/2 = 446 and 600 − 56/2 = 572.
  const Drop drop = dropBox("source", {{"slug", "battery.lfp.48v.100ah"}}, battery, 500, 600);
  EXPECT_EQ(drop.command.name, "AddSource");
  EXPECT_EQ(drop.command.args["at"]["x"], 500 - 54);
  EXPECT_EQ(drop.command.args["at"]["y"], 600 - 28);
  EXPECT_TRUE(accepted(drop.command, doc));
  EXPECT_TRUE(accepted(dropBox("busbar", {{"slug", "busbar.n.12"}}, bar, 500, 600).command, doc));
}

TEST_F(GestureBoard, WiringTargetsAreWhatConnectWireAccepts) {
  // These are the terminals a wire from qf1's bottom L may reach.
  const auto targets = wiringTargets(doc, "qf1:L.out");
  auto in = [&](const char* ref) { return std::find(targets.begin(), targets.end(), ref) != targets.end(); };
  EXPECT_TRUE(in("l1:L.start"));
  EXPECT_TRUE(in("grid:L"));
  EXPECT_FALSE(in("qf1:L.out"));   // itself
  EXPECT_FALSE(in("qf1:L.in"));    // the same device
  EXPECT_FALSE(in("qf2:L.in"));    // already connected
  EXPECT_FALSE(in("nbus:N.2"));    // another conductor
  EXPECT_TRUE(wiringTargets(doc, "nowhere:L").empty());

  const TerminalPoint& pin = point("nbus:N.3");
  // On a two-sided bar pin the pointer's y picks the side: 2 above gives top and 2 below gives
  // bottom.
  const CommandCall above = connectWire(layout.terminals, "qf1:N.in", "nbus:N.3", pin.y - 2);
  EXPECT_EQ(above.args["options"]["sides"]["to"], "top");
  EXPECT_EQ(connectWire(layout.terminals, "qf1:N.in", "nbus:N.3", pin.y + 2).args["options"]["sides"]["to"], "bottom");
  // Starting at the bar pin and ending on a device terminal adds no options at all.
  EXPECT_FALSE(connectWire(layout.terminals, "nbus:N.3", "qf1:N.in", 0).args.contains("options"));
}

}  // namespace
}  // namespace tarvel::canvas
