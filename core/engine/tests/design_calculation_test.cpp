// The design calculation on small boards, every figure worked out by hand in the comments: a 230 V
// grid of 0.4 Ω, copper at 0.0175 Ω·mm²/m per core.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board_builder.h"
#include "engine/design_calculation.h"
#include "engine/simulation.h"
#include "engine/static_check.h"

namespace tarvel::engine {
namespace {

using testing::Board;
using testing::board;

DesignCalculation calculate(const Document& doc) {
  auto built = Simulation::create(withDevicesSwitchedOn(doc));
  EXPECT_TRUE(built.simulation) << built.error;
  if (!built.simulation) return {};
  return calculateDesign(*built.simulation);
}

DesignCalculation calculate(const Board& b) { return calculate(*b.document()); }

const CircuitCalculation& circuit(const DesignCalculation& calc, const std::string& line) {
  for (const CircuitCalculation& c : calc.circuits) {
    if (c.line == line) return c;
  }
  ADD_FAILURE() << "no row for " << line;
  static const CircuitCalculation none;
  return none;
}

// code:level of every finding, in order.
std::vector<std::string> findings(const DesignCalculation& calc) {
  std::vector<std::string> out;
  for (const Diagnostic& d : calc.findings) out.push_back(d.code + ":" + d.level);
  return out;
}

// A grid and one device ahead of a breaker: an RCD, or nothing.
Board oneCircuit(const std::string& breaker, double mm2, double lengthM, bool rcd = false, int cores = 3) {
  Board b = board().grid().rail(18);
  if (rcd) {
    b.device("rcd1", Json{{"kind", "rcd"}, {"poles", "2P"}, {"ratedA", 40}, {"residualMa", 30}})
        .wire("grid:L", "rcd1:L.in")
        .wire("grid:N", "rcd1:N.in")
        .feedFrom({{"L", "rcd1:L.out"}, {"N", "rcd1:N.out"}, {"PE", "grid:PE"}});
  }
  const std::string poles = cores >= 5 ? "3P" : "1P+N";
  if (cores >= 5) b = board().grid(3).rail(18);
  b.breaker(breaker, poles).line(mm2, lengthM, cores);
  return b;
}

// A main C40 feeding 10 m of 10 mm² to a sub-panel rail, whose devices take the feeder's far end.
Board subPanel() {
  return board()
      .grid()
      .rail(18)
      .breaker("C40")
      .line(10, 10)
      .rail(18)
      .feedFrom({{"L", "l1:L.end"}, {"N", "l1:N.end"}, {"PE", "l1:PE.end"}});
}

TEST(DesignCalculation, FinalCircuitsAgainstTheirRelease) {
  struct Case {
    const char* name;
    Board board;
    double dropPercent, dropV, ikMinA, releaseA;
    bool disconnects;
    std::vector<std::string> findings;
  };
  const Case cases[] = {
      // R = 0.0175·20/2.5 = 0.14 Ω per core. Drop 2·16·0.14 = 4.48 V = 1.95 % of 230 V.
      // Ik min = 0.95·230 / (0.4 + 1.2·(0.14 + 0.14)) = 218.5 / 0.736 = 296.9 A ≥ 10·16 = 160 A.
      {"C16 on 20 m of 2.5 mm²", oneCircuit("C16", 2.5, 20), 1.948, 4.48, 296.9, 160, true, {}},
      // R = 0.0175·50/1.5 = 0.5833 Ω. Drop 2·16·0.5833 = 18.67 V = 8.12 %.
      // Ik min = 218.5 / (0.4 + 1.2·1.1667) = 218.5 / 1.8 = 121.4 A < 160 A.
      {"C16 on 50 m of 1.5 mm²", oneCircuit("C16", 1.5, 50), 8.116, 18.67, 121.4, 160, false,
       {"DISCONNECTION_NOT_GUARANTEED:error", "VOLTAGE_DROP_HIGH:warning"}},
      // The same cable behind a B16 releases from 5·16 = 80 A.
      {"B16 on 50 m of 1.5 mm²", oneCircuit("B16", 1.5, 50), 8.116, 18.67, 121.4, 80, true, {"VOLTAGE_DROP_HIGH:warning"}},
      // A 30 mA RCD clears a fault to PE; the phase-to-N shortfall stays, as a warning.
      {"C16 on 50 m of 1.5 mm² behind an RCD", oneCircuit("C16", 1.5, 50, true), 8.116, 18.67, 121.4, 160, false,
       {"DISCONNECTION_NOT_GUARANTEED:warning", "VOLTAGE_DROP_HIGH:warning"}},
      // Three-phase, balanced: √3·16·0.14 = 3.88 V between phases, 16·0.14 / 230 = 0.97 %.
      {"C16 3P on 20 m of 5 × 2.5 mm²", oneCircuit("C16", 2.5, 20, false, 5), 0.974, 3.88, 296.9, 160, true, {}},
  };
  for (const Case& c : cases) {
    const DesignCalculation calc = calculate(c.board);
    const CircuitCalculation& row = circuit(calc, "l1");
    ASSERT_TRUE(row.computed) << c.name;
    EXPECT_DOUBLE_EQ(row.designA, 16) << c.name;
    EXPECT_NEAR(row.dropPercent, c.dropPercent, 0.005) << c.name;
    EXPECT_NEAR(row.dropV, c.dropV, 0.005) << c.name;
    ASSERT_TRUE(row.ikMinA) << c.name;
    EXPECT_NEAR(*row.ikMinA, c.ikMinA, 0.05) << c.name;
    EXPECT_DOUBLE_EQ(row.releaseA, c.releaseA) << c.name;
    EXPECT_EQ(row.disconnects, std::optional<bool>(c.disconnects)) << c.name;
    EXPECT_EQ(findings(calc), c.findings) << c.name;
  }
}

TEST(DesignCalculation, ShortfallNamesTheFigures) {
  const DesignCalculation calc = calculate(oneCircuit("C16", 1.5, 50));
  ASSERT_FALSE(calc.findings.empty());
  const Diagnostic& d = calc.findings[0];
  EXPECT_EQ(d.params, Json::parse(R"({"line":"l1","device":"qf1","ikMinA":121.4,"releaseA":160})"));
  EXPECT_EQ(d.targets, (std::vector<std::string>{"l1", "qf1"}));
  EXPECT_NE(d.message.find("\u201cCircuit l1\u201d"), std::string::npos) << d.message;
  EXPECT_NE(d.message.find("121.4 A"), std::string::npos) << d.message;
}

TEST(DesignCalculation, FuseClearsByItsHeatLaw) {
  // A 16 A fuse on a final circuit must clear within 0.4 s: 300 / (r⁴ − 1.25⁴) = 0.4 gives
  // r⁴ = 752.44, r = 5.2375, so 83.8 A; 121.4 A on 50 m of 1.5 mm² is enough.
  Board b = board().grid().rail(18);
  b.device("fu1", Json{{"kind", "fuse"}, {"poles", "1P"}, {"ratedA", 16}})
      .wire("grid:L", "fu1:L.in")
      .line(1.5, 50);
  const DesignCalculation calc = calculate(b);
  const CircuitCalculation& row = circuit(calc, "l1");
  EXPECT_NEAR(row.releaseA, 83.80, 0.01);
  EXPECT_DOUBLE_EQ(row.disconnectS, 0.4);
  EXPECT_EQ(row.disconnects, std::optional<bool>(true));
}

TEST(DesignCalculation, MachineSourceCutsItsOwnOutputOnAShort) {
  // A running generator of 3200 W surge has 230² / 3200 = 16.5 Ω inside: a fault draws a few
  // amperes, far below the breaker's release, but the generator stops on a short nothing clears.
  auto b = board().generator("gen1", true).feedFrom({{"L", "gen1:L"}, {"N", "gen1:N"}, {"PE", "gen1:PE"}}).rail(18);
  b.breaker("C16").line(2.5, 20);
  const DesignCalculation calc = calculate(b);
  const CircuitCalculation& row = circuit(calc, "l1");
  ASSERT_TRUE(row.ikMinA);
  EXPECT_NEAR(*row.sourceOhm, 16.53, 0.01);
  EXPECT_LT(*row.ikMinA, row.releaseA);
  EXPECT_TRUE(row.sourceCutsOff);
  EXPECT_EQ(row.disconnects, std::optional<bool>(true));
  EXPECT_EQ(findings(calc), std::vector<std::string>{});
}

TEST(DesignCalculation, SubPanelFeederAddsItsDrop) {
  // Main C40 → 10 m of 10 mm² to a sub-panel (0.0175 Ω per core) → B16 → 20 m of 2.5 mm² (0.14 Ω).
  // Feeder at its own 40 A: 2·40·0.0175 = 1.4 V = 0.609 %; circuit at 16 A: 4.48 V = 1.948 %;
  // together 2.557 % = 5.88 V.
  // Ik min = 218.5 / (0.4 + 1.2·(0.035 + 0.28)) = 218.5 / 0.778 = 280.8 A ≥ 80 A.
  // Ik max at the B16: 1.05·230 / (0.4 + 0.035) = 555.2 A, above the C40's lower threshold
  // 5·40 = 200 A: selective only up to 200 A.
  auto b = subPanel().breaker("B16").line(2.5, 20);
  const DesignCalculation calc = calculate(b);
  const CircuitCalculation& feeder = circuit(calc, "l1");
  const CircuitCalculation& row = circuit(calc, "l2");
  EXPECT_TRUE(feeder.feeder);
  EXPECT_NEAR(feeder.dropPercent, 0.6087, 0.0005);
  ASSERT_EQ(row.segments.size(), 2u);
  EXPECT_EQ(row.segments[0].line, "l1");
  EXPECT_NEAR(row.dropPercent, 2.5565, 0.0005);
  EXPECT_NEAR(row.dropV, 5.88, 0.005);
  ASSERT_TRUE(row.ikMinA && row.ikMaxA && row.selectiveUpToA);
  EXPECT_NEAR(*row.ikMinA, 280.8, 0.05);
  EXPECT_NEAR(*row.ikMaxA, 555.2, 0.05);
  EXPECT_EQ(row.upstream, "qf1");
  EXPECT_DOUBLE_EQ(*row.selectiveUpToA, 200);
  EXPECT_EQ(findings(calc), (std::vector<std::string>{"SELECTIVE_UP_TO:info"}));
  EXPECT_EQ(calc.findings[0].params, Json::parse(R"({"device":"qf2","upstream":"qf1","limitA":200,"ikMaxA":555.2})"));
}

TEST(DesignCalculation, SelectivityAndResidualDevicesInSeries) {
  struct Case {
    const char* name;
    std::string main;
    bool rcds;
    std::vector<std::string> findings;
  };
  for (const Case& c : {
           // C32 over C32: the upstream device is not rated above the one it feeds.
           Case{"C32 over C32", "C32", false, {"NOT_SELECTIVE:warning"}},
           // C63 over C32 at the main board: Ik max 1.05·230/0.4 = 603.8 A > 5·63 = 315 A.
           Case{"C63 over C32", "C63", false, {"SELECTIVE_UP_TO:info"}},
           // Two 30 mA RCDs on one way, neither delayed.
           Case{"two RCDs", "C63", true, {"SELECTIVE_UP_TO:info", "RCDS_IN_SERIES:info"}},
       }) {
    Board b = board().grid().rail(18).breaker(c.main).feedFrom({{"L", "qf1:L.out"}, {"N", "qf1:N.out"}, {"PE", "grid:PE"}});
    if (c.rcds) {
      b.device("rcd1", Json{{"kind", "rcd"}, {"poles", "2P"}, {"ratedA", 40}, {"residualMa", 100}})
          .wire("qf1:L.out", "rcd1:L.in")
          .wire("qf1:N.out", "rcd1:N.in")
          .device("rcd2", Json{{"kind", "rcd"}, {"poles", "2P"}, {"ratedA", 40}, {"residualMa", 30}})
          .wire("rcd1:L.out", "rcd2:L.in")
          .wire("rcd1:N.out", "rcd2:N.in")
          .feedFrom({{"L", "rcd2:L.out"}, {"N", "rcd2:N.out"}, {"PE", "grid:PE"}});
    }
    b.breaker("C32").line(6, 10);
    const DesignCalculation calc = calculate(b);
    EXPECT_EQ(findings(calc), c.findings) << c.name;
    const CircuitCalculation& row = circuit(calc, "l1");
    EXPECT_EQ(row.upstream, "qf1") << c.name;
    EXPECT_EQ(row.findings.front(), c.findings.front().substr(0, c.findings.front().find(':'))) << c.name;
  }
}

TEST(DesignCalculation, LightingCircuitsKeepTheirDropWithinThreePerCent) {
  // B10 on 35 m of 1.5 mm²: R = 0.4083 Ω, drop 2·10·0.4083 = 8.17 V = 3.55 %: too much for lights
  // alone (3 %), within 5 % when the circuit also has a socket.
  for (const bool withSocket : {false, true}) {
    auto b = board().grid().rail(18).breaker("B10").line(1.5, 35).with([&](Json& d) {
      d["fixtures"][0]["kind"] = "light";
      if (withSocket) d["fixtures"].push_back(Json{{"id", "out9"}, {"kind", "outlet"}, {"lineId", "l1"}});
    });
    const DesignCalculation calc = calculate(b);
    const CircuitCalculation& row = circuit(calc, "l1");
    EXPECT_NEAR(row.dropPercent, 3.551, 0.001);
    EXPECT_DOUBLE_EQ(row.dropLimitPercent, withSocket ? 5 : 3);
    EXPECT_EQ(findings(calc), withSocket ? std::vector<std::string>{} : std::vector<std::string>{"VOLTAGE_DROP_HIGH:warning"});
  }
}

TEST(DesignCalculation, ConnectedLoadCountsOnEveryCableAbove) {
  // 2000 W at 230 V and power factor 1 is 8.70 A; 1150 W at power factor 0.5 is 10 A. Both sit
  // behind the feeder, so it carries 18.70 A; the sub-panel circuits one each.
  auto b = subPanel()
               .breaker("B16")
               .line(2.5, 20)
               .appliance(2000)
               .breaker("B16")
               .line(2.5, 20)
               .appliance(1150, 0.5);
  const DesignCalculation calc = calculate(b);
  EXPECT_NEAR(circuit(calc, "l2").loadA, 8.696, 0.001);
  EXPECT_NEAR(circuit(calc, "l3").loadA, 10, 1e-9);
  EXPECT_NEAR(circuit(calc, "l1").loadA, 18.696, 0.001);
  EXPECT_EQ(circuit(calc, "l1").loads.size(), 2u);
}

TEST(DesignCalculation, BadInputIsSkippedWithAReason) {
  struct Case {
    const char* name;
    std::function<void(Document&)> edit;
    std::string gap;
    bool computed;  // the drop is still worked out
  };
  const Case cases[] = {
      {"zero-length cable", [](Document& d) { d.lines[0].cable.lengthM = 0; }, "noLength", false},
      {"zero cross-section", [](Document& d) { d.lines[0].cable.crossSectionMm2 = 0; }, "noCrossSection", false},
      {"breaker without a rating", [](Document& d) { d.panel.rails[0].devices[0].spec.ratedA.reset(); }, "noRating", false},
      {"grid without impedance", [](Document& d) { d.sources[0].impedanceOhm.reset(); }, "noImpedance", true},
      {"grid of 0 Ω", [](Document& d) { d.sources[0].impedanceOhm = 0; }, "noImpedance", true},
      {"grid at 0 V", [](Document& d) { d.sources[0].voltageV = 0; }, "noVoltage", true},
      {"no breaker on the way",
       [](Document& d) {
         for (Wire& w : d.wires) {
           if (w.from == "qf1:L.out") w.from = "grid:L";
         }
       },
       "noProtection", false},
      {"not wired to a source", [](Document& d) { d.wires.clear(); }, "noSource", false},
  };
  for (const Case& c : cases) {
    Document doc = *oneCircuit("C16", 2.5, 20).document();
    c.edit(doc);
    const DesignCalculation calc = calculate(doc);
    const CircuitCalculation& row = circuit(calc, "l1");
    ASSERT_FALSE(row.gaps.empty()) << c.name;
    EXPECT_EQ(row.gaps[0].code, c.gap) << c.name;
    EXPECT_EQ(row.computed, c.computed) << c.name;
    EXPECT_FALSE(row.ikMinA) << c.name;
    EXPECT_FALSE(row.disconnects) << c.name;
    EXPECT_TRUE(std::isfinite(row.dropPercent)) << c.name;
    EXPECT_TRUE(calc.findings.empty()) << c.name;
  }
}

TEST(DesignCalculation, FindingsJoinTheStaticCheckOnce) {
  // The breaker left off still gets its calculation: the check works on the board switched on.
  auto b = oneCircuit("C16", 1.5, 50).with([](Json& d) { d["panel"]["rails"][0]["devices"][0]["state"] = "off"; });
  const StaticCheck check = staticDesignCheck(b.document());
  ASSERT_TRUE(check.ok);
  int shortfalls = 0;
  for (const Diagnostic& d : check.diagnostics) shortfalls += d.code == "DISCONNECTION_NOT_GUARANTEED";
  EXPECT_EQ(shortfalls, 1);
}

}  // namespace
}  // namespace tarvel::engine
