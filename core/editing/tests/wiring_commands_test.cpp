// Wires, terminal bars, comb busbars and blocks: each command's rules in order, what it writes, and
// the cases where a wrong default would put a wrong conductor on the board.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/document_queries.h"
#include "editing/block_commands.h"
#include "editing/busbar_commands.h"
#include "editing/comb_commands.h"
#include "editing/command_table.h"
#include "editing/wire_commands.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::applied;
using testing::board;
using testing::breakerSpec;
using testing::builtinItem;
using testing::busbarIds;
using testing::englishTexts;
using testing::wireIds;


// ---- ConnectWire ----

struct ConnectCase {
  const char* name;
  // from and to are terminal refs written as device:terminal.
  const char* from;
  const char* to;
  const char* refusal;  // message key, empty when the wire is laid
};

TEST(ConnectWire, RunsTheConnectRulesInOrder) {
  // qf1, qf2: 1P breakers; qf3: 3P; wire w1 already joins qf1:L.out and qf2:L.in; nbus pin 1 is taken.
  const Document d = board()
                         .rail("r1")
                         .device("qf1", breakerSpec(16), 0)
                         .device("qf2", breakerSpec(16), 1)
                         .device("qf3", breakerSpec(16, "3P"), 2)
                         .wire("w1", "qf1:L.out", "qf2:L.in")
                         .wire("w2", "grid:N", "nbus:N.1")
                         .doc();
  // Rows are in rule order, and each bad pair trips only the check it names. Two phases of one
  // three-pole breaker count as one device, and reversing an existing pair is still a duplicate. A
  // bus pin holds one wire. Joining the N bar to the PE bar, or a single-phase L to a three-phase
  // pole, is allowed.
  const ConnectCase cases[] = {
      {"a loop on one terminal", "qf1:L.in", "qf1:L.in", "commands.wire.sameTerminal"},
      {"an unknown terminal", "qf1:L.in", "qf9:L.in", "commands.notFound.terminal"},
      {"two terminals of one device", "qf1:L.in", "qf1:L.out", "commands.wire.sameDevice"},
      {"L1 to L2", "qf3:L1.out", "qf3:L2.in", "commands.wire.sameDevice"},
      {"phase to neutral", "qf1:L.out", "nbus:N.2", "commands.wire.incompatible"},
      {"the same pair again, reversed", "qf2:L.in", "qf1:L.out", "commands.wire.alreadyConnected"},
      {"a bus pin takes one wire", "nbus:N.1", "grid:N", "commands.wire.alreadyConnected"},
      {"a bus pin holds one wire", "nbus:N.1", "pebus:PE.2", "commands.wire.terminalFull"},
      {"N bar to PE bar (the PEN split)", "nbus:N.2", "pebus:PE.1", ""},
      {"L to a three-phase pole", "qf1:L.out", "qf3:L2.in", ""},
  };
  for (const auto& c : cases) {
    const CommandResult r = ConnectWire(englishTexts(), c.from, c.to).validate(d);
    // The reason is printed too, so a failure shows the English text alongside the key.
    EXPECT_EQ(r.key, c.refusal) << c.name << ": " << r.reason;
  }
  // Here nbus:N.1 is full and the pair already exists, and the duplicate is reported rather than
  // the full pin.
  const Document full = board().wire("w1", "grid:N", "nbus:N.1").doc();
  const CommandResult r = ConnectWire(englishTexts(), "grid:N", "nbus:N.1").validate(full);
  EXPECT_EQ(r.key, "commands.wire.alreadyConnected");
  // The board's N bar is nbus, so nbus1:N.1 is not a terminal.
  const CommandResult pin = ConnectWire(englishTexts(), "nbus:N.1", "nbus1:N.1").validate(full);
  EXPECT_EQ(pin.key, "commands.notFound.terminal");
}

