// Batteries, banks, solar strings, grid-tie inverters and the hybrid inverter's balance in live
// mode. Every figure is worked out by hand in the comment beside it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/inverter_balance.h"
#include "engine/solar.h"
#include "board_builder.h"

namespace tarvel::engine {
namespace {

using testing::board;
using testing::Board;

Json battery(const std::string& id, double voltageV = 12.8, double capacityAh = 100, double maxDischargeA = 100,
             double internalOhm = 0.008, double socPercent = 100) {
  return Json{{"id", id},
              {"type", "battery"},
              {"catalogRef", "battery.test"},
              {"spec", Json{{"voltageV", voltageV}, {"capacityAh", capacityAh}, {"maxDischargeA", maxDischargeA},
                            {"internalResistanceOhm", internalOhm}}},
              {"state", Json{{"socPercent", socPercent}}}};
}

Json inverter(const std::string& id, double dcVoltageV, Json extra = Json::object()) {
  Json spec{{"dcVoltageV", dcVoltageV}, {"ratedOutputW", 3000},  {"surgeW", 6000},         {"acChargeMaxW", 1000},
            {"bypassMaxA", 32},         {"switchoverMs", 10},    {"inverterEfficiency", 1}, {"neutralBonded", true}};
  for (auto it = extra.begin(); it != extra.end(); ++it) spec[it.key()] = it.value();
  return Json{{"id", id}, {"type", "inverter"}, {"catalogRef", "inverter.test"}, {"spec", std::move(spec)}};
}

// A 430 W panel at 32 V, sun from 06:00 to 20:00.
Json panel(const std::string& id, double peakW = 430, double cloudPercent = 0) {
  return Json{{"id", id},
              {"type", "solar"},
              {"catalogRef", "solar.test"},
              {"spec", Json{{"peakW", peakW}, {"voltageV", 32}, {"panels", 1}, {"sunriseS", 21600}, {"sunsetS", 72000}}},
              {"state", Json{{"cloudPercent", cloudPercent}}}};
}

Json microInverter(const std::string& id, const std::string& fixture, bool antiIslanding) {
  return Json{{"id", id},
              {"type", "pv_inverter"},
              {"catalogRef", "pv_inverter.test"},
              {"fixtureId", fixture},
              {"spec", Json{{"ratedOutputW", 800}, {"efficiency", 0.96}, {"antiIslanding", antiIslanding}}}};
}

Board& addSources(Board& b, std::vector<Json> sources) {
  return b.with([&](Json& d) {
    for (auto& s : sources) d["sources"].push_back(std::move(s));
  });
}

std::vector<const Diagnostic*> withCode(const std::vector<Diagnostic>& all, const std::string& code) {
  std::vector<const Diagnostic*> out;
  for (const auto& d : all) {
    if (d.code == code) out.push_back(&d);
  }
  return out;
}

const Json& source(const Simulation& sim, const std::string& id) {
  for (const auto& [sid, rec] : sim.snapshot().sources) {
    if (sid == id) return rec;
  }
  static const Json none;
  ADD_FAILURE() << "no source " << id;
  return none;
}

std::vector<Json> eventsOf(const Simulation& sim, const std::string& type) {
  std::vector<Json> out;
  for (const Json& e : sim.snapshot().events) {
    if (e["type"] == type) out.push_back(e);
  }
  return out;
}

// Wires a chain of batteries in series between an inverter's dc.DC+ and dc.DC-: the first
// battery's positive to the inverter, each negative to the next positive, the last negative back.
void series(Board& b, const std::string& inverterId, const std::vector<std::string>& batteries) {
  b.wire(batteries.front() + ":DC+", inverterId + ":dc.DC+");
  for (std::size_t i = 0; i + 1 < batteries.size(); ++i) b.wire(batteries[i] + ":DC-", batteries[i + 1] + ":DC+");
  b.wire(batteries.back() + ":DC-", inverterId + ":dc.DC-");
}

TEST(BatteryBanks, WiringFormsTheBankOrSaysWhyNot) {
  struct Case {
    const char* name;
    double inverterV;
    Json inverterExtra;
    std::vector<Json> batteries;
    std::vector<std::vector<std::string>> strings;  // each wired in series between the DC terminals
    bool reversed = false;                          // the single string's poles swapped at the inverter
    // Expected: the bank, or the one error.
    double bankV = 0;
    int count = 0, seriesCount = 0;
    Json parallel;
    std::string error;
    std::string message;
  };
  const std::vector<Case> cases = {
      // 2 × 12.8 V in series = 25.6 V, inside 0.85..1.15 × 24 = 20.4..27.6 V.
      {"two in series on 24 V", 24, {}, {battery("b1"), battery("b2")}, {{"b1", "b2"}}, false, 25.6, 2, 2, 1, "", ""},
      // Two such strings side by side: four batteries, two in series, two strings.
      {"two strings of two", 24, {}, {battery("b1"), battery("b2"), battery("b3"), battery("b4")},
       {{"b1", "b2"}, {"b3", "b4"}}, false, 25.6, 4, 2, 2, "", ""},
      // 12.8 V straight across a 25.6 V string: the common top would be at two potentials.
      {"12.8 V beside a 25.6 V string", 24, {}, {battery("b1"), battery("b2"), battery("b3")}, {{"b1", "b2"}, {"b3"}},
       false, 0, 0, 0, nullptr, "DC_BANK_MISMATCH", ""},
      // 51.2 V is far outside 0.85..1.15 × 12 V.
      {"51.2 V on a 12 V inverter", 12, {}, {battery("b1", 51.2)}, {{"b1"}}, false, 0, 0, 0, nullptr,
       "DC_VOLTAGE_MISMATCH", "inv is rated for 12 V DC, but its input gets 51.2 V (b1): the inverter will not start"},
      // A high-voltage inverter's own window, 120..500 V, is what the text shows.
      {"51.2 V on a 120-500 V inverter", 300, Json{{"dcMinV", 120}, {"dcMaxV", 500}}, {battery("b1", 51.2)}, {{"b1"}},
       false, 0, 0, 0, nullptr, "DC_VOLTAGE_MISMATCH",
       "inv is rated for 120\u2013500 V DC, but its input gets 51.2 V (b1): the inverter will not start"},
      {"battery wired backwards", 12, {}, {battery("b1")}, {{"b1"}}, true, 0, 0, 0, nullptr, "DC_REVERSED", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b = board();
    std::vector<Json> sources = c.batteries;
    sources.push_back(inverter("inv", c.inverterV, c.inverterExtra));
    addSources(b, sources);
    for (const auto& s : c.strings) {
      if (c.reversed) b.wire(s.front() + ":DC+", "inv:dc.DC-").wire(s.back() + ":DC-", "inv:dc.DC+");
      else series(b, "inv", s);
    }
    const auto sim = b.simulation();
    const auto& e = sim->electrical();
    const int inv = sim->plan().sourceIndex.at("inv");
    const std::vector<std::string> dcCodes = {"DC_BANK_MISMATCH", "DC_VOLTAGE_MISMATCH", "DC_REVERSED"};
    std::vector<std::string> found;
    for (const auto& d : sim->diagnostics()) {
      if (std::find(dcCodes.begin(), dcCodes.end(), d.code) != dcCodes.end()) found.push_back(d.code);
    }
    if (c.error.empty()) {
      EXPECT_TRUE(found.empty());
      ASSERT_TRUE(e.dc[inv].has_value());
      EXPECT_NEAR(e.dc[inv]->voltageV, c.bankV, 1e-9);
      const Json& rec = source(*sim, "inv");
      EXPECT_EQ(rec["bank"]["batteries"], c.count);
      EXPECT_EQ(rec["bank"]["series"], c.seriesCount);
      EXPECT_EQ(rec["bank"]["parallel"], c.parallel);
      EXPECT_EQ(rec["mode"], "inverter");  // a usable bank keeps the output on without a grid
      // The top of the string stands at the bank voltage against its bottom.
      EXPECT_NEAR(e.netVoltage[sim->topology().netOf("inv:dc.DC+")], c.bankV, 1e-9);
    } else {
      EXPECT_EQ(found, std::vector<std::string>{c.error});
      EXPECT_FALSE(e.dc[inv].has_value());
      EXPECT_EQ(source(*sim, "inv")["mode"], "empty");  // no bank, no battery to run from
      if (!c.message.empty()) {
        EXPECT_EQ(withCode(sim->diagnostics(), c.error).front()->message, c.message);
      }
    }
  }
}

TEST(BatteryBms, CutsOffOnAShortAtOnceAndOnOverCurrentAfterOneSecond) {
  // 12.8 V across 0.008 Ω inside and 2 × 0.001 Ω of cable (2 m of 35 mm² per core:
  // 0.0175 × 2 / 35 = 0.001 Ω): 12.8 / 0.01 = 1280 A. Nothing on the way can open, so the BMS does;
  // with a 125 A DC fuse on the positive, the fuse blows first and the battery stays on.
  auto shorted = [](bool fused) {
    Board b = board();
    addSources(b, {battery("b1")});
    b.with([](Json& d) {
      d["lines"].push_back(Json{{"id", "dc1"}, {"name", "DC cable"},
                                {"cable", Json{{"cores", 2}, {"crossSectionMm2", 35}, {"lengthM", 2}}}});
    });
    if (fused) {
      b.device("fu1", Json{{"kind", "fuse"}, {"poles", "1P"}, {"ratedA", 125}, {"dc", true}});
      b.wire("b1:DC+", "fu1:DC+.in").wire("fu1:DC+.out", "dc1:L.start");
    } else {
      b.wire("b1:DC+", "dc1:L.start");
    }
    b.wire("dc1:L.end", "dc1:N.end").wire("dc1:N.start", "b1:DC-");
    return b.simulation();
  };
  {
    auto sim = shorted(true);
    EXPECT_TRUE(eventsOf(*sim, "source.overload").empty());
    ASSERT_EQ(eventsOf(*sim, "device.tripped").size(), 1u);
    EXPECT_EQ(eventsOf(*sim, "device.tripped")[0]["target"], "fu1");
    EXPECT_EQ(source(*sim, "b1")["mode"], "ok");
  }
  {
    auto sim = shorted(false);
    const auto overloads = eventsOf(*sim, "source.overload");
    ASSERT_EQ(overloads.size(), 1u);
    EXPECT_EQ(overloads[0]["cause"], "short_circuit");
    EXPECT_NEAR(overloads[0]["measured"]["currentA"].get<double>(), 1280, 0.05);
    EXPECT_EQ(source(*sim, "b1")["mode"], "bms_off");
    // A reset brings it back (and the short with it).
    sim->dispatch({"device.reset", "b1"});
    sim->advance(0.1);
    EXPECT_EQ(eventsOf(*sim, "source.availability").size(), 1u);
  }
  // 1536 W from a 12.8 V battery through a lossless inverter: 1536 / 12.8 = 120 A against a
  // 100 A BMS. The excess starts at t = 0; at t = 0.9 s the tick ends at 1.0 s and it opens.
  {
    Board b = board().feedFrom({{"L", "inv:ac_out.L"}, {"N", "inv:ac_out.N"}}).breaker("C16").line(2.5, 0.001).appliance(1536);
    addSources(b, {battery("b1"), inverter("inv", 12)});
    series(b, "inv", {"b1"});
    auto sim = b.simulation();
    sim->advance(0.9);
    EXPECT_EQ(source(*sim, "b1")["mode"], "ok");
    EXPECT_NEAR(source(*sim, "b1")["currentA"].get<double>(), 120, 0.01);
    sim->advance(0.1);
    const auto overloads = eventsOf(*sim, "source.overload");
    ASSERT_EQ(overloads.size(), 1u);
    EXPECT_EQ(overloads[0]["cause"], "current_limit");
    EXPECT_EQ(overloads[0]["timeS"], 1.0);
    EXPECT_EQ(overloads[0]["measured"]["durationS"], 1.0);
    EXPECT_EQ(overloads[0]["measured"]["limitW"], 1280);  // 100 A × 12.8 V
    EXPECT_EQ(source(*sim, "b1")["mode"], "bms_off");
    EXPECT_EQ(source(*sim, "b1")["outputW"], 0);  // cut off, it gives nothing
    sim->advance(0.1);
    EXPECT_EQ(source(*sim, "inv")["mode"], "empty");
    EXPECT_FALSE(sim->snapshot().appliances.front().second.powered);
  }
}

TEST(BatteryBms, BatteriesRingedInSeriesShortThroughEachOther) {
  // b1− to b2+ and b2− back to b1+: 25.6 V across 2 × 0.008 Ω = 1600 A; both BMS open.
  Board b = board();
  addSources(b, {battery("b1"), battery("b2")});
  b.wire("b1:DC-", "b2:DC+").wire("b2:DC-", "b1:DC+");
  auto sim = b.simulation();
  const auto& shorts = sim->electrical().shorts;
  EXPECT_EQ(eventsOf(*sim, "source.overload").size(), 2u);
  EXPECT_EQ(source(*sim, "b1")["mode"], "bms_off");
  EXPECT_EQ(source(*sim, "b2")["mode"], "bms_off");
  EXPECT_TRUE(shorts.empty());  // with both cut off the ring carries nothing
  const auto overloads = eventsOf(*sim, "source.overload");
  EXPECT_NEAR(overloads[0]["measured"]["currentA"].get<double>(), 1600, 0.05);
}

TEST(Batteries, DischargeMovesTheChargeAndTheTimeLeft) {
  // 1280 W from a 12.8 V 100 Ah (1280 Wh) battery at 100 %: 6 minutes take 1280 × 0.1 h = 128 Wh,
  // 10 %. Then 90 % of 1280 Wh lasts 0.9 h = 3240 s more.
  Board b = board().feedFrom({{"L", "inv:ac_out.L"}, {"N", "inv:ac_out.N"}}).breaker("C16").line(2.5, 0.001).appliance(1280);
  addSources(b, {battery("b1", 12.8, 100, 200), inverter("inv", 12)});
  series(b, "inv", {"b1"});
  auto sim = b.simulation();
  sim->advance(360);
  EXPECT_NEAR(source(*sim, "b1")["socPercent"].get<double>(), 90, 0.01);
  EXPECT_NEAR(source(*sim, "inv")["socPercent"].get<double>(), 90, 0.01);
  EXPECT_NEAR(source(*sim, "inv")["remainingS"].get<double>(), 3240, 1);
  EXPECT_NEAR(source(*sim, "b1")["remainingS"].get<double>(), 3240, 1);
  EXPECT_NEAR(source(*sim, "b1")["outputW"].get<double>(), 1280, 0.01);
}

TEST(Solar, PowerFollowsTheSunInFiveMinuteSlots) {
  Board b = board();
  addSources(b, {panel("pv")});
  const auto doc = b.document();
  const Source& pv = doc->sources.front();
  struct Case {
    double timeS, clouds, watts;
  };
  // 13:00: slot middle 13:02:30 = 46950 s; 430 × sin(π × 25350 / 50400) = 429.98 W.
  // 05:55 and 20:00: slot middles 05:57:30 and 20:02:30 lie outside 06:00..20:00.
  for (const Case& c : {Case{46800, 0, 429.98}, Case{46800, 50, 214.99}, Case{21300, 0, 0}, Case{72000, 0, 0}}) {
    EXPECT_NEAR(solarPowerW(pv, c.timeS, c.clouds), c.watts, 0.01) << c.timeS;
  }
  // Next changes: the next slot by day; from the slot after sunset, tomorrow's sunrise slot.
  EXPECT_EQ(nextSolarChangeS(pv, 46800 + 10), 47100);
  EXPECT_EQ(nextSolarChangeS(pv, 72000), 72300);  // the sunset slot itself still changes to 0
  EXPECT_EQ(nextSolarChangeS(pv, 80000), 86400 + 21600);
  EXPECT_EQ(nextSolarChangeS(pv, 3600), 21600);
}

TEST(Solar, SolarTimeSetsTheSunAndItMovesWithTheSimulation) {
  Board b = board();
  addSources(b, {panel("pv")});
  auto sim = b.simulation();
  EXPECT_EQ(source(*sim, "pv")["availableW"], 0);  // midnight
  sim->dispatch({"solar.time", "", Json(43200)});
  sim->advance(600.1);
  // The sun stood at 12:00 at t = 0; the last tick solved 10 minutes later, at 12:10 (slot middle
  // 12:12:30 = 43950 s).
  const double expected = 430 * std::sin(M_PI * (43950 - 21600) / 50400.0);
  EXPECT_NEAR(source(*sim, "pv")["availableW"].get<double>(), expected, 0.01);
  sim->dispatch({"solar.clouds", "pv", Json(50)});
  sim->advance(0.1);
  EXPECT_NEAR(source(*sim, "pv")["availableW"].get<double>(), expected / 2, 0.01);
}

// A grid, a C16 circuit with an outlet, a 100 W lamp and a microinverter plugged into the outlet
// with one panel on its input; the sun at noon.
Board gridTieBoard(bool antiIslanding) {
  Board b = board().grid().breaker("C16").line(2.5, 10).appliance(100);
  const std::string outlet = b.lastFixture();
  addSources(b, {panel("pv"), microInverter("mi", outlet, antiIslanding)});
  b.wire("pv:DC+", "mi:pv.DC+").wire("pv:DC-", "mi:pv.DC-");
  return b;
}

TEST(GridTie, ProducesWithTheGridAndStopsOrIslandsWithoutIt) {
  // Noon slot middle 12:02:30: 430 × sin(π × 21750 / 50400) = 419.9 W of sun; × 0.96 = 403.1 W out.
  const double sun = 430 * std::sin(M_PI * (43350 - 21600) / 50400.0);
  for (bool anti : {true, false}) {
    SCOPED_TRACE(anti ? "anti-islanding" : "no anti-islanding");
    auto sim = gridTieBoard(anti).simulation();
    sim->dispatch({"solar.time", "", Json(43200)});
    sim->advance(0.1);
    EXPECT_EQ(source(*sim, "mi")["mode"], "producing");
    EXPECT_NEAR(source(*sim, "mi")["outputW"].get<double>(), sun * 0.96, 0.01);
    EXPECT_NEAR(source(*sim, "pv")["outputW"].get<double>(), sun, 0.01);
    // The lamp takes 100 W of it; the rest goes back into the grid.
    EXPECT_NEAR(source(*sim, "grid")["outputW"].get<double>(), 100 - sun * 0.96, 0.01);

    sim->dispatch({"source.availability", "grid", Json(false)});
    sim->advance(0.1);
    const auto status = eventsOf(*sim, "pv.status");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0]["from"], "producing");
    const bool lampPowered = sim->snapshot().appliances.front().second.powered;
    const auto backfeed = withCode(sim->diagnostics(), "BACKFEED");
    if (anti) {
      EXPECT_EQ(status[0]["to"], "no_grid");
      EXPECT_FALSE(lampPowered);
      EXPECT_TRUE(backfeed.empty());
      EXPECT_EQ(source(*sim, "mi")["outputW"], 0);
    } else {
      EXPECT_EQ(status[0]["to"], "islanding");
      EXPECT_TRUE(lampPowered);
      // Through the closed breaker its voltage reaches the grid's own terminal.
      EXPECT_TRUE(sim->electrical().energised(sim->topology().netOf("grid:L")));
      ASSERT_EQ(backfeed.size(), 1u);
      EXPECT_EQ(backfeed[0]->params["islanding"], "mi");
    }
  }
}

TEST(HybridInverter, BalanceTable) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    BalanceInputs in;
    BalanceResult out;
  };
  // Efficiency 0.9 throughout: serving L from solar takes L / 0.9.
  const std::vector<Case> cases = {
      // No grid: 900 W of solar covers 810 W of the 1000 W load; 190 / 0.9 = 211.1 W from the battery.
      {"no grid, load beyond the sun", {"backup", 1000, 900, 0.9, 500, true, false, inf}, {900, 190 / 0.9, 0, 0, 0}},
      // No grid: 2000 W of sun, 1000 / 0.9 = 1111.1 W serves the load, 500 W charges.
      {"no grid, sun to spare", {"backup", 1000, 2000, 0.9, 500, true, false, inf}, {1611.11, -500, 0, 0, 0}},
      // Backup on grid: solar charges first (300 of 500 W), the grid the other 200 W and the whole load.
      {"backup on grid", {"backup", 1000, 300, 0.9, 500, true, true, inf}, {300, -500, 1200, 1000, 0}},
      // Self-consumption: 900 W of sun covers 810 W, the battery the other 190 W (211.1 W DC).
      {"self-consumption", {"self_consumption", 1000, 900, 0.9, 500, true, true, inf}, {900, 190 / 0.9, 0, 0, 0}},
      // Self-consumption with an empty bank: the grid covers the 190 W.
      {"self-consumption, bank empty", {"self_consumption", 1000, 900, 0.9, 0, false, true, inf}, {900, 0, 190, 190, 0}},
      // Grid-tie: load 500 W takes 555.6 W of 2000 W sun; the rest, 1444.4 × 0.9 = 1300 W, is
      // exported but the limit is 800 W.
      {"grid-tie with export limit", {"grid_tie", 500, 2000, 0.9, 500, true, true, 800}, {555.56 + 888.89, 0, -800, 0, 800}},
      {"grid-tie without grid", {"grid_tie", 500, 2000, 0.9, 500, true, false, inf}, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BalanceResult r = inverterBalance(c.in);
    EXPECT_NEAR(r.solarUsedW, c.out.solarUsedW, 0.01);
    EXPECT_NEAR(r.batteryW, c.out.batteryW, 0.01);
    EXPECT_NEAR(r.gridW, c.out.gridW, 0.01);
    EXPECT_NEAR(r.gridToLoadW, c.out.gridToLoadW, 0.01);
    EXPECT_NEAR(r.exportW, c.out.exportW, 0.01);
  }
}

