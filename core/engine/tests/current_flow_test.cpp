// Load currents, voltage drop and neutral currents on small boards, against values worked out by
// hand from the circuit laws.
#include <gtest/gtest.h>

#include <cmath>

#include "board_builder.h"
#include "engine/phasor.h"

namespace tarvel::engine {
namespace {

using testing::board;

const DeviceSnapshot& device(const Simulation& sim, const std::string& id) { return *findEntry(sim.snapshot().devices, id); }
const LineSnapshot& line(const Simulation& sim, const std::string& id) { return *findEntry(sim.snapshot().lines, id); }
const ApplianceSnapshot& appliance(const Simulation& sim, const std::string& id) {
  return *findEntry(sim.snapshot().appliances, id);
}

double edgeCurrent(const Simulation& sim, const std::string& edgeId) {
  const int e = sim.topology().findEdge(edgeId);
  EXPECT_GE(e, 0) << edgeId;
  return e < 0 ? -1 : sim.electrical().edgeCurrent[e];
}

TEST(CurrentFlow, KettleOnALineDrawsItsCurrentAndDropsTheVoltageOverBothCores) {
  auto sim = board().grid().rail(18).breaker("C16").line(2.5, 20).appliance(2000).simulation();
  // I = P / (V·pf) = 2000 / 230 = 8.6957 A, drawn at the source's voltage.
  const double current = 2000.0 / 230.0;
  // One core: R = ρ·l/A = 0.0175 · 20 / 2.5 = 0.14 Ω; the current goes out on L and back on N.
  const double core = 0.0175 * 20 / 2.5;
  const double atLoad = 230 - current * 2 * core;  // 227.565 V

  const Electrical& e = sim->electrical();
  ASSERT_EQ(e.loads.size(), 1u);
  EXPECT_NEAR(e.loads[0].currentA, current, 1e-9);
  EXPECT_NEAR(e.loads[0].voltageV, atLoad, 1e-9);
  EXPECT_NEAR(edgeCurrent(*sim, "l1:L"), current, 1e-9);
  EXPECT_NEAR(edgeCurrent(*sim, "l1:N"), current, 1e-9);

  EXPECT_DOUBLE_EQ(appliance(*sim, "load-1").currentA, 8.70);
  EXPECT_DOUBLE_EQ(appliance(*sim, "load-1").voltageV, 227.57);
  EXPECT_DOUBLE_EQ(appliance(*sim, "load-1").powerW, 2000);
  EXPECT_TRUE(appliance(*sim, "load-1").powered);
  // The line shows (phase + neutral current) × one core's resistance.
  EXPECT_DOUBLE_EQ(line(*sim, "l1").voltageDropV, 2.43);
  EXPECT_DOUBLE_EQ(line(*sim, "l1").currentA, 8.70);
  EXPECT_DOUBLE_EQ(line(*sim, "l1").powerW, 2000);
  EXPECT_DOUBLE_EQ(device(*sim, "qf1").currentA, 8.70);
  EXPECT_DOUBLE_EQ(device(*sim, "qf1").powerW, 2000);
  EXPECT_DOUBLE_EQ(device(*sim, "qf1").voltageV, 230);
  const Json& grid = *findEntry(sim->snapshot().sources, std::string("grid"));
  EXPECT_DOUBLE_EQ(grid["currentA"].get<double>(), 8.70);
  EXPECT_DOUBLE_EQ(grid["outputW"].get<double>(), 2000);
}

TEST(CurrentFlow, LaggingLoadDrawsMoreCurrentForTheSamePower) {
  // A fridge of 150 W at power factor 0.8 during a 5× inrush: I = 150 / (230 · 0.8) · 5 = 4.076 A.
  auto sim = board().grid().breaker("C16").line(2.5, 10).appliance(150, 0.8, 1, 5, 500).simulation();
  sim->dispatch({"appliance.set", "load-1", "off"});
  sim->advance(0.1);
  sim->dispatch({"appliance.set", "load-1", "on"});
  sim->advance(0.1);
  ASSERT_EQ(sim->electrical().loads.size(), 1u);
  EXPECT_TRUE(sim->electrical().loads[0].inrush);
  EXPECT_NEAR(sim->electrical().loads[0].currentA, 150.0 / (230 * 0.8) * 5, 1e-9);
  // The window closes after 500 ms: five ticks of 0.1 s.
  sim->advance(0.5);
  EXPECT_FALSE(sim->electrical().loads[0].inrush);
  EXPECT_NEAR(sim->electrical().loads[0].currentA, 150.0 / (230 * 0.8), 1e-9);
}

// A feeder of five cores to three single-phase circuits, one per phase, with one shared neutral core.
testing::Board subBoard(double p1, double p2, double p3) {
  auto b = board().grid(3).rail(24).breaker("C32", "3P").line(10, 30, 5);
  b.busbar("nbus", "N", 6).wire("l1:N.end", "nbus:N.1");
  const char* phases[] = {"L1", "L2", "L3"};
  const double powers[] = {p1, p2, p3};
  for (int k = 0; k < 3; ++k) {
    b.feedFrom({{"L", std::string("l1:") + phases[k] + ".end"}, {"N", "nbus:N." + std::to_string(k + 2)}});
    b.breaker("B16").line(2.5, 10).appliance(powers[k]);
  }
  return b;
}

TEST(CurrentFlow, UnbalancedPhasesLeaveTheResidualInTheSharedNeutral) {
  auto sim = subBoard(2000, 1000, 500).simulation();
  const double a = 2000.0 / 230, b = 1000.0 / 230, c = 500.0 / 230;
  // Phase currents 120° apart add in the neutral to √(a² + b² + c² − ab − bc − ca).
  const double residual = std::sqrt(a * a + b * b + c * c - a * b - b * c - c * a);
  EXPECT_NEAR(edgeCurrent(*sim, "l1:L1"), a, 1e-9);
  EXPECT_NEAR(edgeCurrent(*sim, "l1:L2"), b, 1e-9);
  EXPECT_NEAR(edgeCurrent(*sim, "l1:L3"), c, 1e-9);
  EXPECT_NEAR(edgeCurrent(*sim, "l1:N"), residual, 1e-9);
  // Each branch circuit carries its own load out and back.
  EXPECT_NEAR(edgeCurrent(*sim, "l3:N"), b, 1e-9);
  EXPECT_NEAR(residual, residualOf(a, b, c), 1e-12);
}

TEST(CurrentFlow, BalancedPhasesCancelInTheSharedNeutral) {
  auto sim = subBoard(1000, 1000, 1000).simulation();
  EXPECT_NEAR(edgeCurrent(*sim, "l1:N"), 0, 1e-9);
  EXPECT_NEAR(edgeCurrent(*sim, "l1:L2"), 1000.0 / 230, 1e-9);
}

TEST(CurrentFlow, AnotherLoadOnTheSameCoresLowersTheVoltage) {
  auto alone = board().grid().breaker("C16").line(1.5, 25).appliance(1000).simulation();
  auto shared = board().grid().breaker("C16").line(1.5, 25).appliance(1000).appliance(2000).simulation();
  const double core = 0.0175 * 25 / 1.5;
  EXPECT_NEAR(alone->electrical().loads[0].voltageV, 230 - 1000.0 / 230 * 2 * core, 1e-9);
  // Both loads' currents flow through both cores: the first load sees the drop of 3000 W.
  EXPECT_NEAR(shared->electrical().loads[0].voltageV, 230 - 3000.0 / 230 * 2 * core, 1e-9);
}

TEST(CurrentFlow, ThreePhaseApplianceNeedsThreePhaseCores) {
  // 9 kW over three phases: 3000 W per phase at 230 V is 13.04 A.
  auto fiveCore = board().grid(3).breaker("C16", "3P").line(2.5, 10, 5).appliance(9000, 1, 3).simulation();
  const auto& e = fiveCore->electrical();
  ASSERT_EQ(e.loads.size(), 3u);
  for (const Load& l : e.loads) EXPECT_NEAR(l.currentA, 3000.0 / 230, 1e-9);
  EXPECT_DOUBLE_EQ(appliance(*fiveCore, "load-1").currentA, 13.04);
  EXPECT_DOUBLE_EQ(appliance(*fiveCore, "load-1").powerW, 9000);
  // Balanced phases: nothing comes back on the neutral.
  EXPECT_NEAR(edgeCurrent(*fiveCore, "l1:N"), 0, 1e-9);

  auto threeCore = board().grid(3).breaker("C16", "3P").line(2.5, 10, 3).appliance(9000, 1, 3).simulation();
  EXPECT_TRUE(threeCore->electrical().loads.empty());
  EXPECT_FALSE(appliance(*threeCore, "load-1").powered);
}

TEST(CurrentFlow, OpenBreakerLeavesItsCircuitDead) {
  auto sim = board().grid().breaker("C16", "1P+N", "off").line(2.5, 20).appliance(2000).simulation();
  EXPECT_TRUE(sim->electrical().loads.empty());
  EXPECT_FALSE(appliance(*sim, "load-1").powered);
  EXPECT_DOUBLE_EQ(line(*sim, "l1").currentA, 0);
  sim->dispatch({"device.toggle", "qf1", nullptr});
  sim->advance(0.1);
  EXPECT_TRUE(appliance(*sim, "load-1").powered);
  EXPECT_DOUBLE_EQ(appliance(*sim, "load-1").currentA, 8.70);
}

}  // namespace
}  // namespace tarvel::engine
