// Breakers, residual-current devices, transfer switches and generators reacting over time, with
// every expected figure worked out by hand from the device physics in the comments.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "board_builder.h"

namespace tarvel::engine {
namespace {

using testing::board;
using testing::Board;

const std::string& stateOf(const Simulation& sim, const std::string& id) {
  return findEntry(sim.snapshot().devices, id)->state;
}

// Advances tick by tick until `untilS`, keeping every event raised on the way.
std::vector<Json> runUntil(Simulation& sim, double untilS) {
  std::vector<Json> events;
  while (sim.timeS() < untilS - 1e-9) {
    sim.advance(0.1);
    for (const Json& e : sim.snapshot().events) events.push_back(e);
  }
  return events;
}

std::optional<Json> firstEvent(const std::vector<Json>& events, const std::string& type, const std::string& target) {
  for (const Json& e : events) {
    if (e["type"] == type && e["target"] == target) return e;
  }
  return std::nullopt;
}

TEST(Protection, BreakerTripsWhenItsHeatLawSaysAndNotBefore) {
  // Load currents follow from power at the grid's 230 V and power factor 1: I = P / 230.
  // A thermal release heats by (r² − 1)·dt / 180 s above 1.13 × its rating, so at a constant ratio r
  // it opens after 180 / (r² − 1) s; at or above its curve multiple × rating it opens at once.
  struct Case {
    const char* breaker;
    double currentA;
    std::optional<double> tripS;  // none: never within the run
    const char* cause;
  };
  const Case cases[] = {
      {"C16", 32, 60.0, "overload"},                                 // r = 2: 180 / 3
      {"B10", 20, 60.0, "overload"},                                 // r = 2: 180 / 3
      {"C16", 159, 180 / ((159.0 / 16) * (159.0 / 16) - 1), "overload"},  // r = 9.94: 1.84 s
      {"C16", 14.4, std::nullopt, ""},                               // 0.9 × 16, below 18.08 A
      {"B10", 11, std::nullopt, ""},                                 // below 1.13 × 10 = 11.3 A
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.breaker) + " at " + std::to_string(c.currentA) + " A");
    auto sim = board().grid().breaker(c.breaker).line(2.5, 20).appliance(c.currentA * 230).simulation();
    const double horizon = c.tripS ? *c.tripS + 1 : 600;
    if (c.tripS) {
      // Not before: one tick short of the trip time it still holds.
      runUntil(*sim, *c.tripS - 0.2);
      EXPECT_EQ(stateOf(*sim, "qf1"), "on");
    }
    const auto events = runUntil(*sim, horizon);
    const auto trip = firstEvent(events, "device.tripped", "qf1");
    if (!c.tripS) {
      EXPECT_FALSE(trip);
      EXPECT_EQ(stateOf(*sim, "qf1"), "on");
      EXPECT_EQ(findEntry(sim->snapshot().devices, std::string("qf1"))->thermal, 0);
      continue;
    }
    ASSERT_TRUE(trip);
    EXPECT_EQ((*trip)["cause"], c.cause);
    // The trip lands on the tick that completes the heat: within one 0.1 s tick of the law.
    EXPECT_NEAR((*trip)["timeS"].get<double>(), *c.tripS, 0.1 + 1e-9);
    EXPECT_NEAR((*trip)["measured"]["currentA"].get<double>(), c.currentA, 0.05);
    EXPECT_EQ((*trip)["contributors"][0]["applianceId"], "load-1");
    EXPECT_EQ(stateOf(*sim, "qf1"), "tripped");
  }
}

TEST(Protection, TenTimesTheRatingTripsAC16AtOnce) {
  // C curve: magnetic release at 10 × 16 = 160 A, i.e. 36.8 kW at 230 V.
  auto sim = board().grid().breaker("C16").line(2.5, 20).appliance(160 * 230).simulation();
  EXPECT_EQ(stateOf(*sim, "qf1"), "tripped");
}

