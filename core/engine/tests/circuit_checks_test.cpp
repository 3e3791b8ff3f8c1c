// Design checks on circuits and heating appliances, and the static check's all-on pass, on small
// boards with the figures worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>

#include "board_builder.h"
#include "engine/static_check.h"

namespace tarvel::engine {
namespace {

using testing::board;

std::vector<const Diagnostic*> withCode(const std::vector<Diagnostic>& all, const std::string& code) {
  std::vector<const Diagnostic*> out;
  for (const Diagnostic& d : all) {
    if (d.code == code) out.push_back(&d);
  }
  return out;
}

TEST(CircuitChecks, UndersizedCableIsFoundBehindABreakerLeftOff) {
  // 1.5 mm² carries up to 10 A; a 32 A breaker ahead of it lets the cable overheat first.
  auto b = board().grid().rail(12).breaker("C32", "1P+N", "off").line(1.5, 12);
  auto sim = b.simulation();
  EXPECT_TRUE(withCode(sim->diagnostics(), "WIRE_UNDERSIZED").empty()) << "no source reaches the line while it is off";

  const StaticCheck check = staticDesignCheck(b.document());
  ASSERT_TRUE(check.ok);
  const auto found = withCode(check.diagnostics, "WIRE_UNDERSIZED");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->params, Json::parse(R"({"line":"l1","crossSectionMm2":1.5,"breaker":"qf1","ratedA":32,"maxA":10})"));
}

TEST(CircuitChecks, FindingsOfBothPassesAppearOnce) {
  auto b = board().grid().rail(12).breaker("C32").line(1.5, 12);
  const StaticCheck check = staticDesignCheck(b.document());
  EXPECT_EQ(withCode(check.diagnostics, "WIRE_UNDERSIZED").size(), 1u);
}

TEST(CircuitChecks, HeatingAppliancesAgainstTheirAdvice) {
  struct Case {
    const char* name;
    const char* heating;
    double powerW;
    const char* breaker;
    std::vector<std::string> codes;  // HEATING_* findings, with `missing` after a colon
  };
  for (const Case& c : {
           // 6000 W / 230 V = 26.1 A per phase, more than a 25 A breaker; an electric boiler needs its
           // own circuit, so a missing RCD is advice (info).
           Case{"boiler on 25 A", "electric_boiler", 6000, "B25", {"HEATING_BREAKER_SMALL", "HEATING_MISSING:rcd"}},
           Case{"boiler on 32 A", "electric_boiler", 6000, "B32", {"HEATING_MISSING:rcd"}},
           // A gas boiler from the grid wants a voltage relay and a backup supply; it needs no own circuit.
           Case{"gas boiler", "gas_boiler", 150, "C16", {"HEATING_MISSING:voltage_relay", "HEATING_MISSING:backup"}},
       }) {
    auto sim = board()
                   .grid()
                   .rail(12)
                   .breaker(c.breaker)
                   .line(4, 10)
                   .appliance(c.powerW)
                   .with([&](Json& d) { d["appliances"][0]["heating"] = c.heating; })
                   .simulation();
    std::vector<std::string> got;
    for (const Diagnostic& d : sim->diagnostics()) {
      if (d.code.rfind("HEATING_", 0) != 0) continue;
      got.push_back(d.params.contains("missing") ? d.code + ":" + d.params["missing"].get<std::string>() : d.code);
    }
    EXPECT_EQ(got, c.codes) << c.name;
  }
}

TEST(CircuitChecks, BoilerBreakerFindingCarriesTheCurrent) {
  auto sim = board()
                 .grid()
                 .rail(12)
                 .breaker("B25")
                 .line(4, 10)
                 .appliance(6000)
                 .with([](Json& d) { d["appliances"][0]["heating"] = "electric_boiler"; })
                 .simulation();
  const auto found = withCode(sim->diagnostics(), "HEATING_BREAKER_SMALL");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->params["currentA"], 26.1);
  EXPECT_EQ(found[0]->params["ratedA"], 25);
  EXPECT_EQ(found[0]->level, "warning");
}