TEST(ConnectWire, DefaultsFollowTheStrongerEndAndTheFromConductor) {
  // qf1 is a 63 A breaker and l1 a circuit with no wires yet.
  const Document d = board().rail("r1").device("qf1", breakerSpec(63), 0).line("l1").doc();
  const Document next = applied(ConnectWire(englishTexts(), "qf1:L.out", "l1:L.start"), d);
  ASSERT_EQ(next.wires.size(), 1u);
  const Wire& w = next.wires.front();
  // The first wire on the board takes the id w1, and with no side options given, sides stays
  // absent.
  EXPECT_EQ(w.id, "w1");
  EXPECT_EQ(w.crossSectionMm2, 16);  // the first row of 1.5 mm² or more that carries 63 A
  // An L wire defaults to brown when the project has no phase settings.
  EXPECT_EQ(w.color, "brown");
  EXPECT_FALSE(w.sides);

  // Neither a source nor a bar has a rating: 2.5 mm²; the colour is the from end's conductor.
  const Document bars = applied(ConnectWire(englishTexts(), "grid:N", "nbus:N.3"), board().doc());
  EXPECT_EQ(bars.wires.front().crossSectionMm2, 2.5);
  EXPECT_EQ(bars.wires.front().color, "blue");

  // Under the legacy scheme an L2 wire is green.
  Document legacy = board().rail("r1").device("qf1", breakerSpec(16, "3P"), 0).doc();
  // Only the colour scheme is set, and names stay unset.
  legacy.meta.phases = PhaseSettings{"legacy", std::nullopt, Json()};
  legacy.sources.front().phases = 3;
  const Document l2 = applied(ConnectWire(englishTexts(), "grid:L2", "qf1:L2.in"), legacy);
  EXPECT_EQ(l2.wires.front().color, "green");
}

TEST(ConnectWire, OptionsAreStoredAndCheckedLikeAChange) {
  const Document d = board().doc();
  WireOptions o;
  o.crossSectionMm2 = 6;
  o.color = "#12ab34";
  o.sides = WireSides{std::nullopt, std::string("bottom"), Json()};
  // Options given at connect are stored as they are: 6 mm², a lowercase hex colour, and a side on
  // the to end only.
  const Document next = applied(ConnectWire(englishTexts(), "grid:N", "nbus:N.1", o), d);
  EXPECT_EQ(next.wires.front().crossSectionMm2, 6);
  EXPECT_EQ(next.wires.front().color, "#12ab34");
  ASSERT_TRUE(next.wires.front().sides);
  EXPECT_EQ(next.wires.front().sides->to, "bottom");

  WireOptions empty;
  empty.sides = WireSides{};
  // A sides record with neither end set is not stored.
  EXPECT_FALSE(applied(ConnectWire(englishTexts(), "grid:N", "nbus:N.1", empty), d).wires.front().sides);

  WireOptions thin;
  thin.crossSectionMm2 = 0;
  // Options go through the same checks as a later change: 0 mm² is not a standard section, and
  // magenta is refused as a colour.
  EXPECT_EQ(ConnectWire(englishTexts(), "grid:N", "nbus:N.1", thin).validate(d).key, "commands.nonStandardSection");
  WireOptions pink;
  pink.color = "magenta";
  EXPECT_EQ(ConnectWire(englishTexts(), "grid:N", "nbus:N.1", pink).validate(d).key, "commands.badWireColor");
}

TEST(ConnectWire, LabelNamesBothEnds) {
  // The label shows both refs joined by an arrow, from end first.
  EXPECT_EQ(ConnectWire(englishTexts(), "qf1:L.out", "qf2:L.in").label(), "Wire qf1:L.out → qf2:L.in");
}

// ---- UpdateWires, RemoveWire, RouteWire ----

TEST(UpdateWires, ChecksEveryIdThenTheValuesAndChangesEveryWire) {
  const Document d = board().wire("w1", "grid:N", "nbus:N.1").wire("w2", "grid:PE", "pebus:PE.1").doc();
  // Duplicate ids count once in the label, and two distinct ids give the plural form with the
  // count.
  EXPECT_EQ(UpdateWires(englishTexts(), {"w1", "w1"}, {}).label(), "Change wire w1");
  EXPECT_EQ(UpdateWires(englishTexts(), {"w1", "w2"}, {}).label(), "Change wires (2)");
  // An empty id list and a list with one unknown id are both refused as a missing wire, before any
  // value is checked.
  EXPECT_EQ(UpdateWires(englishTexts(), {}, {}).validate(d).key, "commands.notFound.wire");
  EXPECT_EQ(UpdateWires(englishTexts(), {"w1", "w9"}, {}).validate(d).key, "commands.notFound.wire");
  // 3 mm² is not a standard section, and "#ABCDEF" is refused even though the lowercase "#12ab34"
  // passes at connect.
  EXPECT_EQ(UpdateWires(englishTexts(), {"w1"}, {3.0, std::nullopt}).validate(d).key, "commands.nonStandardSection");
  EXPECT_EQ(UpdateWires(englishTexts(), {"w1"}, {std::nullopt, "#ABCDEF"}).validate(d).key, "commands.badWireColor");
  // With both checks passed, the section and colour go onto every listed wire.
  const Document next = applied(UpdateWires(englishTexts(), {"w1", "w2"}, {4.0, "yellow-green"}), d);
  for (const auto& w : next.wires) {
    EXPECT_EQ(w.crossSectionMm2, 4);
    EXPECT_EQ(w.color, "yellow-green");
  }
}