TEST(Protection, InrushTripsAB16MagneticallyButNotAD16) {
  // A 2 kW appliance starting with 10 × inrush for 200 ms: 2000 / 230 × 10 = 86.96 A.
  // B releases from 5 × 16 = 80 A (trips); C from 160 A and D from 320 A do not. Two ticks at
  // r = 5.43 heat a C/D by only 2 × (29.5 − 1) × 0.1 / 180 = 0.03.
  struct Case {
    const char* breaker;
    bool trips;
  };
  for (const Case& c : {Case{"B16", true}, Case{"C16", false}, Case{"D16", false}}) {
    SCOPED_TRACE(c.breaker);
    Board b = board().grid().breaker(c.breaker).line(2.5, 20).appliance(2000, 1, 1, 10, 200);
    b.with([](Json& doc) { doc["appliances"][0]["state"] = "off"; });
    auto sim = b.simulation();
    runUntil(*sim, 1);
    sim->dispatch({"appliance.set", "load-1", "on"});
    const auto events = runUntil(*sim, 5);
    const auto trip = firstEvent(events, "device.tripped", "qf1");
    EXPECT_EQ(trip.has_value(), c.trips);
    if (trip) {
      EXPECT_EQ((*trip)["cause"], "short_circuit");
      EXPECT_TRUE((*trip)["contributors"][0]["inrush"].get<bool>());
    }
    EXPECT_EQ(stateOf(*sim, "qf1"), c.trips ? "tripped" : "on");
  }
}

// Grid → 30 mA RCD → C16 → line → appliance.
Board rcdBoard(double ratedResidualMa) {
  Board b = board().grid();
  b.device("rcd1", Json::object({{"kind", "rcd"}, {"ratedA", 40}, {"poles", "2P"}, {"residualMa", ratedResidualMa}}))
      .wire("grid:L", "rcd1:L.in")
      .wire("grid:N", "rcd1:N.in")
      .feedFrom({{"L", "rcd1:L.out"}, {"N", "rcd1:N.out"}, {"PE", "grid:PE"}})
      .breaker("C16")
      .line(2.5, 20)
      .appliance(1000);
  return b;
}

TEST(Protection, ResidualDeviceTripsOnItsRatedLeakageOnly) {
  // Single-phase leakage is the whole residual current; a 30 mA device trips from 30 mA on and
  // never below (14 mA is under half its rating).
  struct Case {
    double leakageMa;
    bool trips;
  };
  for (const Case& c : {Case{30, true}, Case{14, false}, Case{100, true}}) {
    SCOPED_TRACE(c.leakageMa);
    auto sim = rcdBoard(30).simulation();
    sim->dispatch({"fault.leakage", "load-1", c.leakageMa});
    const auto events = runUntil(*sim, 1);
    const auto trip = firstEvent(events, "device.tripped", "rcd1");
    EXPECT_EQ(trip.has_value(), c.trips);
    EXPECT_EQ(stateOf(*sim, "rcd1"), c.trips ? "tripped" : "on");
    EXPECT_EQ(stateOf(*sim, "qf1"), "on");
    if (trip) {
      EXPECT_EQ((*trip)["cause"], "leakage");
      EXPECT_DOUBLE_EQ((*trip)["measured"]["residualMa"].get<double>(), c.leakageMa);
      EXPECT_DOUBLE_EQ((*trip)["measured"]["currentA"].get<double>(), c.leakageMa / 1000);
      EXPECT_EQ((*trip)["measured"]["ratedResidualMa"], 30);
    }
  }
}