TEST(HybridInverter, OnTheGridInBackupItCarriesTheLoadAndChargesFromTheGrid) {
  // Backup mode with the grid on its input: the 500 W load and the 1000 W charger both come from
  // the grid, 1500 W. The 1280 Wh battery at 50 % gains 1000 W × 0.1 h = 100 Wh in 6 minutes:
  // 7.8125 %.
  Board b = board().grid().breaker("C16").feedFrom({{"L", "inv:ac_out.L"}, {"N", "inv:ac_out.N"}}).breaker("C16")
                .line(2.5, 0.001).appliance(500);
  addSources(b, {battery("b1", 12.8, 100, 200, 0.008, 50), inverter("inv", 12)});
  b.wire("qf1:L.out", "inv:ac_in.L").wire("grid:N", "inv:ac_in.N");
  series(b, "inv", {"b1"});
  auto sim = b.simulation();
  sim->advance(360);
  EXPECT_EQ(source(*sim, "inv")["mode"], "passthrough");
  EXPECT_NEAR(source(*sim, "grid")["outputW"].get<double>(), 1500, 0.01);
  EXPECT_NEAR(source(*sim, "inv")["inputW"].get<double>(), 1500, 0.01);
  EXPECT_NEAR(source(*sim, "inv")["chargingW"].get<double>(), 1000, 0.01);
  EXPECT_NEAR(source(*sim, "b1")["socPercent"].get<double>(), 57.8125, 0.01);
}

