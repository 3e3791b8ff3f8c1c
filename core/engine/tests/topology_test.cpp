// Nets and contacts: which terminals collapse into one net, which contacts close in which state,
// and the network's own findings.
#include <gtest/gtest.h>

#include <cmath>

#include "board_builder.h"

namespace tarvel::engine {
namespace {

using testing::board;

// The result is a reference, so an unknown terminal gets a static "(none)" that outlives the call.
// This keeps comparisons against missing terminals readable.
const std::string& netOf(const Simulation& sim, const std::string& ref) {
  static const std::string none = "(none)";
  const std::string* net = findEntry(*sim.snapshot().terminals, ref);
  return net ? *net : none;
}

// The returned pointers point into the simulation's own diagnostics. They are valid only while
// that list is unchanged.
std::vector<const Diagnostic*> diagnostics(const Simulation& sim, const std::string& code) {
  std::vector<const Diagnostic*> out;
  for (const auto& d : sim.diagnostics()) {
    if (d.code == code) out.push_back(&d);
  }
  return out;
}

Json breakerSpec(const std::string& poles = "1P+N") {
  return Json::object({{"kind", "breaker"}, {"ratedA", 16}, {"poles", poles}, {"curve", "C"}});
}

// The two breakers are wired to each other before either is wired to the grid, yet both inputs
// still take the name grid:L. The net name follows the order in which terminals were registered,
// with the grid before the devices, and not the order of the wires.
TEST(Topology, WiredTerminalsShareTheNetOfTheEarliestRegistered) {
  auto sim = board()
                 .grid()
                 .device("qf1", breakerSpec())
                 .device("qf2", breakerSpec())
                 .wire("qf1:L.in", "qf2:L.in")
                 .wire("grid:L", "qf1:L.in")
                 .simulation();
  EXPECT_EQ(netOf(*sim, "qf1:L.in"), "grid:L");
  EXPECT_EQ(netOf(*sim, "qf2:L.in"), "grid:L");
}

// Both off and tripped leave the breaker with no contact edge, so its input and output stay in
// different nets.
TEST(Topology, OpenBreakerHasNoContacts) {
  for (const char* state : {"off", "tripped"}) {
    auto sim = board().grid().breaker("C16", "1P+N", state).simulation();
    EXPECT_EQ(sim->topology().findEdge("qf1:L"), -1) << state;
    EXPECT_NE(netOf(*sim, "qf1:L.out"), netOf(*sim, "qf1:L.in")) << state;
  }
  auto on = board().grid().breaker("C16").simulation();
  ASSERT_GE(on->topology().findEdge("qf1:L"), 0);
  // The neutral contact of a closed breaker carries no resistance.
  EXPECT_EQ(on->topology().planEdge(on->topology().findEdge("qf1:N")).resistanceOhm, 0);
}

// A wire to a missing device is reported with the wire's id and the terminal's reference. Its
// targets are the wire and the device id. The terminal is still created and joined, so it lands in
// grid:L.
TEST(Topology, WireToAMissingDeviceIsReportedAndStillJoins) {
  auto sim = board().grid().wire("grid:L", "qf9:L.in").simulation();
  auto found = diagnostics(*sim, "UNKNOWN_TERMINAL");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->params["wire"], "w1");
  EXPECT_EQ(found[0]->params["terminal"], "qf9:L.in");
  EXPECT_EQ(found[0]->targets, (std::vector<std::string>{"w1", "qf9"}));
  EXPECT_EQ(found[0]->message, "Wire w1 is connected to terminal qf9:L.in, which does not exist");
  EXPECT_EQ(netOf(*sim, "qf9:L.in"), "grid:L");
}

TEST(Topology, LineCoresCarryCopperResistanceAndOutletsHangOnTheFirstPhase) {
  auto sim = board().grid(3).breaker("C16", "3P").line(2.5, 20, 5).simulation();
  const Topology& t = sim->topology();
  const int core = t.findEdge("l1:L2");
  ASSERT_GE(core, 0);
  // A core's resistance is copper resistivity times length over section: 0.0175 × 20 / 2.5 = 0.14
  // Ω.
  EXPECT_NEAR(t.planEdge(core).resistanceOhm, 0.0175 * 20 / 2.5, 1e-12);
  // A single-phase outlet on a five-core cable takes L1.
  EXPECT_EQ(netOf(*sim, "out1:L"), netOf(*sim, "l1:L1.end"));
  EXPECT_EQ(netOf(*sim, "out1:N"), netOf(*sim, "l1:N.end"));
}

// The short merges the two far ends. The joined net is named l1:L.end because that terminal was
// registered before l1:N.end.
TEST(Topology, ShortedLineJoinsPhaseAndNeutralAtItsFarEnd) {
  auto sim = board().grid().breaker("C16").line(2.5, 20).simulation();
  EXPECT_NE(netOf(*sim, "l1:L.end"), netOf(*sim, "l1:N.end"));
  sim->dispatch({"fault.short", "l1", nullptr});
  sim->advance(0.1);
  EXPECT_EQ(netOf(*sim, "l1:N.end"), "l1:L.end");
}

TEST(Topology, LightSwitchOpensTheLightsPhase) {
  auto sim = board()
                 .grid()
                 .breaker("B10")
                 .line(1.5, 15)
                 .with([](Json& d) {
                   d["fixtures"].push_back(Json::object({{"id", "lt1"}, {"kind", "light"}, {"lineId", "l1"}}));
                   d["fixtures"].push_back(Json::object(
                       {{"id", "sw1"}, {"kind", "switch"}, {"lineId", "l1"}, {"controls", Json::array({"lt1"})}, {"state", "off"}}));
                 })
                 .simulation();
  // While the switch is off, the light's phase terminal is not joined to the line's phase end.
  EXPECT_NE(netOf(*sim, "lt1:L"), netOf(*sim, "l1:L.end"));
  EXPECT_EQ(sim->snapshot().switches, (Entries<bool>{{"sw1", false}}));
  sim->dispatch({"switch.set", "sw1", "on"});
  sim->advance(0.1);
  // Switching on joins the light's phase to the line's phase end at the next tick, and the
  // switches section turns true.
  EXPECT_EQ(netOf(*sim, "lt1:L"), netOf(*sim, "l1:L.end"));
  EXPECT_EQ(sim->snapshot().switches, (Entries<bool>{{"sw1", true}}));
}

TEST(Topology, ChangeoverWithBridgedInputPhasesIsReported) {
  Json spec = Json::object({{"kind", "changeover"}, {"ratedA", 40}, {"poles", "4P"}, {"positions", Json::array({"I", "0", "II"})},
                            {"layout", "common-top"}});
  // Wiring input I's L1 to its L2 puts two device phases in one net with no source phase there,
  // which is the backup layout that gets flagged.
  auto sim = board().grid(3).device("sw1", spec, "I").wire("sw1:I.L1", "sw1:I.L2").simulation();
  auto found = diagnostics(*sim, "PHASES_BRIDGED");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->params["phases"], Json::array({"L1", "L2"}));
  EXPECT_EQ(found[0]->params["devices"], Json::array({"sw1"}));
  // A grid's own phases in one net are a short, not a backup layout.
  auto fed = board().grid(3).device("sw1", spec, "I").wire("grid:L1", "sw1:I.L1").wire("grid:L2", "sw1:I.L1").simulation();
  EXPECT_TRUE(diagnostics(*fed, "PHASES_BRIDGED").empty());
}