TEST(Protection, TestButtonTripsOnlyALiveResidualDevice) {
  auto sim = rcdBoard(30).simulation();
  sim->dispatch({"source.availability", "grid", false});
  sim->dispatch({"rcd.test", "rcd1", nullptr});
  runUntil(*sim, 1);
  EXPECT_EQ(stateOf(*sim, "rcd1"), "on");  // dead line side: the press is forgotten
  sim->dispatch({"source.availability", "grid", true});
  runUntil(*sim, 2);
  EXPECT_EQ(stateOf(*sim, "rcd1"), "on");
  sim->dispatch({"rcd.test", "rcd1", nullptr});
  const auto events = runUntil(*sim, 3);
  const auto trip = firstEvent(events, "device.tripped", "rcd1");
  ASSERT_TRUE(trip);
  EXPECT_EQ((*trip)["cause"], "test");
  // A reset leaves a tripped device off, never straight back on.
  sim->dispatch({"device.reset", "rcd1", nullptr});
  runUntil(*sim, 3.5);
  EXPECT_EQ(stateOf(*sim, "rcd1"), "off");
}

// Main grid and a reserve on an automatic changeover (3 s to transfer, 30 s to return, 180 V),
// the changeover's output feeding a breaker, a line and an appliance.
Board atsBoard(const std::string& reserve, double loadW, std::optional<std::string> startGenerator = std::nullopt) {
  Board b = board().grid(1, 230, 0.4, "grid");
  if (reserve == "grid2") b.grid(1, 230, 0.4, "grid2");
  else b.generator(reserve, false);
  Json automatic = Json::object({{"transferDelayS", 3}, {"returnDelayS", 30}, {"uMinV", 180}});
  if (startGenerator) automatic["startGenerator"] = *startGenerator;
  b.device("ats1", Json::object({{"kind", "changeover"}, {"ratedA", 63}, {"poles", "1P+N"}, {"automatic", automatic}, {"widthModules", 4}}),
           "I")
      .wire("grid:L", "ats1:I.L")
      .wire("grid:N", "ats1:I.N")
      .wire(reserve + ":L", "ats1:II.L")
      .wire(reserve + ":N", "ats1:II.N")
      .feedFrom({{"L", "ats1:out.L"}, {"N", "ats1:out.N"}, {"PE", "grid:PE"}})
      .breaker("C16")
      .line(2.5, 20)
      .appliance(loadW);
  return b;
}

TEST(TransferSwitch, MovesToTheReserveAfterItsDelayAndReturnsAfterItsOwn) {
  auto sim = atsBoard("grid2", 1000).simulation();
  runUntil(*sim, 10);
  EXPECT_EQ(stateOf(*sim, "ats1"), "I");
  sim->dispatch({"source.availability", "grid", false});
  // The main drops at 10 s; the reserve is there, so the switch moves 3 s later, at 13 s.
  runUntil(*sim, 12.9);
  EXPECT_EQ(stateOf(*sim, "ats1"), "I");
  auto events = runUntil(*sim, 13.1);
  const auto toII = firstEvent(events, "transfer.switched", "ats1");
  ASSERT_TRUE(toII);
  EXPECT_EQ(*toII, Json::parse(R"({"type":"transfer.switched","timeS":13,"target":"ats1","from":"I","to":"II",
      "reason":"main_lost","voltageI":0,"voltageII":230,"afterS":3})"));
  EXPECT_TRUE(findEntry(sim->snapshot().appliances, std::string("load-1"))->powered);

  // Back at 20 s: it returns after 30 s of main presence, at 50 s.
  runUntil(*sim, 20);
  sim->dispatch({"source.availability", "grid", true});
  runUntil(*sim, 49.9);
  EXPECT_EQ(stateOf(*sim, "ats1"), "II");
  events = runUntil(*sim, 50.1);
  const auto toI = firstEvent(events, "transfer.switched", "ats1");
  ASSERT_TRUE(toI);
  EXPECT_EQ((*toI)["timeS"], 50);
  EXPECT_EQ((*toI)["reason"], "main_restored");
  EXPECT_EQ((*toI)["afterS"], 30);
  EXPECT_EQ(stateOf(*sim, "ats1"), "I");
}