TEST(HybridInverter, ThreePhaseDrawsEachPhasesShareAndAThirdOfItsCharging) {
  // Backup on a three-phase grid: 2300 W on output L1 comes from input L1 (the other output phases
  // carry nothing); the 1500 W charger takes 500 W from each phase. The grid gives 3800 W, and its
  // L1 carries (2300 + 500) / 230 = 12.17 A, all at unity power factor.
  Board b = board().grid(3).feedFrom({{"L1", "inv:ac_out.L1"}, {"L2", "inv:ac_out.L2"}, {"L3", "inv:ac_out.L3"},
                                      {"N", "inv:ac_out.N"}});
  b.phase("L1").breaker("C16").line(2.5, 0.001).appliance(2300);
  addSources(b, {battery("b1", 12.8, 100, 200, 0.008, 50),
                 inverter("inv", 12, Json{{"phases", 3}, {"acChargeMaxW", 1500}, {"ratedOutputW", 5000}, {"surgeW", 10000}})});
  for (const char* c : {"L1", "L2", "L3", "N"}) b.wire(std::string("grid:") + c, std::string("inv:ac_in.") + c);
  series(b, "inv", {"b1"});
  auto sim = b.simulation();
  EXPECT_EQ(source(*sim, "inv")["mode"], "passthrough");
  EXPECT_NEAR(source(*sim, "grid")["outputW"].get<double>(), 3800, 0.01);
  EXPECT_NEAR(source(*sim, "grid")["currentA"].get<double>(), 12.17, 0.01);
  EXPECT_NEAR(source(*sim, "inv")["chargingW"].get<double>(), 1500, 0.01);
  EXPECT_TRUE(sim->snapshot().appliances.front().second.powered);
}