TEST(RemoveWire, DeletesOnlyThatWire) {
  const Document d = board().wire("w1", "grid:N", "nbus:N.1").wire("w2", "grid:PE", "pebus:PE.1").doc();
  // An unknown id is refused with its English reason.
  EXPECT_EQ(RemoveWire(englishTexts(), "w9").validate(d).reason, "Wire not found");
  EXPECT_EQ(wireIds(applied(RemoveWire(englishTexts(), "w1"), d)), std::vector<std::string>{"w2"});
}

TEST(RouteWire, StoresUpToTwelveFinitePointsAndAnEmptyListRemovesThem) {
  const Document d = board().wire("w1", "grid:N", "nbus:N.1").doc();
  // Twelve bend points is the most accepted; a thirteenth is refused with the reason text.
  std::vector<Point> twelve(12, Point{1, 2, Json()});
  const Document routed = applied(RouteWire(englishTexts(), "w1", twelve), d);
  ASSERT_TRUE(routed.wires.front().waypoints);
  EXPECT_EQ(routed.wires.front().waypoints->size(), 12u);
  std::vector<Point> thirteen(13, Point{1, 2, Json()});
  EXPECT_EQ(RouteWire(englishTexts(), "w1", thirteen).validate(d).reason, "No more than 12 bend points");
  // A NaN coordinate is refused by key.
  EXPECT_EQ(RouteWire(englishTexts(), "w1", {Point{std::nan(""), 0, Json()}}).validate(d).key, "commands.wire.badPoint");
  // An empty list clears the stored route instead of storing an empty one.
  EXPECT_FALSE(applied(RouteWire(englishTexts(), "w1", {}), routed).wires.front().waypoints);
}

// ---- ReconnectWire ----

TEST(ReconnectWire, SameTerminalOnlyChangesTheFaceAndDropsTheRoute) {
  Document d = board().rail("r1").device("qf1", breakerSpec(), 0).device("qf2", breakerSpec(), 1)
                   .wire("w1", "qf1:L.out", "qf2:L.in").doc();
  // A bend point is stored first, so the test can see the reconnect drop it.
  d.wires.front().waypoints = std::vector<Point>{Point{5, 5, Json()}};
  // Moving the to end onto the terminal it already has, with no side given, is refused.
  EXPECT_EQ(ReconnectWire(englishTexts(), "w1", "to", "qf2:L.in").validate(d).key, "commands.wire.alreadyOnTerminal");
  // With side top the same terminal is accepted, and the route is lost as well.
  const Document next = applied(ReconnectWire(englishTexts(), "w1", "to", "qf2:L.in", "top"), d);
  const Wire& w = next.wires.front();
  EXPECT_EQ(w.to, "qf2:L.in");
  EXPECT_FALSE(w.waypoints);
  ASSERT_TRUE(w.sides);
  EXPECT_EQ(w.sides->to, "top");
  // Once the side is top, asking for top again is refused the same way.
  EXPECT_EQ(ReconnectWire(englishTexts(), "w1", "to", "qf2:L.in", "top").validate(next).key,
            "commands.wire.alreadyOnTerminal");
  // Moving the end without a side clears that end's side, and with it the empty record.
  const Document moved = applied(ReconnectWire(englishTexts(), "w1", "to", "qf2:L.out"), next);
  EXPECT_EQ(moved.wires.front().to, "qf2:L.out");
  EXPECT_FALSE(moved.wires.front().sides);
}