TEST(TransferSwitch, StartsItsGeneratorWhichBurnsFuelAtItsLoad) {
  // Test generator: 2800 W rated, 5 s start delay, 15 L tank, 0.45 L/h idle and 1.3 L/h at full load.
  auto sim = atsBoard("gen1", 1400, "gen1").simulation();
  sim->dispatch({"source.availability", "grid", false});
  auto events = runUntil(*sim, 0.1);
  // The start is requested at once, when the main is seen lost at 0 s.
  auto start = firstEvent(events, "generator.mode", "gen1");
  ASSERT_TRUE(start);
  EXPECT_EQ((*start)["reason"], "autostart");
  EXPECT_EQ((*start)["to"], "starting");

  // Running 5 s later; the switch then needs its 3 s transfer delay: on II at 8 s.
  runUntil(*sim, 4.9);
  EXPECT_EQ(findEntry(sim->snapshot().sources, std::string("gen1"))->value("mode", ""), "starting");
  runUntil(*sim, 5.1);
  EXPECT_EQ(findEntry(sim->snapshot().sources, std::string("gen1"))->value("mode", ""), "running");
  runUntil(*sim, 8.1);
  EXPECT_EQ(stateOf(*sim, "ats1"), "II");

  // Carrying 1400 W of 2800 W (half load) it burns 0.45 + (1.3 − 0.45) × 0.5 = 0.875 L/h.
  const double before = sim->state().generators[1]->fuelL;
  runUntil(*sim, 8.1 + 3600);
  EXPECT_NEAR(before - sim->state().generators[1]->fuelL, 0.875, 1e-6);
  // What is left lasts (15 − 0.875 − a little idle) / 0.875 h.
  const Json& gen = *findEntry(sim->snapshot().sources, std::string("gen1"));
  EXPECT_NEAR(gen["remainingS"].get<double>(), sim->state().generators[1]->fuelL / 0.875 * 3600, 0.5);

  // The main returns: the switch goes back after 30 s and the generator stops 60 s after that.
  sim->dispatch({"source.availability", "grid", true});
  const double back = sim->timeS();
  events = runUntil(*sim, back + 95);
  const auto toI = firstEvent(events, "transfer.switched", "ats1");
  ASSERT_TRUE(toI);
  EXPECT_NEAR((*toI)["timeS"].get<double>(), back + 30, 1e-6);
  std::optional<Json> stop;
  for (const Json& e : events) {
    if (e["type"] == "generator.mode" && e["to"] == "stopped") stop = e;
  }
  ASSERT_TRUE(stop);
  EXPECT_EQ((*stop)["reason"], "autostop");
  EXPECT_NEAR((*stop)["timeS"].get<double>(), back + 90, 1e-6);
}

TEST(Generator, OverloadTripsAfterFiveSecondsAndSurgeAtOnce) {
  // Rated 2800 W, surge 3200 W: 3000 W is within the surge, so it holds 5 s; 3300 W is above it.
  struct Case {
    double loadW;
    double tripS;
  };
  for (const Case& c : {Case{3000, 5}, Case{3300, 0}}) {
    SCOPED_TRACE(c.loadW);
    Board b = board().generator("gen1", true);
    b.feedFrom({{"L", "gen1:L"}, {"N", "gen1:N"}, {"PE", "gen1:PE"}}).breaker("C32").line(2.5, 10).appliance(c.loadW);
    auto sim = b.simulation();
    std::vector<Json> events = sim->snapshot().events;
    for (const Json& e : runUntil(*sim, 7)) events.push_back(e);
    const auto overload = firstEvent(events, "source.overload", "gen1");
    ASSERT_TRUE(overload);
    EXPECT_EQ((*overload)["cause"], "source_overload");
    EXPECT_NEAR((*overload)["timeS"].get<double>(), c.tripS, 0.1 + 1e-9);
    EXPECT_EQ(sim->state().generators[0]->mode, "overload");
  }
}