TEST(HybridInverter, SelfConsumptionExportsTheSunItCannotUseUpToItsLimit) {
  // A full bank cannot take any sun. The 100 W load takes 100 / 0.9 = 111.1 W of it; of the rest,
  // 0.9 × (420.1 − 111.1) = 278 W could go out, but the export limit is 200 W, which uses
  // 200 / 0.9 = 222.2 W more. The grid sees −200 W; in 6 minutes it counts 20 Wh of export.
  Board b = board().grid().breaker("C16").feedFrom({{"L", "inv:ac_out.L"}, {"N", "inv:ac_out.N"}}).breaker("C16")
                .line(2.5, 0.001).appliance(100);
  addSources(b, {battery("b1", 12.8, 100, 200, 0.008, 100),
                 inverter("inv", 12, Json{{"inverterEfficiency", 0.9}, {"pvMaxW", 1000}, {"mode", "self_consumption"},
                                          {"exportLimitW", 200}}),
                 panel("pv")});
  b.wire("qf1:L.out", "inv:ac_in.L").wire("grid:N", "inv:ac_in.N").wire("pv:DC+", "inv:pv.DC+").wire("pv:DC-", "inv:pv.DC-");
  series(b, "inv", {"b1"});
  auto sim = b.simulation();
  sim->dispatch({"solar.time", "", Json(43200)});
  sim->advance(360);
  EXPECT_EQ(source(*sim, "inv")["mode"], "passthrough");
  EXPECT_NEAR(source(*sim, "inv")["exportW"].get<double>(), 200, 0.01);
  EXPECT_NEAR(source(*sim, "inv")["pvW"].get<double>(), 100 / 0.9 + 200 / 0.9, 0.01);
  EXPECT_NEAR(source(*sim, "inv")["inputW"].get<double>(), -200, 0.01);
  EXPECT_NEAR(source(*sim, "grid")["outputW"].get<double>(), -200, 0.01);
  EXPECT_EQ(source(*sim, "b1")["outputW"], 0);
  const auto* grid = findEntry(sim->snapshot().meters.sources, std::string("grid"));
  ASSERT_TRUE(grid && grid->exportWh);
  EXPECT_NEAR(*grid->exportWh, 20, 0.1);
}

