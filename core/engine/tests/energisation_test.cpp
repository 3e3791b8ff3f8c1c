// Which nets the sources reach, and the shorts, backfeeds and earth potentials that follow.
#include <gtest/gtest.h>

#include <cmath>

#include "board_builder.h"

namespace tarvel::engine {
namespace {

using testing::board;

std::vector<std::string> edgeIds(const Simulation& sim, const std::vector<int>& edges) {
  std::vector<std::string> ids;
  for (int e : edges) ids.push_back(sim.topology().planEdge(e).id);
  return ids;
}

const Diagnostic* findDiagnostic(const Simulation& sim, const std::string& code) {
  for (const auto& d : sim.diagnostics()) {
    if (d.code == code) return &d;
  }
  return nullptr;
}

TEST(Energisation, BoltedShortAtTheLineEndDrawsSourceVoltageOverTheLoopImpedance) {
  // A C63 releases magnetically from 630 A, above this fault current, so the fault stays.
  auto sim = board().grid().breaker("C63").line(2.5, 20).appliance(2000).simulation();
  sim->dispatch({"fault.short", "l1", nullptr});
  sim->advance(0.1);
  const Electrical& e = sim->electrical();
  ASSERT_EQ(e.shorts.size(), 1u);
  const Short& s = e.shorts[0];
  // Loop: the grid's 0.4 Ω plus out and back along two cores of 0.14 Ω: 230 / 0.68 = 338.2 A.
  const double expected = 230 / (0.4 + 2 * 0.0175 * 20 / 2.5);
  EXPECT_NEAR(s.currentA, expected, 1e-9);
  EXPECT_FALSE(s.outOfSync);
  // From the fault back to the source on the phase side, then the return.
  EXPECT_EQ(edgeIds(*sim, s.pathFromFault), (std::vector<std::string>{"l1:L", "qf1:L", "l1:N", "qf1:N"}));
  EXPECT_EQ(sim->topology().netId(s.net), "l1:L.end");
  // The appliance behind the fault gets nothing; the fault current shows on the line and breaker.
  EXPECT_TRUE(e.loads.empty());
  const LineSnapshot& line = *findEntry(sim->snapshot().lines, std::string("l1"));
  EXPECT_TRUE(line.shorted);
  EXPECT_DOUBLE_EQ(line.currentA, std::floor(expected * 100 + 0.5) / 100);
  const Diagnostic* d = findDiagnostic(*sim, "SHORT_CIRCUIT");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->params["source"], "grid");
  EXPECT_EQ(d->message, "Short circuit from grid: 338 A and no protection opened the circuit");

  sim->dispatch({"fault.clear", "l1", nullptr});
  sim->advance(0.1);
  EXPECT_TRUE(sim->electrical().shorts.empty());
  EXPECT_EQ(findDiagnostic(*sim, "SHORT_CIRCUIT"), nullptr);
}

TEST(Energisation, FaultAtTheSourceTerminalsIsLimitedOnlyByTheSourceImpedance) {
  auto sim = board().grid(1, 230, 0.25).wire("grid:L", "grid:N").simulation();
  ASSERT_EQ(sim->electrical().shorts.size(), 1u);
  EXPECT_NEAR(sim->electrical().shorts[0].currentA, 230 / 0.25, 1e-9);
  EXPECT_TRUE(sim->electrical().shorts[0].pathFromFault.empty());

  auto stiff = board().grid(1, 230, 0).wire("grid:L", "grid:N").simulation();
  EXPECT_NEAR(stiff->electrical().shorts[0].currentA, 230 / 0.0001, 1e-6);
}

TEST(Energisation, PhaseReachingAnotherSourcesNeutralIsAShortOfThatPhase) {
  // The grid's phase wired onto a running generator's neutral: the grid has no return of its own
  // there, so the current flows into the generator's neutral and earth.
  auto sim = board().grid().generator("gen1", true, 3200, false).wire("grid:L", "gen1:N").simulation();
  const Electrical& e = sim->electrical();
  ASSERT_EQ(e.shorts.size(), 1u);
  EXPECT_EQ(sim->plan().sources[e.shorts[0].source].record->id, "grid");
  EXPECT_FALSE(e.shorts[0].outOfSync);
  EXPECT_NEAR(e.shorts[0].currentA, 230 / 0.4, 1e-9);
  const Diagnostic* d = findDiagnostic(*sim, "SHORT_CIRCUIT");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->params["source"], "grid");
}

// A generator shut down by an unprotected short no longer feeds it; one settle pass without the
// re-solve after it keeps the network as first solved in view.
SimulationOptions firstSolveOnly() {
  SimulationOptions o;
  o.maxSettleIterations = 1;
  return o;
}