TEST(Topology, ChangeoverConnectsTheSelectedInput) {
  Json spec = Json::object({{"kind", "changeover"}, {"ratedA", 40}, {"poles", "2P"}, {"positions", Json::array({"I", "0", "II"})},
                            {"layout", "inputs-top"}});
  // Position "0" closes no contact on either input.
  auto sim = board().grid().device("sw1", spec, "0").simulation();
  EXPECT_EQ(sim->topology().findEdge("sw1:L"), -1);
  sim->dispatch({"device.set", "sw1", "II"});
  sim->advance(0.1);
  const int e = sim->topology().findEdge("sw1:L");
  ASSERT_GE(e, 0);
  // After the move to II, the phase edge starts at input II's net.
  EXPECT_EQ(sim->topology().netId(sim->topology().edges[e].a), "sw1:II.L");
  // A toggle leaves a changeover where it is.
  sim->dispatch({"device.toggle", "sw1", nullptr});
  sim->advance(0.1);
  EXPECT_EQ(findEntry(sim->snapshot().devices, std::string("sw1"))->state, "II");
}

// Tripping does not open the relay's main poles. It only swaps the auxiliary contacts: 97 closes
// and 95 opens, and "on" gives the reverse.
TEST(Topology, ThermalRelayPassesItsPolesEvenWhenTripped) {
  Json spec = Json::object({{"kind", "thermal_relay"}, {"ratedA", 25}, {"minA", 9}, {"maxA", 14}});
  auto sim = board().device("kk1", spec, "tripped").simulation();
  const Topology& t = sim->topology();
  EXPECT_GE(t.findEdge("kk1:L1"), 0);
  EXPECT_GE(t.findEdge("kk1:97"), 0);
  EXPECT_EQ(t.findEdge("kk1:95"), -1);
  auto on = board().device("kk1", spec, "on").simulation();
  EXPECT_GE(on->topology().findEdge("kk1:95"), 0);
  EXPECT_EQ(on->topology().findEdge("kk1:97"), -1);
}