TEST(Generator, StartNeedsFuelAndARefillRecoversADryGenerator) {
  Board b = board().generator("gen1", false);
  b.with([](Json& doc) { doc["sources"][0]["state"]["fuelL"] = 0; });
  auto sim = b.simulation();
  sim->dispatch({"generator.start", "gen1", nullptr});
  runUntil(*sim, 1);
  EXPECT_EQ(sim->state().generators[0]->mode, "stopped");
  sim->dispatch({"fuel.refill", "gen1", 5.0});
  sim->dispatch({"generator.start", "gen1", nullptr});
  runUntil(*sim, 7);
  EXPECT_EQ(sim->state().generators[0]->mode, "running");
  EXPECT_NEAR(sim->state().generators[0]->fuelL, 5 - 0.45 * 1.9 / 3600, 1e-3);
}

TEST(Protection, ArcFaultDeviceOpensOnAnArcThatABreakerCannotSee) {
  Board guarded = board().grid();
  guarded.device("af1", Json::object({{"kind", "afdd"}, {"ratedA", 16}, {"poles", "1P+N"}, {"curve", "C"}}))
      .wire("grid:L", "af1:L.in")
      .wire("grid:N", "af1:N.in")
      .line(2.5, 20)
      .appliance(1000);
  auto sim = guarded.simulation();
  sim->dispatch({"fault.arc", "l1", nullptr});
  const auto trip = firstEvent(runUntil(*sim, 1), "device.tripped", "af1");
  ASSERT_TRUE(trip);
  EXPECT_EQ((*trip)["cause"], "arc");
  EXPECT_EQ((*trip)["measured"]["line"], "l1");

  auto plain = board().grid().breaker("C16").line(2.5, 20).appliance(1000).simulation();
  plain->dispatch({"fault.arc", "l1", nullptr});
  runUntil(*plain, 1);
  EXPECT_EQ(stateOf(*plain, "qf1"), "on");
  const auto& diagnostics = plain->diagnostics();
  EXPECT_TRUE(std::any_of(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& d) {
    return d.code == "ARC_UNPROTECTED" && d.message ==
        "Arc on circuit \u201cCircuit l1\u201d: no AFDD on the way from grid, and circuit breakers and RCDs cannot see an arc. "
        "The circuit heats up and may catch fire";
  }));
}

TEST(VoltageRelay, OpensAtOnceOnASagAndClosesAfterItsRestoreDelay) {
  // 175-250 V with a 10 s restore delay; the grid sags to 170 V at 1 s and is back at 5 s.
  Board b = board().grid();
  b.device("kv1", Json::object({{"kind", "voltage_relay"}, {"ratedA", 40}, {"uMinV", 175}, {"uMaxV", 250},
                                 {"restoreDelayS", 10}, {"widthModules", 3}}))
      .wire("grid:L", "kv1:L.in")
      .wire("grid:N", "kv1:N")
      .feedFrom({{"L", "kv1:L.out"}, {"N", "grid:N"}, {"PE", "grid:PE"}})
      .breaker("C16")
      .line(2.5, 20)
      .appliance(1000);
  auto sim = b.simulation();
  runUntil(*sim, 1);
  sim->dispatch({"source.voltage", "grid", 170.0});
  auto events = runUntil(*sim, 1.1);
  const auto opened = firstEvent(events, "relay.opened", "kv1");
  ASSERT_TRUE(opened);
  EXPECT_EQ((*opened)["cause"], "undervoltage");
  EXPECT_EQ((*opened)["measured"]["voltageV"], 170);
  EXPECT_EQ((*opened)["measured"]["threshold"], 175);
  EXPECT_FALSE(findEntry(sim->snapshot().appliances, std::string("load-1"))->powered);

  runUntil(*sim, 5);
  sim->dispatch({"source.voltage", "grid", 230.0});
  runUntil(*sim, 14.9);
  EXPECT_FALSE(findEntry(sim->snapshot().appliances, std::string("load-1"))->powered);
  events = runUntil(*sim, 15.1);
  const auto restored = firstEvent(events, "relay.restored", "kv1");
  ASSERT_TRUE(restored);
  EXPECT_EQ(*restored, Json::parse(R"({"type":"relay.restored","timeS":15,"target":"kv1","voltageV":230,"afterS":10})"));
  EXPECT_TRUE(findEntry(sim->snapshot().appliances, std::string("load-1"))->powered);
}