TEST(ReconnectWire, ChecksTheNewEndAgainstTheBoardWithoutThisWire) {
  // A bus pin takes one wire: the wire on it may move along to another pin, and off it and back.
  const Document d = board().rail("r1").device("qf1", breakerSpec(), 0)
                         .wire("w1", "grid:N", "nbus:N.1").wire("w2", "grid:N", "nbus:N.2").doc();
  // The wire being moved is left out of the checks, so w1 may move from pin 1 to pin 3.
  EXPECT_TRUE(ReconnectWire(englishTexts(), "w1", "to", "nbus:N.3").validate(d).ok);
  // N.2 already carries w2 from grid:N, and w1 also starts at grid:N, so the move would duplicate
  // that pair.
  EXPECT_EQ(ReconnectWire(englishTexts(), "w1", "to", "nbus:N.2").validate(d).key, "commands.wire.alreadyConnected");
  // Moving the from end onto qf1:L.in would join an L terminal to N.
  EXPECT_EQ(ReconnectWire(englishTexts(), "w1", "from", "qf1:L.in").validate(d).key, "commands.wire.incompatible");
  // The to end stays on nbus, so a from end on nbus is refused as the same device.
  EXPECT_EQ(ReconnectWire(englishTexts(), "w1", "from", "nbus:N.9").validate(d).key, "commands.wire.sameDevice");
  EXPECT_EQ(ReconnectWire(englishTexts(), "w9", "from", "grid:N").validate(d).key, "commands.notFound.wire");
}

// ---- terminal bars ----

TEST(AddBusbar, AddsABarWithThePrefixOfItsConductor) {
  const Document d = board().doc();
  // A comb item is not a terminal bar.
  EXPECT_EQ(AddBusbar(englishTexts(), builtinItem("comb.l.6")).validate(d).key, "commands.busbar.notBus");
  const auto onePin = testing::itemOf("busbar.x", "busbar", {{"conductor", "N"}, {"pins", 1}});
  // A bar with a single pin is refused.
  EXPECT_EQ(AddBusbar(englishTexts(), onePin).validate(d).key, "commands.busbar.needsPins");
  // Position 10.4, 19.6 is stored as 10, 20.
  const Document next = applied(AddBusbar(englishTexts(), builtinItem("busbar.n.6"), Point{10.4, 19.6, Json()}), d);
  const Busbar& bar = next.panel.busbars.back();
  EXPECT_EQ(bar.id, "nbus1");  // the first N bar is nbus without a number
  EXPECT_EQ(bar.pins, 6);
  ASSERT_TRUE(bar.position);
  EXPECT_EQ(bar.position->x, 10);
  EXPECT_EQ(bar.position->y, 20);
  // An L bar gets lbus1 even though this board has no L bar.
  EXPECT_EQ(AddBusbar(englishTexts(), builtinItem("busbar.l.6")).idFor(d), "lbus1");
}

TEST(RemoveBusbar, TakesItsWiresAndAWholeThreePhaseComb) {
  // comb1 to comb3 share group comb1, as the three bars of one three-phase comb.
  const Document d = board()
                         .rail("r1")
                         .device("qf1", breakerSpec(), 0)
                         .device("qf2", breakerSpec(), 1)
                         .device("qf3", breakerSpec(), 2)
                         .comb("comb1", {"qf1:L.in"}, "comb1")
                         .comb("comb2", {"qf2:L.in"}, "comb1")
                         .comb("comb3", {"qf3:L.in"}, "comb1")
                         .wire("w1", "grid:N", "nbus:N.1")
                         .doc();
  EXPECT_EQ(RemoveBusbar(englishTexts(), "bus9").validate(d).reason, "Busbar not found");
  // Removing any bar of the group removes all three, leaving the board's N and PE bars.
  EXPECT_EQ(busbarIds(applied(RemoveBusbar(englishTexts(), "comb2"), d)), (std::vector<std::string>{"nbus", "pebus"}));
  // Removing nbus takes w1, which ends on it, and the PE bar and the three combs remain.
  const Document noBar = applied(RemoveBusbar(englishTexts(), "nbus"), d);
  EXPECT_TRUE(noBar.wires.empty());
  EXPECT_EQ(busbarIds(noBar).size(), 4u);
}

