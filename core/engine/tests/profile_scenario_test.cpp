// Appliance profiles over time and scenario expansion.
#include <gtest/gtest.h>

#include "board_builder.h"
#include "engine/appliance_profile.h"
#include "engine/scenario.h"
#include "engine/scenario_recording.h"

namespace tarvel::engine {
namespace {

using testing::board;

// Builds an appliance with the fixed id "fridge-1" and copies over only the profile keys present
// in the JSON, so absent keys keep the profile's defaults; the id matters because the seeded cycle
// offset below hashes it.
Appliance withProfile(Json profile, double powerW = 150) {
  Appliance a;
  a.id = "fridge-1";
  a.powerW = powerW;
  ApplianceProfile p;
  p.type = profile["type"].get<std::string>();
  if (profile.contains("onS")) p.onS = profile["onS"].get<double>();
  if (profile.contains("offS")) p.offS = profile["offS"].get<double>();
  if (profile.contains("peakW")) p.peakW = profile["peakW"].get<double>();
  if (profile.contains("peakS")) p.peakS = profile["peakS"].get<double>();
  if (profile.contains("windows")) {
    std::vector<TimeWindow> windows;
    // Every window must carry fromS and toS; powerW is copied only when given.
    for (const auto& w : profile["windows"]) {
      TimeWindow tw;
      tw.fromS = w["fromS"].get<double>();
      tw.toS = w["toS"].get<double>();
      if (w.contains("powerW")) tw.powerW = w["powerW"].get<double>();
      windows.push_back(tw);
    }
    p.windows = windows;
  }
  a.profile = p;
  return a;
}

TEST(Profile, ThermostatCycleFromSwitchOn) {
  // 1200 s on, 2400 s off, switched on at 100 s: runs 100–1300, rests until 3700, runs again.
  const Appliance fridge = withProfile(Json::parse(R"({"type":"cycle","onS":1200,"offS":2400})"));
  struct Case {
    double t;
    bool running;
    double next;
  };
  // The period is 1200 + 2400 = 3600 s: on from 100 to 1300, off until 3700, on again until 4900;
  // at exactly 1300 the fridge already counts as off, while at 1299.9 it is still running.
  for (const Case& c : {Case{100, true, 1300}, Case{1299.9, true, 1300}, Case{1300, false, 3700}, Case{3699, false, 3700},
                        Case{3700, true, 4900}}) {
    // The third argument is the switch-on time, 100 s here, so the cycle is counted from 100 and
    // not from 0.
    const ProfilePoint p = profileAt(fridge, c.t, 100, 0);
    EXPECT_EQ(p.running, c.running) << c.t;
    EXPECT_NEAR(p.nextChangeS.value_or(-1), c.next, 1e-6) << c.t;
  }
}

TEST(Profile, SeedShiftsTheCycleTheSameWayEveryRun) {
  const Appliance fridge = withProfile(Json::parse(R"({"type":"cycle","onS":1200,"offS":2400})"));
  // The offset must stay inside one period, [0, 3600), and be the same for the same seed and id;
  // with no seed there is no shift at all.
  const double a = cycleOffsetS(1.0, fridge);
  EXPECT_EQ(a, cycleOffsetS(1.0, fridge));
  EXPECT_GE(a, 0);
  EXPECT_LT(a, 3600);
  EXPECT_EQ(cycleOffsetS(std::nullopt, fridge), 0);
  // FNV-1a of "1:fridge-1" over UTF-16 units, scaled to the period.
  std::uint32_t h = 2166136261u;
  for (char c : std::string("1:fridge-1")) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  // h / 2³² lies in [0, 1), so multiplying by the 3600 s period and flooring gives a whole second
  // inside the cycle.
  EXPECT_EQ(a, std::floor(h / 4294967296.0 * 3600));
}

TEST(Profile, ScheduleWindowWrappingPastMidnight) {
  // fromS 82800 (23:00) is above toS 25200 (07:00), so the window wraps past midnight; the 86400 +
  // 25140 check shows that times are taken within the day.
  const Appliance boiler = withProfile(Json::parse(R"({"type":"schedule","windows":[{"fromS":82800,"toS":25200,"powerW":2000}]})"));
  EXPECT_TRUE(profileAt(boiler, 84600, 0, 0).running);          // 23:30
  EXPECT_DOUBLE_EQ(profileAt(boiler, 84600, 0, 0).powerW, 2000);
  EXPECT_TRUE(profileAt(boiler, 86400 + 25140, 0, 0).running);  // 06:59 the next day
  EXPECT_FALSE(profileAt(boiler, 25200, 0, 0).running);         // 07:00
  // At 07:00 the window has just closed, and the next change is its reopening at 23:00 the same
  // day.
  EXPECT_DOUBLE_EQ(profileAt(boiler, 25200, 0, 0).nextChangeS.value_or(-1), 82800);
}

TEST(Profile, RampRunsAtItsPeakForTheFirstMinutes) {
  // The peak of 1800 W holds for t < 600; from 600 on, the appliance's own 900 W applies.
  const Appliance heater = withProfile(Json::parse(R"({"type":"ramp","peakW":1800,"peakS":600})"), 900);
  EXPECT_DOUBLE_EQ(profileAt(heater, 50, 0, 0).powerW, 1800);
  EXPECT_DOUBLE_EQ(profileAt(heater, 599, 0, 0).powerW, 1800);
  EXPECT_DOUBLE_EQ(profileAt(heater, 600, 0, 0).powerW, 900);
}

// offS is how long each outage lasts, onS the supply time between outages, and untilS an optional
// end at which supply returns.
ScenarioEvent outage(double atS, double offS, std::optional<double> onS, std::optional<double> untilS) {
  ScenarioEvent e;
  e.atS = atS;
  e.type = "outage.schedule";
  e.target = "grid";
  e.offS = offS;
  e.onS = onS;
  e.untilS = untilS;
  return e;
}

// Reduces a schedule to (time, grid available) pairs; it reads each command's value as a bool, as
// the outage schedules here give.
std::vector<std::pair<double, bool>> switches(const std::vector<ScheduledCommand>& schedule) {
  std::vector<std::pair<double, bool>> out;
  for (const auto& c : schedule) out.emplace_back(c.atS, c.command.value.get<bool>());
  return out;
}

TEST(Scenario, OutageScheduleRepeatsForFourWeeks) {
  Scenario s;
  // Traced: off at 3600, on at 3600 + 14400 = 18000, off at 32400; each 8-hour cycle gives two
  // switches, 3 cycles a day over 28 days is 84 cycles, so 168 entries.
  s.events = {outage(3600, 14400, 14400, std::nullopt)};
  const auto schedule = switches(expandScenario(s));
  ASSERT_GE(schedule.size(), 4u);
  EXPECT_EQ(schedule[0], std::make_pair(3600.0, false));
  EXPECT_EQ(schedule[1], std::make_pair(18000.0, true));   // back at 5 h
  EXPECT_EQ(schedule[2], std::make_pair(32400.0, false));  // off again at 9 h
  EXPECT_LT(schedule.back().first, 3600 + 4 * 604800.0);
  EXPECT_EQ(schedule.size(), 2u * 84);  // an 8-hour cycle, 28 days
}

TEST(Scenario, OutageWithoutSupplyTimeStaysOffOrReturnsAtItsEnd) {
  Scenario s;
  s.events = {outage(100, 7200, std::nullopt, std::nullopt)};
  EXPECT_EQ(switches(expandScenario(s)), (std::vector<std::pair<double, bool>>{{100, false}}));
  // With untilS 5000, supply comes back at 5000 even though the 7200 s outage would run longer.
  s.events = {outage(100, 7200, std::nullopt, 5000)};
  EXPECT_EQ(switches(expandScenario(s)), (std::vector<std::pair<double, bool>>{{100, false}, {5000, true}}));
}

TEST(Scenario, EventsBecomeCommandsInTimeOrder) {
  Scenario s;
  ScenarioEvent a;
  a.atS = 30;
  a.type = "device.set";
  a.target = "qf1";
  a.value = Json("off");
  ScenarioEvent b;
  b.atS = 10;
  b.type = "source.voltage";
  b.target = "grid";
  b.value = Json(180.0);
  b.phase = "L2";
  ScenarioEvent skipped;
  skipped.atS = 5;
  skipped.type = "note";
  skipped.target = "x";
  // Event b at 10 s is ordered ahead of a at 30 s; the "note" type becomes no command and is
  // dropped, leaving two entries.
  s.events = {a, b, skipped};
  const auto schedule = expandScenario(s);
  ASSERT_EQ(schedule.size(), 2u);
  EXPECT_EQ(schedule[0].command.type, "source.voltage");
  EXPECT_EQ(schedule[0].command.phase, std::optional<std::string>("L2"));
  EXPECT_EQ(schedule[1].command.value, "off");
}

TEST(Scenario, ReplayedEventsSwitchTheGrid) {
  auto sim = board()
                 .grid()
                 .breaker("C16")
                 .line(2.5, 10)
                 .appliance(1000)
                 .scenario(Json::parse(R"({"id":"sc1","name":"Outage","events":[
                   {"atS":2,"type":"source.availability","target":"grid","value":false}]})"))
                 .simulation();
  // loadScenario returns no value on success and an error message otherwise.
  EXPECT_FALSE(sim->loadScenario("sc1"));
  // At exactly 2 s the load is still powered; the grid is off only after the next step.
  sim->advance(2);
  EXPECT_TRUE(findEntry(sim->snapshot().appliances, std::string("load-1"))->powered);
  sim->advance(0.1);
  EXPECT_FALSE(findEntry(sim->snapshot().appliances, std::string("load-1"))->powered);
  EXPECT_EQ(sim->snapshot().events[0]["type"], "source.availability");
  EXPECT_EQ(sim->loadScenario("sc2"), std::optional<std::string>("Scenario \"sc2\" not found"));
}

TEST(Recording, LiveActionsBecomeEventsThatReplayTheSameEnd) {
  struct Case {
    EngineCommand command;
    std::string deviceState;
    std::optional<std::string> type;  // none: not recorded
    Json value;
  };
  const Case cases[] = {
      // A toggle is stored as the state it produced: a tripped breaker toggled ends off.
      {{"device.toggle", "qf1", nullptr}, "tripped", "device.set", "off"},
      {{"device.toggle", "qf1", nullptr}, "off", "device.set", "on"},
      {{"device.toggle", "ats1", nullptr}, "I", std::nullopt, nullptr},  // a changeover ignores toggles
      {{"source.voltage", "grid", 190.0, "L2"}, "", "source.voltage", 190.0},
      {{"fault.leakage", "load-1", 30.0}, "", "fault.leakage", 30.0},
      {{"fault.short", "l1", nullptr}, "", "fault.short", nullptr},
      {{"transfer.mode", "ats1", "manual"}, "", std::nullopt, nullptr},
      {{"solar.time", "", 43200.0}, "", std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.type);
    // The third argument is the device state the command produced, which is why a toggle is
    // recorded as a device.set to that state.
    const auto e = recordedEvent(c.command, 12.34, c.deviceState);
    ASSERT_EQ(e.has_value(), c.type.has_value());
    if (!e) continue;
    EXPECT_EQ(e->type, *c.type);
    // The recorded time 12.34 is kept to a tenth of a second: 12.3.
    EXPECT_DOUBLE_EQ(e->atS, 12.3);
    EXPECT_EQ(e->target, c.command.target);
    EXPECT_EQ(e->value.value_or(Json()), c.value);
    EXPECT_EQ(e->phase, c.command.phase);
  }
}

TEST(Recording, TimelineSpansTheLastEventWithRoom) {
  auto at = [](double t) {
    ScenarioEvent e;
    e.atS = t;
    return e;
  };
  // The result is the largest of 30 s, the last event plus 10 s, the last event × 1.25 rounded up,
  // and the time already run; the last event is the latest time, whatever its order in the list.
  EXPECT_EQ(scenarioTimelineS({}, 0), 30);                  // never shorter than 30 s
  EXPECT_EQ(scenarioTimelineS({at(25)}, 0), 35);            // 25 + 10 beats 31.25 → 32
  EXPECT_EQ(scenarioTimelineS({at(100), at(60)}, 0), 125);  // 100 × 1.25 beats 110
  EXPECT_EQ(scenarioTimelineS({at(5)}, 400), 400);          // at least the time already run
}

}  // namespace
}  // namespace tarvel::engine