TEST(Surge, AnEarthedProtectorAbsorbsWhatItsCartridgeTakes) {
  // A 40 kA cartridge absorbs 20 kA and is spent by 60 kA; a reset fits a new one.
  Board b = board().grid();
  b.device("fv1", Json::object({{"kind", "spd"}, {"ratedA", 40}, {"poles", "1P+N"}, {"maxKa", 40}, {"upKv", 1.5}, {"testClass", "T2"}}))
      .wire("grid:L", "fv1:L")
      .wire("grid:N", "fv1:N")
      .wire("grid:PE", "fv1:PE");
  auto sim = b.simulation();
  sim->dispatch({"source.surge", "grid", 20.0});
  auto events = runUntil(*sim, 0.1);
  auto surge = firstEvent(events, "surge", "grid");
  ASSERT_TRUE(surge);
  EXPECT_EQ((*surge)["absorbedBy"], Json::array({"fv1"}));
  EXPECT_EQ((*surge)["spent"], Json::array());
  sim->dispatch({"source.surge", "grid", 60.0});
  events = runUntil(*sim, 0.2);
  EXPECT_EQ((*firstEvent(events, "surge", "grid"))["spent"], Json::array({"fv1"}));
  EXPECT_EQ(stateOf(*sim, "fv1"), "tripped");
  sim->dispatch({"device.reset", "fv1", nullptr});
  runUntil(*sim, 0.3);
  EXPECT_EQ(stateOf(*sim, "fv1"), "on");
}

// A station fed from the grid at its input, its output feeding a breaker, a line and an appliance.
Board stationBoard(Json station, double loadW) {
  Board b = board().grid();
  const std::string id = station["id"].get<std::string>();
  b.with([&](Json& doc) { doc["sources"].push_back(station); })
      .wire("grid:L", id + ":ac_in.L")
      .wire("grid:N", id + ":ac_in.N")
      .feedFrom({{"L", id + ":ac_out.L"}, {"N", id + ":ac_out.N"}, {"PE", id + ":ac_out.PE"}})
      .breaker("C16")
      .line(2.5, 20)
      .appliance(loadW);
  return b;
}

TEST(Stations, StabilizerProtectsAgainstALowInputAndWaitsBeforeReturning) {
  // Input range 140-260 V, 6 s restore delay: the grid at 130 V is out of range; back at 200 V it
  // passes through again 6 s later.
  Json avr = Json::object({{"id", "avr1"}, {"type", "stabilizer"}, {"catalogRef", "avr.test"}, {"position", Json::object({{"x", 0}, {"y", 0}})},
                           {"spec", Json::object({{"ratedOutputW", 5000}, {"surgeW", 6000}, {"inputMinV", 140},
                                                  {"inputMaxV", 260}, {"restoreDelayS", 6}, {"efficiency", 0.97},
                                                  {"regulation", "relay"}})}});
  auto sim = stationBoard(avr, 1000).simulation();
  EXPECT_EQ(sim->state().stations[1]->mode, "passthrough");
  // Passing through, it draws its output over its efficiency from the grid: 1000 / 0.97 W.
  EXPECT_NEAR(findEntry(sim->snapshot().sources, std::string("grid"))->at("outputW").get<double>(), 1030.93, 0.005);
  runUntil(*sim, 1);
  sim->dispatch({"source.voltage", "grid", 130.0});
  auto events = runUntil(*sim, 1.1);
  auto mode = firstEvent(events, "source.mode", "avr1");
  ASSERT_TRUE(mode);
  EXPECT_EQ((*mode)["to"], "protection");
  EXPECT_EQ((*mode)["reason"], "voltage_low");
  EXPECT_FALSE(findEntry(sim->snapshot().appliances, std::string("load-1"))->powered);

  sim->dispatch({"source.voltage", "grid", 200.0});
  runUntil(*sim, 7.0);
  EXPECT_EQ(sim->state().stations[1]->mode, "protection");
  events = runUntil(*sim, 7.2);
  mode = firstEvent(events, "source.mode", "avr1");
  ASSERT_TRUE(mode);
  EXPECT_EQ((*mode)["to"], "passthrough");
  EXPECT_EQ((*mode)["reason"], "voltage_ok");
  EXPECT_NEAR((*mode)["timeS"].get<double>(), 7.1, 1e-9);  // in range from 1.1 s, plus 6 s
  EXPECT_TRUE(findEntry(sim->snapshot().appliances, std::string("load-1"))->powered);
}