TEST(MoveBusbar, MovesTerminalBarsOnly) {
  const Document d = board().rail("r1").device("qf1", breakerSpec(), 0).device("qf2", breakerSpec(), 1)
                         .comb("comb1", {"qf1:L.in", "qf2:L.in"}).doc();
  // Combs cannot be moved and are reported as not found among the bars that can.
  EXPECT_EQ(MoveBusbar(englishTexts(), "comb1", Point{}).validate(d).key, "commands.notFound.bus");
  // A non-finite coordinate is refused.
  EXPECT_EQ(MoveBusbar(englishTexts(), "nbus", Point{INFINITY, 0, Json()}).validate(d).key, "commands.busbar.badPosition");
  const Document moved = applied(MoveBusbar(englishTexts(), "nbus", Point{30, 40, Json()}), d);
  EXPECT_EQ(moved.panel.busbars.front().position->x, 30);
  // std::nullopt clears the stored position.
  EXPECT_FALSE(applied(MoveBusbar(englishTexts(), "nbus", std::nullopt), moved).panel.busbars.front().position);
}

// ---- combs ----

std::vector<std::string> combTerminals(const Document& d, const std::string& id) {
  // Returns an empty list both when the bar is missing and when it has no terminals.
  for (const auto& b : d.panel.busbars) {
    if (b.id == id) return b.terminals.value_or(std::vector<std::string>{});
  }
  return {};
}

TEST(PlaceComb, SingleLCombJoinsExactlyLTerminals) {
  const Document d = board()
                         .rail("r1")
                         .device("qf1", breakerSpec(), 0)
                         .device("qf2", breakerSpec(), 1)
                         .device("qf3", breakerSpec(16, "3P"), 2)
                         .device("qf4", breakerSpec(), 5)
                         .doc();
  // An L comb laid from module 0 of r1 picks up the L.in terminals within its reach.
  const Document next = applied(PlaceComb(englishTexts(), builtinItem("comb.l.12"), "r1", 0), d);
  const Busbar& comb = next.panel.busbars.back();
  EXPECT_EQ(comb.id, "comb1");
  EXPECT_EQ(comb.conductor, "L");
  // A single-conductor comb has no group.
  EXPECT_FALSE(comb.group);
  // The L1, L2, L3 terminals of the three-pole breaker are not L.
  EXPECT_EQ(*comb.terminals, (std::vector<std::string>{"qf1:L.in", "qf2:L.in", "qf4:L.in"}));
  // A comb ending before module 1 finds one tooth only.
  EXPECT_EQ(PlaceComb(englishTexts(), builtinItem("comb.l.12"), "r1", 0, 1.0).validate(d).key, "commands.comb.needsTwo");
  // Taken terminals are not taken again.
  EXPECT_EQ(PlaceComb(englishTexts(), builtinItem("comb.l.12"), "r1", 0).validate(next).key, "commands.comb.needsTwo");
  // A terminal bar is not a comb, and r9 is not a rail.
  EXPECT_EQ(PlaceComb(englishTexts(), builtinItem("busbar.n.6"), "r1", 0).validate(d).key, "commands.comb.notComb");
  EXPECT_EQ(PlaceComb(englishTexts(), builtinItem("comb.l.12"), "r9", 0).validate(d).key, "commands.notFound.rail");
}