TEST(Energisation, GeneratorsInParallelWithoutAChangeoverAreOutOfStep) {
  auto sim = board().generator("gen1", true).generator("gen2", true).wire("gen1:L", "gen2:L").wire("gen1:N", "gen2:N").simulation(firstSolveOnly());
  const Electrical& e = sim->electrical();
  ASSERT_EQ(e.shorts.size(), 1u);
  const Short& s = e.shorts[0];
  EXPECT_TRUE(s.outOfSync);
  EXPECT_DOUBLE_EQ(s.loopVoltageV, 460);
  // Each machine's impedance is V² / surge = 230² / 3200 Ω; the loop holds both.
  EXPECT_NEAR(s.currentA, 460 / (2 * 230.0 * 230 / 3200), 1e-9);
  EXPECT_NE(findDiagnostic(*sim, "SOURCES_OUT_OF_SYNC"), nullptr);
  // The out-of-step short already explains why both feed one net: no separate backfeed.
  EXPECT_EQ(findDiagnostic(*sim, "BACKFEED"), nullptr);
}

TEST(Energisation, GridAndGeneratorOnOneNetAreABackfeedAndOutOfStep) {
  auto sim = board().grid().generator("gen1", true).wire("grid:L", "gen1:L").simulation(firstSolveOnly());
  ASSERT_EQ(sim->electrical().shorts.size(), 1u);
  EXPECT_TRUE(sim->electrical().shorts[0].outOfSync);
  // The generator's impedance (16.5 Ω) is the higher: it is the short's source.
  EXPECT_EQ(sim->plan().sources[sim->electrical().shorts[0].source].record->id, "gen1");
  // Nothing protects that loop: the generator shuts itself down at once.
  EXPECT_EQ(sim->state().generators[1]->mode, "overload");
}

TEST(Energisation, TwoGridsOnOneNetAreABackfeed) {
  auto sim = board().grid(1, 230, 0.4, "grid").grid(1, 230, 0.4, "grid2").wire("grid:L", "grid2:L").simulation();
  EXPECT_TRUE(sim->electrical().shorts.empty());  // grids run in step
  const Diagnostic* d = findDiagnostic(*sim, "BACKFEED");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->params["net"], "grid:L");
  EXPECT_EQ(d->params["sources"], Json::array({"grid", "grid2"}));
  EXPECT_EQ(d->message, "Backfeed: the grid is fed from grid and grid2 at the same time");
}

TEST(Energisation, UnbondedGeneratorFloatsAtHalfItsVoltage) {
  auto sim = board().generator("gen1", true, 3200, false).simulation();
  const auto& nets = *sim->snapshot().nets;
  EXPECT_DOUBLE_EQ(findEntry(nets, std::string("gen1:L"))->earthV.value_or(-1), 115);
  EXPECT_DOUBLE_EQ(findEntry(nets, std::string("gen1:N"))->earthV.value_or(-1), 115);
  EXPECT_FALSE(findEntry(nets, std::string("gen1:N"))->earth);

  auto bonded = board().generator("gen1", true, 3200, true).simulation();
  const auto& b = *bonded->snapshot().nets;
  EXPECT_DOUBLE_EQ(findEntry(b, std::string("gen1:L"))->earthV.value_or(-1), 230);
  EXPECT_DOUBLE_EQ(findEntry(b, std::string("gen1:N"))->earthV.value_or(-1), 0);
  EXPECT_TRUE(findEntry(b, std::string("gen1:N"))->earth);
}

TEST(Energisation, StoppedGeneratorFeedsNothing) {
  auto sim = board().generator("gen1", false).simulation();
  EXPECT_TRUE(sim->electrical().feeds.empty());
  EXPECT_TRUE(findEntry(*sim->snapshot().nets, std::string("gen1:L"))->energizedBy.empty());
}

TEST(Energisation, GridOffAndVoltageOverride) {
  auto sim = board().grid().breaker("C16").line(2.5, 20).appliance(2000).simulation();
  sim->dispatch({"source.voltage", "grid", 200.0});
  sim->advance(0.1);
  EXPECT_NEAR(sim->electrical().loads[0].currentA, 2000.0 / 200, 1e-9);
  // Below 50 V a source still reaches its nets but supplies no load.
  sim->dispatch({"source.voltage", "grid", 40.0});
  sim->advance(0.1);
  EXPECT_TRUE(sim->electrical().loads.empty());
  EXPECT_EQ(findEntry(*sim->snapshot().nets, std::string("grid:L"))->energizedBy, std::vector<std::string>{"grid"});
  sim->dispatch({"source.availability", "grid", false});
  sim->advance(0.1);
  EXPECT_TRUE(findEntry(*sim->snapshot().nets, std::string("grid:L"))->energizedBy.empty());
}

TEST(Energisation, LineWithoutProtectionIsReported) {
  auto sim = board().grid().with([](Json&) {}).line(2.5, 20).simulation();  // fed straight from the grid
  bool found = false;
  for (const auto& d : sim->diagnostics()) {
    if (d.code == "UNPROTECTED_LINE") {
      found = true;
      EXPECT_EQ(d.message, "Circuit \u201cCircuit l1\u201d is fed from grid with no circuit breaker on the way");
    }
  }
  EXPECT_TRUE(found);
  auto guarded = board().grid().breaker("C16").line(2.5, 20).simulation();
  for (const auto& d : guarded->diagnostics()) EXPECT_NE(d.code, "UNPROTECTED_LINE");
}

}  // namespace
}  // namespace tarvel::engine