TEST(Stations, ResettingAnOverloadedStabilizerReportsItsInputVoltage) {
  // 7000 W against a 6000 W surge rating: overload at once; a reset turns it off, reporting the
  // 230 V on its input like any other change of mode.
  Json avr = Json::object({{"id", "avr1"}, {"type", "stabilizer"}, {"catalogRef", "avr.test"},
                           {"spec", Json::object({{"ratedOutputW", 5000}, {"surgeW", 6000}, {"inputMinV", 140},
                                                  {"inputMaxV", 260}, {"restoreDelayS", 6}, {"efficiency", 0.97},
                                                  {"regulation", "relay"}})}});
  auto sim = stationBoard(avr, 7000).simulation();
  ASSERT_EQ(sim->state().stations[1]->mode, "overload");
  sim->dispatch({"device.reset", "avr1", nullptr});
  const auto reset = firstEvent(runUntil(*sim, 0.1), "source.mode", "avr1");
  ASSERT_TRUE(reset);
  EXPECT_EQ((*reset)["to"], "off");
  EXPECT_EQ((*reset)["reason"], "reset");
  EXPECT_EQ((*reset)["inputVoltageV"], 230);
}

TEST(Stations, PowerStationRunsOnItsBatteryWhenTheGridGoes) {
  // 1024 Wh at 87 % inverter efficiency feeding 500 W: one hour takes 500 / 0.87 = 574.7 Wh,
  // 56.12 % of the battery; full, it would last 1024 × 0.87 / 500 h = 1.78 h.
  Json station = Json::object({{"id", "ps1"}, {"type", "power_station"}, {"catalogRef", "eco.test"}, {"position", Json::object({{"x", 0}, {"y", 0}})},
                               {"spec", Json::object({{"capacityWh", 1024}, {"ratedOutputW", 1800}, {"surgeW", 2700},
                                                      {"acChargeMaxW", 0}, {"bypassMaxA", 10}, {"switchoverMs", 10},
                                                      {"inverterEfficiency", 0.87}, {"neutralBonded", true}})},
                               {"state", Json::object({{"socPercent", 100}})}});
  auto sim = stationBoard(station, 500).simulation();
  EXPECT_EQ(sim->state().stations[1]->mode, "passthrough");
  // In bypass the grid carries the load (no charging: acChargeMaxW is 0).
  EXPECT_NEAR(findEntry(sim->snapshot().sources, std::string("grid"))->at("outputW").get<double>(), 500, 1e-9);
  sim->dispatch({"source.availability", "grid", false});
  runUntil(*sim, 0.1);
  EXPECT_EQ(sim->state().stations[1]->mode, "inverter");
  const Json& rec = *findEntry(sim->snapshot().sources, std::string("ps1"));
  EXPECT_NEAR(rec["remainingS"].get<double>(), 1024 * 0.87 / 500 * 3600, 5);
  runUntil(*sim, 3600);
  EXPECT_NEAR(sim->state().stations[1]->socPercent, 100 - 500 / 0.87 / 1024 * 100, 0.05);
  EXPECT_TRUE(findEntry(sim->snapshot().appliances, std::string("load-1"))->powered);
}