TEST(DcChecks, UnprotectedBatteryCableAndLineOverloadedByGridTie) {
  // A battery straight on the inverter: only its BMS limits a short. With a DC fuse on the
  // positive, nothing to say.
  for (bool fused : {false, true}) {
    Board b = board();
    addSources(b, {battery("b1"), inverter("inv", 12)});
    if (fused) {
      b.device("fu1", Json{{"kind", "fuse"}, {"poles", "1P"}, {"ratedA", 125}, {"dc", true}});
      b.wire("b1:DC+", "fu1:DC+.in").wire("fu1:DC+.out", "inv:dc.DC+").wire("b1:DC-", "inv:dc.DC-");
    } else {
      series(b, "inv", {"b1"});
    }
    const auto sim = b.simulation();
    EXPECT_TRUE(sim->electrical().dc[sim->plan().sourceIndex.at("inv")].has_value()) << "the battery forms a bank";
    EXPECT_EQ(withCode(sim->diagnostics(), "DC_UNPROTECTED").size(), fused ? 0u : 1u) << fused;
  }
  // C16 on 2.5 mm² (16 A) plus 800 / 230 = 3.48 A from the microinverter: 19.5 A > 16 A. On 4 mm²
  // (25 A) it fits.
  for (double cs : {2.5, 4.0}) {
    Board b = board().grid().breaker("C16").line(cs, 10);
    addSources(b, {microInverter("mi", b.lastFixture(), true)});
    const auto sim = b.simulation();
    const auto found = withCode(sim->diagnostics(), "PV_LINE_OVERLOAD");
    if (cs == 2.5) {
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0]->params["inverterA"], 3.5);
      EXPECT_EQ(found[0]->params["maxA"], 16);
      EXPECT_EQ(found[0]->params["ratedA"], 16);
    } else {
      EXPECT_TRUE(found.empty());
    }
  }
}

}  // namespace
}  // namespace tarvel::engine