TEST(CircuitChecks, GasBoilerBehindAContactorNeedsNoVoltageRelay) {
  Json contactor = Json::object({{"kind", "contactor"}, {"ratedA", 25}, {"poles", "2P"}, {"coilMinV", 170}});
  auto sim = board()
                 .grid()
                 .rail(12)
                 .breaker("C16")
                 .device("km1", contactor)
                 .wire("qf1:L.out", "km1:L.in")
                 .wire("qf1:N.out", "km1:N.in")
                 .wire("qf1:L.out", "km1:A1")
                 .wire("qf1:N.out", "km1:A2")
                 .feedFrom({{"L", "km1:L.out"}, {"N", "km1:N.out"}, {"PE", "grid:PE"}})
                 .line(2.5, 10)
                 .appliance(150)
                 .with([](Json& d) { d["appliances"][0]["heating"] = "gas_boiler"; })
                 .simulation();
  std::vector<std::string> missing;
  for (const Diagnostic* d : withCode(sim->diagnostics(), "HEATING_MISSING")) missing.push_back(d->params["missing"]);
  // The backup advice shows the boiler is reached through the contactor; the relay advice is gone.
  EXPECT_EQ(missing, std::vector<std::string>{"backup"});
}

TEST(CircuitChecks, ThreePhaseAppliancesAndSocketsOnOnePhase) {
  auto sim = board()
                 .grid()
                 .rail(12)
                 .breaker("C16")
                 .line(2.5, 10)
                 .appliance(3000, 1, 3)
                 .with([](Json& d) {
                   // A single-phase kettle in a three-phase socket on the same line.
                   d["fixtures"].push_back(Json{{"id", "out9"}, {"kind", "outlet"}, {"lineId", "l1"}, {"ratedA", 16}, {"phases", 3}});
                   Json kettle = d["appliances"][0];
                   kettle["id"] = "kettle-9";
                   kettle["fixtureId"] = "out9";
                   kettle.erase("phases");
                   d["appliances"].push_back(kettle);
                 })
                 .simulation();
  const auto& all = sim->diagnostics();
  ASSERT_EQ(withCode(all, "APPLIANCE_NEEDS_THREE_PHASES").size(), 1u);
  EXPECT_EQ(withCode(all, "APPLIANCE_NEEDS_THREE_PHASES")[0]->params, Json::parse(R"({"appliance":"load-1","line":"l1"})"));
  ASSERT_EQ(withCode(all, "OUTLET_NEEDS_THREE_PHASES").size(), 1u);
  ASSERT_EQ(withCode(all, "PLUG_DOES_NOT_FIT").size(), 1u);
  EXPECT_EQ(withCode(all, "PLUG_DOES_NOT_FIT")[0]->params, Json::parse(R"({"appliance":"kettle-9","fixture":"out9"})"));
}

TEST(CircuitChecks, SurgeProtectorNeedsItsEarth) {
  Json spd = Json::object({{"kind", "spd"}, {"poles", "1P+N"}, {"testClass", "T2"}, {"maxKa", 40}, {"upKv", 1.5}, {"ratedA", 32}, {"widthModules", 2}});
  auto unearthed = board().grid().rail(12).device("fv1", spd).wire("grid:L", "fv1:L").wire("grid:N", "fv1:N");
  const auto sim = unearthed.simulation();
  const auto found = withCode(sim->diagnostics(), "SPD_NO_EARTH");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->targets, std::vector<std::string>{"fv1"});

  auto earthed = board().grid().rail(12).device("fv1", spd).wire("grid:L", "fv1:L").wire("grid:N", "fv1:N").wire("grid:PE", "fv1:PE");
  EXPECT_TRUE(withCode(earthed.simulation()->diagnostics(), "SPD_NO_EARTH").empty());
  // Not connected at all: nothing to protect, nothing to report.
  EXPECT_TRUE(withCode(board().grid().rail(12).device("fv1", spd).simulation()->diagnostics(), "SPD_NO_EARTH").empty());
  // Earthed only through a cable's PE core: the surge would have to cross the cable, so it counts
  // as no earth (and a surge would find the protector unable to take it).
  auto throughCable = board().grid().rail(12).device("fv1", spd).wire("grid:L", "fv1:L").wire("grid:N", "fv1:N").with([](Json& d) {
    d["lines"].push_back(Json{{"id", "pe1"}, {"name", "Earth lead"}, {"cable", Json{{"cores", 3}, {"crossSectionMm2", 6}, {"lengthM", 5}}}});
  });
  throughCable.wire("grid:PE", "pe1:PE.start").wire("pe1:PE.end", "fv1:PE");
  EXPECT_EQ(withCode(throughCable.simulation()->diagnostics(), "SPD_NO_EARTH").size(), 1u);
}

