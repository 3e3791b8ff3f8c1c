// Energy-lab runs: skipping steady stretches gives the answer ticking through them gives, the
// outage schedule lands where the clock says, and the summary's cost follows the prices.
#include <gtest/gtest.h>

#include <cmath>

#include "../../engine/tests/board_builder.h"
#include "engine/simulation.h"
#include "lab/lab_config.h"
#include "lab/lab_run.h"

namespace tarvel::lab {
namespace {

using engine::findEntry;
using engine::testing::board;

// A grid, a breaker and two outlets: a fridge cycling 1200 s on and 2400 s off with a motor inrush,
// and a 500 W lamp marked critical.
engine::testing::Board fridgeBoard() {
  return board()
      .grid()
      .rail(12)
      .breaker("C16")
      .line(2.5, 15)
      .appliance(150, 0.8, 1, 5, 300)
      .with([](Json& d) {
        d["appliances"][0]["profile"] = Json{{"type", "cycle"}, {"onS", 1200}, {"offS", 2400}};
      })
      .breaker("B10")
      .line(1.5, 10)
      .appliance(500)
      .with([](Json& d) { d["appliances"][1]["critical"] = true; });
}

TEST(LabConfig, SampleIntervalAimsAt480Samples) {
  struct Case {
    double durationS, intervalS;
  };
  // 3600 / 480 = 7.5 rounds to 8, raised to the 10 s floor; 86400 / 480 = 180; 604800 / 480 = 1260.
  for (const Case& c : {Case{3600, 10}, Case{21600, 45}, Case{86400, 180}, Case{604800, 1260}}) {
    EXPECT_EQ(sampleIntervalS(c.durationS), c.intervalS) << c.durationS;
  }
}

TEST(LabConfig, DefaultsAndReadingRefuseWhatCannotRun) {
  auto doc = fridgeBoard().with([](Json& d) { d["appliances"][1]["state"] = "off"; }).document();
  const LabConfig def = defaultLabConfig(*doc);
  EXPECT_EQ(def.durationS, 86400);
  EXPECT_EQ(def.appliancesOn, std::vector<std::string>{"load-1"});
  ASSERT_TRUE(def.outage);
  EXPECT_EQ(def.outage->gridId, "grid");
  EXPECT_EQ(def.outage->firstAtS, 28800);  // 08:00
  EXPECT_EQ(def.outage->offS, 14400);
  EXPECT_EQ(def.outage->onS, 14400);

  struct Case {
    const char* json;
    bool ok;
  };
  for (const Case& c : {Case{R"({"durationS":604800,"appliancesOn":["a"]})", true}, Case{R"({"durationS":1000})", false},
                        Case{R"({"appliancesOn":"a"})", false}, Case{R"({"outage":{"gridId":"grid","firstAtS":-1,"offS":1,"onS":1}})", false},
                        Case{R"({"outage":{"firstAtS":0,"offS":1,"onS":1}})", false}, Case{R"([])", false}}) {
    EXPECT_EQ(readLabConfig(Json::parse(c.json)).ok, c.ok) << c.json;
  }
  // Hours off of 0 yields no outage at all.
  const auto zero = readLabConfig(Json::parse(R"({"outage":{"gridId":"grid","firstAtS":0,"offS":0,"onS":3600}})"));
  ASSERT_TRUE(zero.ok);
  EXPECT_FALSE(zero.config.outage);
}

TEST(LabRun, SkippingSteadyStretchesGivesTheTickByTickAnswer) {
  auto doc = fridgeBoard().document();
  LabConfig config = defaultLabConfig(*doc);
  config.durationS = 86400;

  const LabRunResult lab = runLab(*doc, config);
  ASSERT_TRUE(lab.ok) << lab.error;

  // The same document ticked through the whole day.
  auto full = engine::Simulation::create(lab.document).simulation;
  ASSERT_TRUE(full);
  ASSERT_FALSE(full->loadScenario(kLabScenarioId));
  full->advance(86400);
  const engine::MetersSnapshot& m = full->snapshot().meters;

  EXPECT_EQ(lab.report.run.toS, 86400);
  EXPECT_EQ(full->timeS(), 86400);
  // A tick at each of the 480 samples and through each fridge start: hundreds, not 864,000.
  EXPECT_GE(lab.report.run.ticks, 480u);
  EXPECT_LT(lab.report.run.ticks, 5000u);

  // Energies agree to within one tick of the largest load (650 W × 0.1 s ≈ 0.02 Wh) per change.
  for (const char* id : {"load-1", "load-2"}) {
    const double skipped = findEntry(lab.report.meters.appliances, std::string(id))->wh;
    const double ticked = findEntry(m.appliances, std::string(id))->wh;
    EXPECT_NEAR(skipped, ticked, 0.5) << id;
    EXPECT_NEAR(findEntry(lab.report.meters.appliances, std::string(id))->unpoweredS,
                findEntry(m.appliances, std::string(id))->unpoweredS, 0.2)
        << id;
  }
  EXPECT_NEAR(findEntry(lab.report.meters.sources, std::string("grid"))->wh, findEntry(m.sources, std::string("grid"))->wh, 1.0);
  EXPECT_EQ(findEntry(lab.report.meters.sources, std::string("grid"))->peakW, findEntry(m.sources, std::string("grid"))->peakW);

  // Count the events of the whole run the same way in both.
  std::size_t events = 0;
  for (const Json& e : full->snapshot().events) events += e["type"] == "appliance.changed" || e["type"] == "source.availability";
  std::size_t labEvents = 0;
  for (const Json& e : lab.report.run.events) labEvents += e["type"] == "appliance.changed" || e["type"] == "source.availability";
  EXPECT_EQ(labEvents, events);
}

// The grid feeding a power station (1024 Wh, charging at 300 W) that feeds a 300 W load, and a
// running generator with 4 L in its tank feeding a 500 W load on its own. At 500 W of its 2800 W
// the generator burns 0.45 + 0.85 × 500 / 2800 = 0.602 L/h: the tank is empty after about 6.6 h.
engine::testing::Board sourcesBoard() {
  Json station{{"id", "ps1"},
               {"type", "power_station"},
               {"catalogRef", "eco.test"},
               {"position", Json{{"x", 0}, {"y", 0}}},
               {"spec", Json{{"capacityWh", 1024}, {"ratedOutputW", 1800}, {"surgeW", 2700}, {"acChargeMaxW", 300},
                             {"bypassMaxA", 10}, {"switchoverMs", 10}, {"inverterEfficiency", 0.87}, {"neutralBonded", true}}},
               {"state", Json{{"socPercent", 60}}}};
  return board()
      .grid()
      .rail(24)
      .breaker("C16")
      .with([&](Json& d) { d["sources"].push_back(station); })
      .wire("qf1:L.out", "ps1:ac_in.L")
      .wire("qf1:N.out", "ps1:ac_in.N")
      .feedFrom({{"L", "ps1:ac_out.L"}, {"N", "ps1:ac_out.N"}, {"PE", "grid:PE"}})
      .breaker("C10")
      .line(1.5, 10)
      .appliance(300)
      .generator("gen1", true)
      .with([](Json& d) { d["sources"].back()["state"]["fuelL"] = 4; })
      .feedFrom({{"L", "gen1:L"}, {"N", "gen1:N"}, {"PE", "gen1:PE"}})
      .breaker("C10")
      .line(1.5, 10)
      .appliance(500);
}

TEST(LabRun, SkippingKeepsFuelChargeAndTripsOfTheTickByTickRun) {
  auto doc = sourcesBoard().document();
  LabConfig config = defaultLabConfig(*doc);  // the grid off from 08:00 for 4 h, 4 h on
  const LabRunResult lab = runLab(*doc, config);
  ASSERT_TRUE(lab.ok) << lab.error;

  auto full = engine::Simulation::create(lab.document).simulation;
  ASSERT_FALSE(full->loadScenario(kLabScenarioId));
  double minSoc = 100;
  std::vector<Json> events;
  for (int step = 0; step < 480; ++step) {  // the same day in 180 s advances, every tick computed
    full->advance(180);
    events.insert(events.end(), full->snapshot().events.begin(), full->snapshot().events.end());
    minSoc = std::min(minSoc, full->state().stations[1]->socPercent);
  }
  const engine::MetersSnapshot& m = full->snapshot().meters;
  EXPECT_LT(lab.report.run.ticks, 20000u);

  // Fuel within 0.01 L, charge within half a percent, energies within 0.1 %, the same trips.
  EXPECT_NEAR(*findEntry(lab.report.meters.sources, std::string("gen1"))->fuelUsedL, *findEntry(m.sources, std::string("gen1"))->fuelUsedL, 0.01);
  EXPECT_NEAR(*findEntry(lab.report.meters.sources, std::string("gen1"))->fuelUsedL, 4, 0.01) << "it runs dry";
  ASSERT_TRUE(lab.summary.minSoc);
  EXPECT_NEAR(*lab.summary.minSoc, minSoc, 0.5);
  EXPECT_LT(minSoc, 60) << "the station carried the load through an outage";
  for (const char* id : {"load-1", "load-2"}) {
    const double ticked = findEntry(m.appliances, std::string(id))->wh;
    EXPECT_NEAR(findEntry(lab.report.meters.appliances, std::string(id))->wh, ticked, ticked * 0.001 + 0.1) << id;
  }
  int trips = 0;
  for (const Json& e : events) trips += e["type"] == "device.tripped" || e["type"] == "source.overload";
  EXPECT_EQ(lab.summary.trips, trips);
  EXPECT_GE(trips, 1) << "running dry is a source overload";
}

// A solar hybrid on the grid: two 12.8 V 100 Ah batteries in series (2560 Wh, half charged), two
// 430 W panels on its PV input, self-consumption with 300 W of export, a 400 W load behind it; and a
// microinverter with its own panel on a grid circuit with a 100 W lamp. The sun rises at 06:00 and
// the default outage takes the grid away from 08:00 to 12:00.
engine::testing::Board solarBoard() {
  auto panel = [](const std::string& id) {
    return Json{{"id", id},
                {"type", "solar"},
                {"catalogRef", "solar.test"},
                {"spec", Json{{"peakW", 430}, {"voltageV", 32}, {"panels", 1}, {"sunriseS", 21600}, {"sunsetS", 72000}}},
                {"state", Json{{"cloudPercent", 0}}}};
  };
  auto battery = [](const std::string& id) {
    return Json{{"id", id},
                {"type", "battery"},
                {"catalogRef", "battery.test"},
                {"spec", Json{{"voltageV", 12.8}, {"capacityAh", 100}, {"maxDischargeA", 100}, {"internalResistanceOhm", 0.008}}},
                {"state", Json{{"socPercent", 50}}}};
  };
  Json inverter{{"id", "inv"},
                {"type", "inverter"},
                {"catalogRef", "inverter.test"},
                {"spec", Json{{"dcVoltageV", 24}, {"ratedOutputW", 3000}, {"surgeW", 6000}, {"acChargeMaxW", 1000},
                              {"bypassMaxA", 32}, {"switchoverMs", 10}, {"inverterEfficiency", 0.95},
                              {"neutralBonded", true}, {"pvMaxW", 2000}, {"mode", "self_consumption"},
                              {"exportLimitW", 300}}}};
  auto b = board()
               .grid()
               .rail(24)
               .breaker("C16")
               .with([&](Json& d) {
                 for (Json s : {panel("pv1"), panel("pv2"), panel("pv3"), battery("b1"), battery("b2"), inverter}) {
                   d["sources"].push_back(std::move(s));
                 }
               })
               .wire("qf1:L.out", "inv:ac_in.L")
               .wire("qf1:N.out", "inv:ac_in.N")
               .wire("b1:DC+", "inv:dc.DC+")
               .wire("b1:DC-", "b2:DC+")
               .wire("b2:DC-", "inv:dc.DC-")
               .wire("pv1:DC+", "inv:pv.DC+")
               .wire("pv2:DC+", "inv:pv.DC+")
               .wire("pv1:DC-", "inv:pv.DC-")
               .wire("pv2:DC-", "inv:pv.DC-")
               .feedFrom({{"L", "inv:ac_out.L"}, {"N", "inv:ac_out.N"}, {"PE", "grid:PE"}})
               .breaker("C10")
               .line(1.5, 10)
               .appliance(400)
               .feedFrom({{"L", "grid:L"}, {"N", "grid:N"}, {"PE", "grid:PE"}})
               .breaker("C16")
               .line(2.5, 10)
               .appliance(100);
  const std::string outlet = b.lastFixture();
  return b
      .with([&](Json& d) {
        d["sources"].push_back(Json{{"id", "mi"},
                                    {"type", "pv_inverter"},
                                    {"catalogRef", "pv_inverter.test"},
                                    {"fixtureId", outlet},
                                    {"spec", Json{{"ratedOutputW", 800}, {"efficiency", 0.96}, {"antiIslanding", true}}}});
      })
      .wire("pv3:DC+", "mi:pv.DC+")
      .wire("pv3:DC-", "mi:pv.DC-");
}

TEST(LabRun, SkippingKeepsSolarAndBatteryOfTheTickByTickRun) {
  auto doc = solarBoard().document();
  LabConfig config = defaultLabConfig(*doc);
  const LabRunResult lab = runLab(*doc, config);
  ASSERT_TRUE(lab.ok) << lab.error;

  auto full = engine::Simulation::create(lab.document).simulation;
  ASSERT_FALSE(full->loadScenario(kLabScenarioId));
  const int b1 = full->plan().sourceIndex.at("b1");
  double minSoc = 100;
  double maxSoc = 0;
  for (int step = 0; step < 480; ++step) {
    full->advance(180);
    minSoc = std::min(minSoc, full->state().batteries[b1]->socPercent);
    maxSoc = std::max(maxSoc, full->state().batteries[b1]->socPercent);
  }
  const engine::MetersSnapshot& m = full->snapshot().meters;
  // Solar changes every 5 minutes by day: a few hundred slots, still far from 864,000 ticks.
  EXPECT_LT(lab.report.run.ticks, 30000u);
  EXPECT_EQ(minSoc, 0) << "the bank carried the load until it was empty";
  EXPECT_EQ(maxSoc, 100) << "the sun filled it again";

  for (const char* id : {"pv1", "pv2", "pv3", "grid", "mi", "inv", "b1", "b2"}) {
    const double ticked = findEntry(m.sources, std::string(id))->wh;
    EXPECT_NEAR(findEntry(lab.report.meters.sources, std::string(id))->wh, ticked, ticked * 0.001 + 0.5) << id;
  }
  EXPECT_GT(findEntry(m.sources, std::string("pv3"))->wh, 0);
  const double exported = findEntry(m.sources, std::string("grid"))->exportWh.value_or(0);
  EXPECT_GT(exported, 0);
  EXPECT_NEAR(findEntry(lab.report.meters.sources, std::string("grid"))->exportWh.value_or(0), exported, exported * 0.001 + 0.5);
  EXPECT_NEAR(*findEntry(lab.report.meters.sources, std::string("inv"))->pvWh, *findEntry(m.sources, std::string("inv"))->pvWh, 1);
  ASSERT_TRUE(lab.summary.minSoc);
  EXPECT_NEAR(*lab.summary.minSoc, minSoc, 0.5);
}

TEST(LabRun, OutageScheduleSwitchesTheGridOnTheClock) {
  auto doc = fridgeBoard().document();
  LabConfig config = defaultLabConfig(*doc);
  const LabRunResult lab = runLab(*doc, config);
  ASSERT_TRUE(lab.ok) << lab.error;

  // From 08:00 four hours off, four on: off at 28800, on at 43200, off at 57600, on at 72000.
  std::vector<std::pair<double, bool>> switches;
  for (const Json& e : lab.report.run.events) {
    if (e["type"] == "source.availability") switches.emplace_back(e["timeS"].get<double>(), e["value"].get<bool>());
  }
  const std::vector<std::pair<double, bool>> expected{{28800, false}, {43200, true}, {57600, false}, {72000, true}};
  ASSERT_EQ(switches.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(switches[i].first, expected[i].first, 0.11) << i;
    EXPECT_EQ(switches[i].second, expected[i].second) << i;
  }
  // The critical lamp is without power for the two 4 h outages: 28,800 s.
  EXPECT_TRUE(lab.summary.hasCritical);
  EXPECT_NEAR(lab.summary.unpoweredS, 28800, 0.5);
  // Samples every 180 s from 0 to 86400.
  EXPECT_EQ(lab.report.run.samples.size(), 481u);
  EXPECT_EQ(lab.report.run.samples.back().timeS, 86400);
}

TEST(LabRun, UnknownScenarioIsRefused) {
  auto doc = fridgeBoard().document();
  LabConfig config = defaultLabConfig(*doc);
  config.scenarioId = "nope";
  const LabRunResult lab = runLab(*doc, config);
  EXPECT_FALSE(lab.ok);
  EXPECT_EQ(lab.error, "Scenario \"nope\" not found");
}

TEST(LabSummary, CostFollowsThePrices) {
  // A report with 3 kWh bought, 5 kWh exported and 2 L of fuel burnt, priced several ways.
  Document doc;
  for (auto [id, type] : {std::pair{"grid", "grid"}, std::pair{"pv", "solar"}, std::pair{"gen", "generator"}}) {
    Source s;
    s.id = id;
    s.type = type;
    doc.sources.push_back(s);
  }
  LabReport report;
  engine::SourceMeter grid;
  grid.wh = 3000;
  grid.exportWh = 5000;
  engine::SourceMeter gen;
  gen.fuelUsedL = 2;
  report.meters.sources = {{"grid", grid}, {"pv", engine::SourceMeter{}}, {"gen", gen}};

  struct Case {
    const char* name;
    std::optional<EnergyPrices> prices;
    std::optional<double> total;
  };
  auto prices = [](std::optional<double> grid, std::optional<double> fuel, std::optional<double> exp, bool net) {
    EnergyPrices p;
    p.gridPerKwh = grid;
    p.fuelPerL = fuel;
    p.exportPerKwh = exp;
    p.netMetering = net;
    return p;
  };
  for (const Case& c : {
           Case{"no prices", std::nullopt, std::nullopt},
           Case{"no price set", prices(std::nullopt, std::nullopt, std::nullopt, false), std::nullopt},
           Case{"grid only: 3 kWh × 4", prices(4, std::nullopt, std::nullopt, false), 12},
           // Net metering: max(0, 3 − 5) kWh bought is 0, and export earns nothing; 2 L × 50 of fuel.
           Case{"net metering", prices(4, 50, 2, true), 100},
           // Without it: 3 × 4 + 2 × 50 − 5 × 2.
           Case{"export paid", prices(4, 50, 2, false), 102},
       }) {
    doc.meta.prices = c.prices;
    const LabSummary s = summarize(report, doc);
    EXPECT_EQ(s.cost.has_value(), c.total.has_value()) << c.name;
    if (s.cost && c.total) {
      EXPECT_DOUBLE_EQ(s.cost->total, *c.total) << c.name;
    }
  }
  const LabSummary s = summarize(report, doc);
  EXPECT_DOUBLE_EQ(*s.exportKwh, 5);
  EXPECT_DOUBLE_EQ(*s.fuelL, 2);
  EXPECT_FALSE(s.minSoc);
}

TEST(LabComparison, VariantsMeetTheSameConditionsWhereTheyCan) {
  auto current = fridgeBoard().document();
  // The variant has no grid called "grid" and an extra appliance stored as on.
  auto variantDoc = fridgeBoard()
                        .with([](Json& d) {
                          d["sources"][0]["id"] = "mains";
                          for (auto& w : d["wires"]) {
                            for (const char* end : {"from", "to"}) {
                              std::string t = w[end].get<std::string>();
                              if (t.rfind("grid:", 0) == 0) w[end] = "mains:" + t.substr(5);
                            }
                          }
                        })
                        .document();
  LabConfig config = defaultLabConfig(*current);
  config.appliancesOn = {"load-2"};
  const LabConfig adapted = adaptConfig(config, *current, *variantDoc);
  EXPECT_EQ(adapted.appliancesOn, std::vector<std::string>{"load-2"});
  EXPECT_FALSE(adapted.outage);

  Document withVariant = *current;
  withVariant.variants.push_back(Variant{"v1", "Variant 1", "2026-12-15T00:00:00Z", variantDoc});
  config.durationS = 3600;
  const auto runs = runComparison(withVariant, config);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].label, "Variant 1");
  ASSERT_TRUE(runs[0].result.ok);
  ASSERT_TRUE(runs[1].result.ok) << runs[1].result.error;
  // The same lamp for the same hour in both: 500 W less the drop along its line.
  EXPECT_NEAR(runs[0].result.summary.kwh, runs[1].result.summary.kwh, 1e-6);
}

TEST(LabReport, IsOneJsonObjectWithEveryMember) {
  auto doc = fridgeBoard().document();
  LabConfig config = defaultLabConfig(*doc);
  config.durationS = 3600;
  const LabRunResult lab = runLab(*doc, config);
  ASSERT_TRUE(lab.ok);
  auto parsed = parseJson(writeLabReport(lab.report));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  for (const char* key : {"fromS", "toS", "samples", "events", "meters", "ticks", "snapshot"}) EXPECT_TRUE(parsed.value.contains(key)) << key;
  EXPECT_EQ(parsed.value["samples"].size(), 361u);  // every 10 s
  EXPECT_EQ(parsed.value["snapshot"]["timeS"], 3600);
}

}  // namespace
}  // namespace tarvel::lab