TEST(PlaceComb, ThreePhaseCombGivesEachModuleItsPhase) {
  const Document d = board()
                         .rail("r1")
                         .device("qf1", breakerSpec(), 0)
                         .device("qf2", breakerSpec(), 1)
                         .device("qf3", breakerSpec(), 2)
                         .device("qf4", breakerSpec(), 3)
                         .doc();
  // Four 1P breakers sit at modules 0 to 3 under a three-phase comb.
  const Document next = applied(PlaceComb(englishTexts(), builtinItem("comb.3p.12"), "r1", 0), d);
  // The board's two bars plus three phase bars, one per conductor.
  ASSERT_EQ(next.panel.busbars.size(), 5u);
  // Phases run L1, L2, L3 by module from the comb's start, so qf4 at module 3 is back on L1.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"L1", {"qf1:L.in", "qf4:L.in"}}, {"L2", {"qf2:L.in"}}, {"L3", {"qf3:L.in"}}};
  for (std::size_t i = 0; i < 3; ++i) {
    // Index 2 + i skips nbus and pebus at the front; the phase bars are comb1, comb2 and comb3,
    // all in group comb1.
    const Busbar& c = next.panel.busbars[2 + i];
    EXPECT_EQ(c.id, "comb" + std::to_string(i + 1));
    EXPECT_EQ(c.conductor, expected[i].first);
    EXPECT_EQ(*c.terminals, expected[i].second);
    EXPECT_EQ(c.group, "comb1");
  }
  // Starting at module 1 shifts the phases: qf2 gets L1.
  const Document shifted = applied(PlaceComb(englishTexts(), builtinItem("comb.3p.12"), "r1", 1), d);
  // From module 1, qf2 is on L1, qf3 on L2 and qf4 on L3, so the L1 bar holds qf2 alone.
  EXPECT_EQ(combTerminals(shifted, "comb1"), std::vector<std::string>{"qf2:L.in"});
  EXPECT_EQ(shifted.panel.busbars[2].conductor, "L1");
}

TEST(PlaceComb, BottomFedDevicesTakeTheCombOnTheirOutputsAndASideTurnsThem) {
  Document d = board().rail("r1").device("qf1", breakerSpec(), 0).device("qf2", breakerSpec(), 1)
                   .device("qf3", breakerSpec(), 4).doc();
  // Every device is fed from the bottom, so the comb meets their outputs.
  for (auto& dev : d.panel.rails.front().devices) dev.feed = "bottom";
  const Document below = applied(PlaceComb(englishTexts(), builtinItem("comb.l.6"), "r1", 0), d);
  EXPECT_EQ(combTerminals(below, "comb1"), (std::vector<std::string>{"qf1:L.out", "qf2:L.out", "qf3:L.out"}));

  // With side top the devices in the comb's window turn to top feed; qf3 lies outside it.
  const Document top = applied(PlaceComb(englishTexts(), builtinItem("comb.l.6"), "r1", 0, 3.0, "top"), d);
  EXPECT_EQ(combTerminals(top, "comb1"), (std::vector<std::string>{"qf1:L.in", "qf2:L.in"}));
  const auto& devs = top.panel.rails.front().devices;
  // Turning a device to top feed removes its stored feed rather than writing top.
  EXPECT_FALSE(devs[0].feed);
  EXPECT_FALSE(devs[1].feed);
  EXPECT_EQ(devs[2].feed, "bottom");
}

TEST(SuggestComb, CoversTheRunOfTouchingDevicesFedFromOneEdge) {
  DeviceSpec threePole = breakerSpec(16, "3P");
  threePole.widthModules = 3;  // one pole per module, as a three-phase comb expects
  Document d = board()
                   .rail("r1")
                   .device("qf1", breakerSpec(), 0)
                   .device("qf2", breakerSpec(), 1)
                   .device("qf3", breakerSpec(), 2)
                   .device("qf4", breakerSpec(), 4)
                   .device("qf5", threePole, 6)
                   .device("qf6", threePole, 9)
                   .doc();
  std::vector<CatalogEntry> combs;
  // comb.l.12 comes before comb.l.6 in the list, so the pick below is made by size, not by list
  // order.
  for (const char* slug : {"comb.3p.54", "comb.l.12", "comb.l.6", "comb.3p.12"}) combs.push_back(builtinItem(slug));
  // qf1, qf2 and qf3 touch at modules 0, 1 and 2, and qf4 starts at 4.
  const auto one = suggestComb(d, combs, "qf1");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->comb.slug, "comb.l.6");  // the run is three modules: the smallest comb that spans it
  EXPECT_EQ(one->railId, "r1");
  EXPECT_EQ(one->position, 0);
  EXPECT_EQ(one->untilModule, 3);  // qf4 leaves a gap
  // One tooth per device in the run.
  EXPECT_EQ(one->teeth, 3u);
  EXPECT_FALSE(suggestComb(d, combs, "qf4"));  // alone: one tooth

  // qf5 and qf6, three modules each at 6 and 9, form a run from module 6 to 12 with six poles, one
  // tooth each.
  const auto three = suggestComb(d, combs, "qf5");
  ASSERT_TRUE(three);
  EXPECT_EQ(three->comb.slug, "comb.3p.12");
  EXPECT_EQ(three->untilModule, 12);
  EXPECT_EQ(three->teeth, 6u);

  // A device fed from the other edge ends the run.
  d.panel.rails.front().devices[1].feed = "bottom";
  // qf2 now breaks the run, so qf1 is alone and gets no suggestion.
  EXPECT_FALSE(suggestComb(d, combs, "qf1"));
}