TEST(Topology, MeterConductsInAnyState) {
  Json spec = Json::object({{"kind", "meter"}, {"ratedA", 63}});
  // A meter's contacts close even in the "off" state.
  auto sim = board().device("pu1", spec, "off").simulation();
  EXPECT_GE(sim->topology().findEdge("pu1:L"), 0);
  EXPECT_GE(sim->topology().findEdge("pu1:N"), 0);
}

// All 12 pins share the net of pin 1. A 13th pin does not exist, so its lookup gives "(none)".
TEST(Topology, TerminalBarJoinsItsPins) {
  auto sim = board().busbar("nbus", "N", 12).simulation();
  EXPECT_EQ(netOf(*sim, "nbus:N.12"), "nbus:N.1");
  EXPECT_EQ(netOf(*sim, "nbus:N.13"), "(none)");
}

// Setting a device to the state it already has triggers no rebuild. A real toggle triggers exactly
// one.
TEST(Topology, UnchangedSwitchingKeepsTheTopology) {
  auto sim = board().grid().breaker("C16").line(2.5, 20).appliance(2000).simulation();
  const auto builds = sim->topologyBuilds();
  sim->advance(1);
  sim->dispatch({"device.set", "qf1", "on"});  // already on: nothing moves
  sim->advance(0.1);
  EXPECT_EQ(sim->topologyBuilds(), builds);
  sim->dispatch({"device.toggle", "qf1", nullptr});
  sim->advance(0.1);
  EXPECT_EQ(sim->topologyBuilds(), builds + 1);
  EXPECT_EQ(sim->topology().findEdge("qf1:L"), -1);
}

}  // namespace
}  // namespace tarvel::engine

namespace tarvel::engine {
namespace {

// Each line id is returned as its own name, so the plan can be built without a simulation.
struct NoLines : LineNames {
  std::string_view nameOf(std::string_view id) const override { return id; }
};

// Stored files are checked to hold whole pin counts up to 64; the engine still bounds what it is given.
TEST(NetworkPlan, TerminalBarPinsAreWholeAndAtMostSixtyFour) {
  // Pin counts are cut down to whole numbers and capped. 100 gives 64, 6.7 gives 6, NaN gives 0
  // and 12 stays 12. The last terminal is numbered by that count.
  struct Case {
    double pins;
    int terminals;
  };
  for (const Case& c : {Case{100, 64}, Case{6.7, 6}, Case{std::nan(""), 0}, Case{12, 12}}) {
    Document doc;
    Busbar bar;
    bar.id = "bus1";
    bar.kind = "bus";
    bar.conductor = "PE";
    bar.pins = c.pins;
    doc.panel.busbars.push_back(bar);
    const NetworkPlan plan = buildNetworkPlan(doc, NoLines{});
    EXPECT_EQ(static_cast<int>(plan.terminals.size()), c.terminals) << c.pins;
    if (c.terminals > 0) {
      EXPECT_EQ(plan.terminals.back().ref, "bus1:PE." + std::to_string(c.terminals));
    }
  }
}

// A comb joins its terminals like wires. A terminal on the missing qf7 is reported with the comb's
// id in place of a wire id, yet it still joins grid:L.
TEST(NetworkPlan, CombJoinsItsTerminalsAndReportsUnknownOnes) {
  auto sim = board()
                 .grid()
                 .breaker("C16", "1P")
                 .breaker("C16", "1P")
                 .with([](Json& d) {
                   d["panel"]["busbars"].push_back(Json::object(
                       {{"id", "comb1"}, {"kind", "comb"}, {"conductor", "L"},
                        {"terminals", Json::array({"qf1:L.in", "qf2:L.in", "qf7:L.in"})}}));
                 })
                 .simulation();
  EXPECT_EQ(netOf(*sim, "qf2:L.in"), "grid:L");
  EXPECT_EQ(netOf(*sim, "qf7:L.in"), "grid:L");
  auto found = diagnostics(*sim, "UNKNOWN_TERMINAL");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->params["wire"], "comb1");
}

}  // namespace
}  // namespace tarvel::engine
