// The Simulation's own contract: options, ticks, commands and their events, meters, rounding.
#include <gtest/gtest.h>

#include "board_builder.h"
#include "engine/engine_options.h"

#include <cmath>

namespace tarvel::engine {
namespace {

using testing::board;

// Each bad step makes create return no simulation and an error that echoes the value given, so a
// negative step prints as -1 and infinity prints as Infinity.
TEST(Simulation, RefusesAStepTooSmallToRun) {
  struct Case {
    double tickS;
    const char* error;
  };
  const Case cases[] = {
      {0.005, "tickS must be a finite number \u2265 0.01 s, got 0.005"},
      {-1, "tickS must be a finite number \u2265 0.01 s, got -1"},
      {std::numeric_limits<double>::infinity(), "tickS must be a finite number \u2265 0.01 s, got Infinity"},
  };
  for (const auto& c : cases) {
    SimulationOptions o;
    o.tickS = c.tickS;
    auto built = Simulation::create(board().grid().document(), o);
    EXPECT_FALSE(built.simulation);
    EXPECT_EQ(built.error, c.error);
  }
  // The JSON reader applies the same check, and a non-number is reported by its own text.
  auto fromJson = readSimulationOptions(Json::object({{"tickS", "fast"}}));
  EXPECT_FALSE(fromJson.ok);
  EXPECT_EQ(fromJson.error, "tickS must be a finite number \u2265 0.01 s, got fast");
  // Exactly 0.01 s is accepted, so the lower bound is inclusive.
  EXPECT_TRUE(readSimulationOptions(Json::object({{"tickS", 0.01}})).ok);
}

TEST(Simulation, AdvanceRunsTheNearestWholeNumberOfTicksAndAtLeastOne) {
  auto sim = board().grid().simulation();
  sim->advance(0.04);
  EXPECT_DOUBLE_EQ(sim->timeS(), 0.1);
  sim->advance(0);
  EXPECT_DOUBLE_EQ(sim->timeS(), 0.2);
  sim->advance(0.26);
  EXPECT_DOUBLE_EQ(sim->timeS(), 0.5);
  sim->advance(60);
  EXPECT_DOUBLE_EQ(sim->snapshot().timeS, 60.5);
}

TEST(Simulation, CommandsActAtTheNextTickAndRaiseTheirEvents) {
  auto sim = board().grid().breaker("C16").line(2.5, 20).appliance(1000).simulation();
  // The toggle is only queued, so the breaker still reads "on" until a tick runs.
  sim->dispatch({"device.toggle", "qf1", nullptr});
  EXPECT_EQ(findEntry(sim->snapshot().devices, std::string("qf1"))->state, "on");
  sim->advance(0.1);
  const auto& events = sim->snapshot().events;
  ASSERT_EQ(events.size(), 1u);
  // The event carries the time at which the tick began, 0, and not the 0.1 s reached after it.
  EXPECT_EQ(events[0], Json::parse(R"({"type":"device.changed","timeS":0,"target":"qf1","from":"on","to":"off"})"));
  EXPECT_EQ(findEntry(sim->snapshot().devices, std::string("qf1"))->state, "off");

  // Commands for things the document does not hold change nothing.
  sim->dispatch({"device.toggle", "qf9", nullptr});
  // Neither the unknown breaker nor the unknown appliance raises an event or moves anything.
  sim->dispatch({"appliance.set", "nothing", "on"});
  sim->advance(0.1);
  EXPECT_TRUE(sim->snapshot().events.empty());

  sim->dispatch({"appliance.set", "load-1", "off"});
  // Two commands in one tick raise their events in dispatch order.
  sim->dispatch({"source.voltage", "grid", 600.0});
  sim->advance(0.1);
  ASSERT_EQ(sim->snapshot().events.size(), 2u);
  EXPECT_EQ(sim->snapshot().events[0]["type"], "appliance.changed");
  EXPECT_EQ(sim->snapshot().events[0]["value"], "off");
  // The event repeats the value asked for; the grid itself stops at 500 V.
  EXPECT_EQ(sim->snapshot().events[1]["value"], 600.0);
  // The stored override is held to 500 V even though 600 V was asked for.
  EXPECT_EQ(sim->state().voltageOverrides.at("grid"), 500);
  EXPECT_FALSE(findEntry(sim->snapshot().appliances, std::string("load-1"))->on);
}

TEST(Simulation, MetersCountEnergyOverSimulatedTime) {
  auto sim = board().grid().breaker("C16").line(2.5, 20).appliance(3600).simulation();
  sim->advance(10);  // 3600 W for 10 s is 10 Wh
  const MetersSnapshot& meters = sim->snapshot().meters;
  EXPECT_NEAR(findEntry(meters.appliances, std::string("load-1"))->wh, 10, 1e-9);
  EXPECT_NEAR(findEntry(meters.sources, std::string("grid"))->wh, 10, 1e-9);
  // The peak is the highest instantaneous draw seen, which is the constant 3600 W.
  EXPECT_DOUBLE_EQ(findEntry(meters.sources, std::string("grid"))->peakW, 3600);
  // No export figure is reported while the grid only supplies power.
  EXPECT_FALSE(findEntry(meters.sources, std::string("grid"))->exportWh);

  // The toggle takes effect at the first of the next 50 ticks, so all 5 s count as unpowered for
  // the load.
  sim->dispatch({"device.toggle", "qf1", nullptr});
  sim->advance(5);
  EXPECT_NEAR(findEntry(sim->snapshot().meters.appliances, std::string("load-1"))->unpoweredS, 5, 1e-9);
}

TEST(Simulation, RunningGeneratorCountsItsFuelAtItsLoad) {
  // 15 L in the tank; 0.45 L/h idle, 1.3 L/h at its rated 2800 W.
  auto idle = board().generator("gen1", true).simulation();
  // At idle the generator burns 0.45 L/h, so 36 s uses 0.45 × 36 / 3600 = 0.0045 L.
  idle->advance(36);
  EXPECT_NEAR(findEntry(idle->snapshot().meters.sources, std::string("gen1"))->fuelUsedL.value_or(-1), 0.45 * 36 / 3600, 1e-12);
  // The tank is down by the same 0.0045 L: 14.9955 L at 0.45 L/h last 119,964 s.
  EXPECT_EQ(findEntry(idle->snapshot().sources, std::string("gen1"))->at("remainingS"), std::floor((15 - 0.45 * 36 / 3600) / 0.45 * 3600 + 0.5));

  // No tick has run, so the tank is still full at 15 L. At 1.3 L/h that gives 15 / 1.3 × 3600 ≈
  // 41538.46 s, rounded to the nearest second, 41538.
  auto full = board()
                  .generator("gen1", true)
                  .feedFrom({{"L", "gen1:L"}, {"N", "gen1:N"}, {"PE", "gen1:PE"}})
                  .breaker("C16")
                  .line(2.5, 10)
                  .appliance(2800)
                  .simulation();
  // About 11.5 hours of fuel at full load.
  EXPECT_EQ(findEntry(full->snapshot().sources, std::string("gen1"))->at("remainingS"), std::floor(15 / 1.3 * 3600 + 0.5));
  // The generator already reports "running" in the first snapshot, before any tick.
  EXPECT_EQ(findEntry(full->snapshot().sources, std::string("gen1"))->at("mode"), "running");
}

TEST(Simulation, MeterDeviceCountsThePowerThroughIt) {
  Json meter = Json::object({{"kind", "meter"}, {"ratedA", 63}});
  auto sim = board()
                 .grid()
                 .device("pu1", meter)
                 .wire("grid:L", "pu1:L.in")
                 .wire("grid:N", "pu1:N.in")
                 .feedFrom({{"L", "pu1:L.out"}, {"N", "pu1:N.out"}, {"PE", "grid:PE"}})
                 .breaker("C16")
                 .line(2.5, 10)
                 .appliance(1800)
                 .simulation();
  sim->advance(2);  // 1800 W for 2 s is 1 Wh
  const DeviceSnapshot& pu = *findEntry(sim->snapshot().devices, std::string("pu1"));
  // The meter's power reads the full load, since the only load is fed through it.
  EXPECT_DOUBLE_EQ(pu.powerW, 1800);
  ASSERT_TRUE(pu.meter);
  EXPECT_DOUBLE_EQ(pu.meter->wh, 1);
  EXPECT_DOUBLE_EQ(pu.meter->peakW, 1800);
}

TEST(Simulation, SnapshotIsValidJsonWithEverySection) {
  auto sim = board().grid().breaker("C16").line(2.5, 20).appliance(2000).simulation();
  sim->advance(0.1);
  auto parsed = parseJson(writeSnapshot(sim->snapshot()));
  ASSERT_TRUE(parsed.ok);
  const Json& s = parsed.value;
  for (const char* key : {"timeS", "terminals", "nets", "devices", "lines", "sources", "appliances", "diagnostics", "events",
                          "meters", "switches"}) {
    EXPECT_TRUE(s.contains(key)) << key;
  }
  // The terminals section maps each terminal to the id of its net, and that id is the reference of
  // the net's representative terminal.
  EXPECT_EQ(s["terminals"]["qf1:L.in"], "grid:L");
  EXPECT_EQ(s["nets"]["grid:L"]["energizedBy"], Json::array({"grid"}));
  EXPECT_EQ(s["nets"]["grid:N"]["neutralOf"], Json::array({"grid"}));
  EXPECT_EQ(s["nets"]["grid:N"]["earth"], true);
  EXPECT_EQ(s["devices"]["qf1"]["state"], "on");
  // The exact comparison holds only because the written voltage is rounded to two decimals.
  EXPECT_EQ(s["appliances"]["load-1"]["voltageV"], 227.57);
  EXPECT_EQ(s["sources"]["grid"]["available"], true);
  EXPECT_EQ(s["meters"]["appliances"]["load-1"]["peakW"], 2000);
}

TEST(Simulation, ResidualDeviceMeasuresLeakageOfLoadsThroughIt) {
  Json rcd = Json::object({{"kind", "rcd"}, {"ratedA", 40}, {"poles", "2P"}, {"residualMa", 30}});
  auto sim = board()
                 .grid()
                 .device("rcd1", rcd)
                 .wire("grid:L", "rcd1:L.in")
                 .wire("grid:N", "rcd1:N.in")
                 .feedFrom({{"L", "rcd1:L.out"}, {"N", "rcd1:N.out"}, {"PE", "grid:PE"}})
                 .breaker("C16")
                 .line(2.5, 10)
                 .appliance(500)
                 .simulation();
  // The leakage fault is put on the load, and the RCD upstream of it reports the same 12.5 mA as
  // residual current.
  sim->dispatch({"fault.leakage", "load-1", 12.5});
  sim->advance(0.1);
  EXPECT_DOUBLE_EQ(findEntry(sim->snapshot().devices, std::string("rcd1"))->residualMa.value_or(-1), 12.5);
  EXPECT_DOUBLE_EQ(findEntry(sim->snapshot().appliances, std::string("load-1"))->leakageMa.value_or(0), 12.5);
}

}  // namespace
}  // namespace tarvel::engine