TEST(PlaceComb, WithoutAPlaceTheFirstRailAndModuleWithTwoTeethIsTaken) {
  const CommandContext ctx{englishTexts(), builtinCatalogLookup()};
  const Document d = board().rail("r1").device("qf1", breakerSpec(), 0)
                         .rail("r2").device("qf2", breakerSpec(), 5).device("qf3", breakerSpec(), 6).doc();
  // buildCommand is given a slug and no rail or position.
  const BuiltCommand built = buildCommand("PlaceComb", {{"slug", "comb.l.6"}}, d, ctx);
  ASSERT_TRUE(built.ok());
  // r1's single breaker gives one tooth, so the comb goes to r2, where qf2 and qf3 give two.
  const Document next = applied(*built.command, d);
  EXPECT_EQ(combTerminals(next, "comb1"), (std::vector<std::string>{"qf2:L.in", "qf3:L.in"}));
  const Document none = board().rail("r1").device("qf1", breakerSpec(), 0).doc();
  // With no place giving two teeth, the command is still built, and the refusal comes from
  // validate.
  const BuiltCommand nowhere = buildCommand("PlaceComb", {{"slug", "comb.l.6"}}, none, ctx);
  EXPECT_EQ(nowhere.command->validate(none).key, "commands.comb.needsTwo");
}

// ---- blocks ----

TEST(PlaceBlock, BuiltInIncomerIsPlacedWiredAndNamed) {
  const CommandContext ctx{englishTexts(), builtinCatalogLookup()};
  // An 18-module rail with nothing on it.
  const Document d = board().rail("r1", 18).doc();
  // Block, rail and position come as named arguments, as through the command table.
  const BuiltCommand built = buildCommand("PlaceBlock", {{"blockId", "intro-1f"}, {"railId", "r1"}, {"position", 2}}, d, ctx);
  ASSERT_TRUE(built.ok()) << built.error.reason;
  EXPECT_EQ(built.command->label(), "Place block “Single-phase incomer”");
  const Document next = applied(*built.command, d);
  const auto& devs = next.panel.rails.front().devices;
  ASSERT_EQ(devs.size(), 3u);
  // Parts are laid side by side from position 2, each one after the width of the one before.
  EXPECT_EQ(devs[0].position, 2);
  EXPECT_EQ(devs[1].position, 2 + moduleWidth(devs[0].spec));
  ASSERT_EQ(next.wires.size(), 4u);
  // The block's wires are laid with the new device ids: the first joins device 0's L.out to device
  // 1's L.in, and the last ends on device 2's N.in.
  EXPECT_EQ(next.wires[0].from, devs[0].id + ":L.out");
  EXPECT_EQ(next.wires[0].to, devs[1].id + ":L.in");
  EXPECT_EQ(next.wires[3].to, devs[2].id + ":N.in");
}

TEST(PlaceBlock, RcdGroupLaysItsCombAndEveryBuiltInBlockFitsAnEmptyRail) {
  const CommandContext ctx{englishTexts(), builtinCatalogLookup()};
  const Document d = board().rail("r1", 24).doc();
  // No position is given, so each block must find room on the empty 24-module rail by itself.
  for (const auto& block : builtinBlocks(englishTexts())) {
    const BuiltCommand built = buildCommand("PlaceBlock", {{"blockId", block.id}}, d, ctx);
    ASSERT_TRUE(built.ok()) << block.id;
    const CommandResult r = built.command->validate(d);
    EXPECT_TRUE(r.ok) << block.id << ": " << r.reason;
  }
  // rcd-group-4 also lays a comb, the first on the board, so it is comb1, with four terminals.
  const BuiltCommand group = buildCommand("PlaceBlock", {{"blockId", "rcd-group-4"}}, d, ctx);
  const Document next = applied(*group.command, d);
  const Busbar& comb = next.panel.busbars.back();
  EXPECT_EQ(comb.id, "comb1");
  ASSERT_TRUE(comb.terminals);
  EXPECT_EQ(comb.terminals->size(), 4u);
}