Json powerStation(const std::string& id) {
  return Json{{"id", id},
              {"type", "power_station"},
              {"catalogRef", "eco.test"},
              {"position", Json{{"x", 0}, {"y", 0}}},
              {"spec", Json{{"capacityWh", 1024}, {"ratedOutputW", 1800}, {"surgeW", 2700}, {"acChargeMaxW", 0},
                            {"bypassMaxA", 10}, {"switchoverMs", 10}, {"inverterEfficiency", 0.87}, {"neutralBonded", true}}},
              {"state", Json{{"socPercent", 100}}}};
}

TEST(StationChecks, StationsFeedingThemselvesOrEachOtherAreASourceLoop) {
  auto loops = [](const std::vector<std::pair<std::string, std::string>>& feeds) {
    auto b = board().rail(12).with([&](Json& d) {
      d["sources"] = Json::array({powerStation("ps1"), powerStation("ps2")});
    });
    // Each pair wires the first station's output to the second one's input.
    for (const auto& [from, to] : feeds) b.wire(from + ":ac_out.L", to + ":ac_in.L").wire(from + ":ac_out.N", to + ":ac_in.N");
    std::vector<Json> found;
    const auto sim = b.simulation();
    for (const Diagnostic* d : withCode(sim->diagnostics(), "SOURCE_LOOP")) found.push_back(d->params["stations"]);
    return found;
  };
  EXPECT_EQ(loops({{"ps1", "ps2"}, {"ps2", "ps1"}}), std::vector<Json>{Json::array({"ps1", "ps2"})});
  EXPECT_EQ(loops({{"ps1", "ps1"}}), std::vector<Json>{Json::array({"ps1"})});
  EXPECT_TRUE(loops({{"ps1", "ps2"}}).empty());
}

TEST(CurrentTransformers, MeterCountsThroughItsTransformersAndWiringMistakesShow) {
  // A 2300 W load on L1 passes a current transformer (10 A in its primary); a three-phase meter on
  // transformers measures input 1 with its voltage U1.
  struct Case {
    const char* name;
    const char* u1;        // where U1 takes its voltage
    bool crosswise;        // S1 and S2 swapped at the meter
    bool secondaryWired;
    double meterW;         // sign × phase factor × 2300 W
    std::vector<std::string> codes;
  };
  for (const Case& c : {
           Case{"straight", "grid:L1", false, true, 2300, {}},
           Case{"S1 and S2 swapped", "grid:L1", true, true, -2300, {"CT_REVERSED"}},
           // U1 on L2, 120° from the current: the meter counts cos(120°) = -0.5 of it.
           Case{"voltage from another phase", "grid:L2", false, true, -1150, {"CT_PHASE_MISMATCH"}},
           Case{"secondary open", "grid:L1", false, false, 0, {"CT_OPEN_SECONDARY"}},
       }) {
    auto b = board()
                 .grid(3)
                 .rail(24)
                 .device("ct1", Json{{"kind", "current_transformer"}, {"ratedA", 100}, {"secondaryA", 5}, {"widthModules", 2}})
                 .device("pu1", Json{{"kind", "meter"}, {"phases", 3}, {"ct", true}, {"ratedA", 10}, {"widthModules", 4}})
                 .wire("grid:L1", "ct1:P1")
                 .wire(c.u1, "pu1:U1")
                 .wire("grid:N", "pu1:N");
    if (c.secondaryWired) b.wire("ct1:S1", c.crosswise ? "pu1:I1.S2" : "pu1:I1.S1").wire("ct1:S2", c.crosswise ? "pu1:I1.S1" : "pu1:I1.S2");
    b.feedFrom({{"L", "ct1:P2"}, {"N", "grid:N"}, {"PE", "grid:PE"}}).breaker("C16").line(2.5, 10).appliance(2300);
    auto sim = b.simulation();
    sim->advance(3.6);  // 36 ticks: a meter at P counts P × 0.001 Wh
    const DeviceSnapshot& meter = *findEntry(sim->snapshot().devices, std::string("pu1"));
    EXPECT_NEAR(meter.powerW, c.meterW, 0.1) << c.name;
    ASSERT_TRUE(meter.meter) << c.name;
    EXPECT_NEAR(meter.meter->wh, std::max(c.meterW, 0.0) * 0.001, 1e-3) << c.name;
    std::vector<std::string> codes;
    for (const Diagnostic& d : sim->diagnostics()) {
      if (d.code.rfind("CT_", 0) == 0) codes.push_back(d.code);
    }
    EXPECT_EQ(codes, c.codes) << c.name;
    if (!c.codes.empty() && c.codes[0] == "CT_OPEN_SECONDARY") {
      EXPECT_EQ(withCode(sim->diagnostics(), "CT_OPEN_SECONDARY")[0]->params["currentA"], 10);
    }
  }
}