TEST(Stations, BypassOverCurrentTripsAPowerStationAtOnce) {
  // 12 A through a 10 A bypass (2760 W at 230 V): overload at once; a reset puts it on its inverter.
  Json station = Json::object({{"id", "ps1"}, {"type", "power_station"}, {"catalogRef", "eco.test"}, {"position", Json::object({{"x", 0}, {"y", 0}})},
                               {"spec", Json::object({{"capacityWh", 1024}, {"ratedOutputW", 1800}, {"surgeW", 2700},
                                                      {"acChargeMaxW", 0}, {"bypassMaxA", 10}, {"switchoverMs", 10},
                                                      {"inverterEfficiency", 0.87}, {"neutralBonded", true}})},
                               {"state", Json::object({{"socPercent", 100}})}});
  auto sim = stationBoard(station, 12 * 230).simulation();
  EXPECT_EQ(sim->state().stations[1]->mode, "overload");
  EXPECT_TRUE(std::any_of(sim->diagnostics().begin(), sim->diagnostics().end(),
                          [](const Diagnostic& d) { return d.code == "STATION_OVERLOAD"; }));
  sim->dispatch({"device.reset", "ps1", nullptr});
  auto events = runUntil(*sim, 0.1);
  const auto reset = firstEvent(events, "source.mode", "ps1");
  ASSERT_TRUE(reset);
  EXPECT_EQ((*reset)["reason"], "reset");
}

TEST(PhaseSelector, DropsASagAtOnceAndTakesTheNextPhaseAfterItsDelay) {
  // Range 180-250 V, 0.5 s to switch, 10 s after a total loss. L1 sags to 160 V at 1 s.
  Board b = board().grid(3);
  b.device("sa1", Json::object({{"kind", "phase_selector"}, {"ratedA", 40}, {"uMinV", 180}, {"uMaxV", 250},
                                 {"switchDelayS", 0.5}, {"restoreDelayS", 10}, {"widthModules", 3}}))
      .wire("grid:L1", "sa1:L1")
      .wire("grid:L2", "sa1:L2")
      .wire("grid:L3", "sa1:L3")
      .wire("grid:N", "sa1:N")
      .feedFrom({{"L", "sa1:L.out"}, {"N", "grid:N"}, {"PE", "grid:PE"}})
      .breaker("C16")
      .line(2.5, 20)
      .appliance(1000);
  auto sim = b.simulation();
  EXPECT_EQ(sim->state().relays[0]->activePhase, 0);  // the first healthy phase, at once
  runUntil(*sim, 1);
  sim->dispatch({"source.voltage", "grid", 160.0, "L1"});
  auto events = runUntil(*sim, 1.1);
  auto dropped = firstEvent(events, "phase.switched", "sa1");
  ASSERT_TRUE(dropped);
  EXPECT_EQ((*dropped)["reason"], "out_of_range");
  EXPECT_EQ((*dropped)["from"], "L1");
  EXPECT_TRUE((*dropped)["to"].is_null());
  EXPECT_FALSE(findEntry(sim->snapshot().appliances, std::string("load-1"))->powered);
  events = runUntil(*sim, 1.6);
  const auto taken = firstEvent(events, "phase.switched", "sa1");
  ASSERT_TRUE(taken);
  EXPECT_EQ((*taken)["to"], "L2");
  EXPECT_EQ((*taken)["reason"], "switched");
  EXPECT_NEAR((*taken)["timeS"].get<double>(), 1.5, 1e-9);
  EXPECT_TRUE(findEntry(sim->snapshot().appliances, std::string("load-1"))->powered);

  // Everything gone, then back: it waits the restore delay, not the switch delay.
  sim->dispatch({"source.availability", "grid", false});
  runUntil(*sim, 3);
  sim->dispatch({"source.availability", "grid", true});
  sim->dispatch({"source.voltage", "grid", 230.0, "L1"});
  events = runUntil(*sim, 13.1);
  const auto restored = firstEvent(events, "phase.switched", "sa1");
  ASSERT_TRUE(restored);
  EXPECT_EQ((*restored)["reason"], "restored");
  EXPECT_EQ((*restored)["to"], "L1");
  EXPECT_NEAR((*restored)["timeS"].get<double>(), 13.0, 1e-9);
}

}  // namespace
}  // namespace tarvel::engine