TEST(PlaceBlock, RefusesMissingPartsNoRoomAndAFullTerminal) {
  const Document d = board().rail("r1", 18).device("qf9", breakerSpec(), 6).doc();
  auto lookup = builtinCatalogLookup();
  Block block = *builtinBlock(englishTexts(), "intro-1f");
  // blockItems resolves the block's part slugs through the catalog lookup, and an unknown rail is
  // refused.
  EXPECT_EQ(PlaceBlock(englishTexts(), block, blockItems(block, lookup), "r9", 0).validate(d).key, "commands.notFound.rail");

  Block missing = block;
  // Part 2 names a slug the catalog lacks, so placing is refused as a missing part.
  missing.parts[2] = "rcd.gone";
  EXPECT_EQ(PlaceBlock(englishTexts(), missing, blockItems(missing, lookup), "r1", 0).validate(d).key,
            "commands.block.missing");

  // qf9 sits at module 6, so the block cannot fit from module 2.
  const PlaceBlock noRoom(englishTexts(), block, blockItems(block, lookup), "r1", 2);
  const CommandResult r = noRoom.validate(d);
  EXPECT_EQ(r.key, "commands.block.noRoom");
  // The refusal carries the block's total width as parameter n.
  EXPECT_EQ(r.params["n"].get<double>(), noRoom.totalWidth());

  // A third wire on one device terminal: it takes two.
  Block crowded = block;
  // The extra wire ends on N.out of parts 0 and 2.
  crowded.wires.push_back({{0, "N.out"}, {2, "N.out"}, {}, {}});
  // At module 7 the block is refused for the crowded terminal, not for lack of room.
  const CommandResult full = PlaceBlock(englishTexts(), crowded, blockItems(crowded, lookup), "r1", 7).validate(d);
  EXPECT_EQ(full.key, "commands.wire.terminalFull");
}

TEST(PlaceBlock, OwnBlocksAreReadAndTheirCombTeethMustExist) {
  // An own block as stored JSON: part slugs, per-part settings where null means none, and combs
  // whose terminals are [part index, terminal] pairs.
  const Json own = {{"id", "my.t1"},
                    {"name", "Two on a comb"},
                    {"parts", {"breaker.b16.1p", "breaker.b16.1p"}},
                    {"settings", {nullptr, {{"feed", "bottom"}}}},
                    {"combs", {{{"conductor", "L"}, {"terminals", {{0, "L.in"}, {1, "L.nope"}}}}}}};
  const auto block = readBlock(own);
  // readBlock accepts L.nope, and the unknown terminal is caught only by validate.
  ASSERT_TRUE(block);
  const Document d = board().rail("r1").doc();
  const PlaceBlock place(englishTexts(), *block, blockItems(*block, builtinCatalogLookup()), "r1", 0);
  EXPECT_EQ(place.validate(d).key, "commands.notFound.terminal");
  Json fixed = own;
  // Pointing the second tooth at part 1's L.out makes the block valid.
  fixed["combs"][0]["terminals"][1] = {1, "L.out"};
  const auto good = readBlock(fixed);
  const Document next = applied(PlaceBlock(englishTexts(), *good, blockItems(*good, builtinCatalogLookup()), "r1", 0), d);
  // The bottom feed setting reaches the second device, and the first has none stored.
  EXPECT_EQ(next.panel.rails.front().devices[1].feed, "bottom");
  EXPECT_FALSE(next.panel.rails.front().devices[0].feed);

  Json badIndex = own;
  badIndex["combs"][0]["terminals"][1] = {5, "L.in"};
  // Index 5 is past the two parts, so readBlock returns nothing.
  EXPECT_FALSE(readBlock(badIndex));
  Json oneTooth = own;
  oneTooth["combs"][0]["terminals"] = {{0, "L.in"}};
  // A comb with one tooth is also rejected when the block is read.
  EXPECT_FALSE(readBlock(oneTooth));
}

}  // namespace
}  // namespace tarvel::editing