TEST(StationInputs, ThreePhaseStabilizerDrawsEachPhaseShareFromItsInput) {
  // A three-phase stabilizer passing through: 2300 W on its L1 output and 1150 W on L2. Its input
  // draws the same powers on the grid's L1 and L2 (no efficiency on the three-phase path), nothing
  // on L3; the grid delivers 3450 W. With L2 sagging to 150 V the reported input voltage is that
  // phase, the one farthest from 230 V.
  Json avr{{"id", "avr1"},
           {"type", "stabilizer"},
           {"catalogRef", "avr.test"},
           {"position", Json{{"x", 0}, {"y", 0}}},
           {"spec", Json{{"ratedOutputW", 15000}, {"surgeW", 18000}, {"inputMinV", 140}, {"inputMaxV", 260},
                         {"restoreDelayS", 6}, {"efficiency", 0.97}, {"regulation", "relay"}, {"phases", 3}}}};
  testing::Board b = board().grid(3).with([&](Json& d) { d["sources"].push_back(avr); });
  for (const char* p : {"L1", "L2", "L3", "N"}) b.wire(std::string("grid:") + p, std::string("avr1:ac_in.") + p);
  b.feedFrom({{"L", "avr1:ac_out.L1"}, {"N", "avr1:ac_out.N"}, {"PE", "grid:PE"}}).rail(12).breaker("C16").line(2.5, 10).appliance(2300);
  b.feedFrom({{"L", "avr1:ac_out.L2"}, {"N", "avr1:ac_out.N"}, {"PE", "grid:PE"}}).breaker("C16").line(2.5, 10).appliance(1150);
  auto sim = b.simulation();
  ASSERT_EQ(sim->state().stations[1]->mode, "passthrough");
  const Json& grid = *findEntry(sim->snapshot().sources, std::string("grid"));
  EXPECT_NEAR(grid["outputW"].get<double>(), 3450, 0.01);
  const Json& station = *findEntry(sim->snapshot().sources, std::string("avr1"));
  EXPECT_NEAR(station["inputW"].get<double>(), 3450, 0.01);

  sim->dispatch({"source.voltage", "grid", 150.0, std::string("L2")});
  sim->advance(0.1);
  EXPECT_NEAR(findEntry(sim->snapshot().sources, std::string("avr1"))->at("inputVoltageV").get<double>(), 150, 0.5);
}

TEST(CircuitChecks, LocalisedTextJoinsListsInTheLocale) {
  Json params = Json::parse(R"({"line":"l1","lights":["hl1"],"outlets":["out1","out2","out3"]})");
  struct Names final : LineNames {
    std::string_view nameOf(std::string_view id) const override { return id == "l1" ? "Kitchen" : id; }
  } names;
  auto lookup = [](std::string_view) -> std::optional<std::string> { return std::string("{line}: {outlets}"); };
  EXPECT_EQ(diagnosticMessage("LIGHTS_WITH_SOCKETS", params, names, lookup, "en"), "Kitchen: out1, out2, and out3");
  EXPECT_EQ(diagnosticMessage("LIGHTS_WITH_SOCKETS", params, names, lookup, "uk"), "Kitchen: out1, out2 \u0456 out3");
  EXPECT_EQ(diagnosticMessage("LIGHTS_WITH_SOCKETS", params, names, [](std::string_view) { return std::optional<std::string>(); }, "en"),
            "LIGHTS_WITH_SOCKETS");
}

}  // namespace
}  // namespace tarvel::engine
