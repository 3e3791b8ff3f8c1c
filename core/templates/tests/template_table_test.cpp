// Every built-in template against what a template must be: it builds in each interface language,
// survives a save and a reload unchanged, has no error in the design check and runs a minute of
// Live from a cold start without a trip. Then one row per story a template tells.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "document/new_document.h"
#include "document/read_document.h"
#include "document/write_document.h"
#include "editing/documents_equal.h"
#include "engine/static_check.h"
#include "templates/template_registry.h"
#include "templates/tests/template_test_support.h"

namespace tarvel::templates {
namespace {

using testing::builtTemplate;
using testing::interfaceLanguages;
using testing::LiveRun;
using testing::messagesIn;

// The list takes every registry id, listed or not, so the whole suite also covers templates
// reachable only by id.
std::vector<std::string> allTemplateIds() {
  std::vector<std::string> ids;
  for (const TemplateRecord& r : templateRecords()) ids.push_back(r.id);
  return ids;
}

class EveryTemplate : public ::testing::TestWithParam<std::string> {};

// In each interface language, the document's projectType must equal the registry's type and its
// name must equal the template's project text.
TEST_P(EveryTemplate, BuildsInEveryLanguageWithItsTypeAndName) {
  const TemplateRecord* record = findTemplate(GetParam());
  ASSERT_NE(record, nullptr);
  for (const std::string& lang : interfaceLanguages()) {
    const TemplateBuild build = buildTemplate(GetParam(), messagesIn(lang));
    ASSERT_TRUE(build.ok) << lang << ": " << build.error;
    EXPECT_EQ(build.document.meta.projectType, record->type) << lang;
    EXPECT_EQ(build.document.meta.name, templateTexts(GetParam(), messagesIn(lang)).project) << lang;
    // No message key left unread in any language: a missing text would show as its key.
    EXPECT_EQ(writeDocument(build.document).find("projects.names."), std::string::npos) << lang;
  }
}

TEST_P(EveryTemplate, EveryDeviceStartsOnAndEveryChangeoverInI) {
  const Document& d = builtTemplate(GetParam());
  for (const Rail& rail : d.panel.rails) {
    for (const Device& device : rail.devices) {
      // inverter-bypass is the one template whose finishing puts its changeover through the inverter.
      const std::string expected = device.spec.kind != "changeover"                       ? "on"
                                   : GetParam() == "inverter-bypass" && device.id == "sw1" ? "II"
                                                                                           : "I";
      EXPECT_EQ(device.state, expected) << device.id;
    }
  }
}

// The round trip through writeDocument and readDocument must return a document that documentsEqual
// accepts. So every field a template sets has to survive the file format.
TEST_P(EveryTemplate, SavedAndReadAgainIsTheSameDocument) {
  const Document& d = builtTemplate(GetParam());
  const ReadResult again = readDocument(writeDocument(d));
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_TRUE(editing::documentsEqual(again.document, d));
}

TEST_P(EveryTemplate, DesignCheckFindsNoError) {
  // make_shared copies the built document into a shared pointer for the check. Warnings and other
  // levels pass; only a diagnostic at level error fails the test.
  const engine::StaticCheck check = engine::staticDesignCheck(std::make_shared<const Document>(builtTemplate(GetParam())));
  ASSERT_TRUE(check.ok) << check.error;
  for (const engine::Diagnostic& d : check.diagnostics) EXPECT_NE(d.level, "error") << d.code << ": " << d.message;
}

TEST_P(EveryTemplate, AMinuteOfLiveFromColdStartTripsNothing) {
  // The run has no scenario and lasts one minute of Live, starting from the states the document
  // was built with.
  LiveRun live(builtTemplate(GetParam()));
  live.until(60);
  // gtest builds the streamed message only when the expectation fails, so front() is read only
  // when tripped() has an entry.
  EXPECT_TRUE(live.tripped().empty()) << live.tripped().front();
  // Besides the trip list, the final snapshot must show no device in state tripped.
  for (const auto& [id, device] : live.snapshot().devices) EXPECT_NE(device.state, "tripped") << id;
}

// gtest parameter names may hold only letters, digits and underscores, so hyphens become
// underscores. For example, bench-grid runs as Templates/EveryTemplate.<test>/bench_grid.
INSTANTIATE_TEST_SUITE_P(Templates, EveryTemplate, ::testing::ValuesIn(allTemplateIds()),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// ---- one row per story ----

struct Story {
  std::string name;
  std::string templateId;
  // The check receives the built document, and a story that needs Live starts its own LiveRun from
  // it.
  std::function<void(const Document&)> check;
};

// This makes gtest print a story by its name in failure output.
void PrintTo(const Story& s, std::ostream* os) { *os << s.name; }

// A fault the scenario stages trips only the named device; every other keeps its start state.
void onlyTrips(const Document& d, const std::string& scenario, const std::string& device) {
  // The scenario is given at construction and the run lasts 10 s, so the staged fault must act
  // within that time.
  LiveRun live(d, scenario);
  live.until(10);
  // Exactly one device may trip, and it must be the named one. Any second trip, for example
  // upstream, fails here.
  EXPECT_EQ(live.tripped(), std::vector<std::string>{device});
  for (const Rail& rail : d.panel.rails) {
    for (const Device& start : rail.devices) {
      if (start.id != device) EXPECT_EQ(live.deviceState(start.id), start.state) << start.id;
    }
  }
}

// A voltage relay opens on the disturbance at 5 s with this cause and closes again once the voltage
// is back (at `backS`) and its restore delay has passed.
void relayOpensAndRecloses(const Document& d, const std::string& scenario, const std::string& cause, double backS) {
  // The run goes 15 s past the return. For example, with backS 40 it runs to 55 s, which leaves
  // room for a restore at or after 50 s.
  LiveRun live(d, scenario);
  live.until(backS + 15);
  const auto opened = live.eventsOf("relay.opened", "kv1");
  ASSERT_EQ(opened.size(), 1u);
  // Exactly one opening is allowed, at exactly 5 s, and exactly one restore. Every scenario passed
  // here must disturb the voltage at 5 s.
  EXPECT_EQ(opened[0]["timeS"].get<double>(), 5);
  EXPECT_EQ(opened[0]["cause"], cause);
  const auto restored = live.eventsOf("relay.restored", "kv1");
  ASSERT_EQ(restored.size(), 1u);
  // The restore must come at least 10 s after the return. For example, with backS 20 the relay may
  // restore no earlier than 30 s.
  EXPECT_GE(restored[0]["timeS"].get<double>(), backS + 10);  // the catalog relays wait 10 s
  EXPECT_EQ(live.deviceState("kv1"), "on");
}

// An ATS moves to II after its transfer delay when the grid goes at `lostS`, and back to I after
// its return delay once the grid is back at `backS`.
void transfersAndReturns(LiveRun& live, double lostS, double backS) {
  // Running to backS + 35 leaves 5 s after the expected return move at backS + 30.
  live.until(backS + 35);
  const auto moves = live.eventsOf("transfer.switched", "sw1");
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0]["to"], "II");
  EXPECT_EQ(moves[0]["timeS"].get<double>(), lostS + 3);
  EXPECT_EQ(moves[1]["to"], "I");
  EXPECT_EQ(moves[1]["timeS"].get<double>(), backS + 30);
}

const std::vector<Story>& stories() {
  // The table is a function-local static built on the first call, so ValuesIn(stories()) and every
  // test read the same table.
  static const std::vector<Story> table = {
      {"BlankIsTheNewProjectAndNothingElse", "blank",
       [](const Document& d) {
         // The blank template must equal a fresh newDocument named with the English project text,
         // differing only in projectType, which is set to blank.
         DefaultNames names;
         names.project = templateTexts("blank", messagesIn("en")).project;
         Document expected = newDocument(names.project, names);
         expected.meta.projectType = "blank";
         EXPECT_TRUE(editing::documentsEqual(d, expected));
       }},
      {"BenchGridLightsTheLampAndTheHeater", "bench-grid",
       [](const Document& d) {
         // Both appliances are switched on at the start and must be powered by 5 s.
         LiveRun live(d);
         live.dispatch("appliance.set", "incandescent-100-1", "on");
         live.dispatch("appliance.set", "heater-1", "on");
         live.until(5);
         EXPECT_TRUE(live.powered("incandescent-100-1"));
         EXPECT_TRUE(live.powered("heater-1"));
       }},
      {"BenchStationIsTheOnlySourceAndLightsItsLamps", "bench-station",
       [](const Document& d) {
         // eco1 must be the document's only source, and the three lamps together must then draw
         // more than 150 W from it.
         ASSERT_EQ(d.sources.size(), 1u);
         EXPECT_EQ(d.sources[0].id, "eco1");
         LiveRun live(d);
         for (const char* lamp : {"led-bulb-10-1", "incandescent-60-1", "incandescent-100-1"}) {
           live.dispatch("appliance.set", lamp, "on");
         }
         live.until(5);
         for (const char* lamp : {"led-bulb-10-1", "incandescent-60-1", "incandescent-100-1"}) {
           EXPECT_TRUE(live.powered(lamp)) << lamp;
         }
         EXPECT_GT(live.source("eco1").value("outputW", 0.0), 150);
       }},
      {"StationOverloadShutsTheStationOffWithKettleAndBoiler", "station-overload",
       [](const Document& d) {
         LiveRun live(d);
         live.until(5);
         // The first 5 s without the extra loads must raise no overload, so the overload that
         // follows is due to the kettle and the boiler.
         EXPECT_TRUE(live.eventsOf("source.overload").empty());
         live.dispatch("appliance.set", "kettle-1", "on");
         live.dispatch("appliance.set", "boiler-1", "on");
         live.until(15);
         EXPECT_EQ(live.eventsOf("source.overload", "eco1").size(), 1u);
         EXPECT_FALSE(live.powered("kettle-1"));
         // The station shuts down by its own overload rather than through a breaker, so the trip
         // list must stay empty.
         EXPECT_TRUE(live.tripped().empty());
       }},
      {"ApartmentKettleCurrentFlowsThroughQf3Rcd1Kv1Qf1Only", "apartment",
       [](const Document& d) {
         LiveRun live(d);
         live.until(3);
         // Baseline currents are taken at 3 s. A device absent from the baseline reads 0, because
         // operator[] inserts it.
         std::map<std::string, double> before;
         for (const auto& [id, s] : live.snapshot().devices) before[id] = s.currentA;
         live.dispatch("appliance.set", "kettle-1", "on");
         live.until(6);
         for (const auto& [id, s] : live.snapshot().devices) {
           const double rise = s.currentA - before[id];
           // Only the four devices named in the story may rise, each by 8.7 A within 0.5. Every
           // other device must stay within 0.05 A of its baseline.
           if (id == "qf3" || id == "rcd1" || id == "kv1" || id == "qf1") EXPECT_NEAR(rise, 8.7, 0.5) << id;
           else EXPECT_NEAR(rise, 0, 0.05) << id;
         }
       }},
      {"ApartmentSwitchSw1DarkensLt2Only", "apartment",
       [](const Document& d) {
         LiveRun live(d);
         live.until(2);
         ASSERT_TRUE(live.powered("led-bulb-10-1"));
         ASSERT_TRUE(live.powered("led-bulb-10-2"));
         // Turning sw1 off must darken led-bulb-10-2 only, while led-bulb-10-1 and led-light-1
         // stay lit.
         live.dispatch("switch.set", "sw1", "off");
         live.until(4);
         EXPECT_TRUE(live.powered("led-bulb-10-1"));
         EXPECT_FALSE(live.powered("led-bulb-10-2"));
         EXPECT_TRUE(live.powered("led-light-1"));
       }},
      {"ApartmentPlanHasFourRoomsAndSevenOpenings", "apartment",
       [](const Document& d) {
         ASSERT_EQ(d.rooms.size(), 4u);
         std::size_t openings = 0;
         // openings is optional per room, and a room without it adds 0 to the count.
         for (const Room& r : d.rooms) openings += r.openings ? r.openings->size() : 0;
         EXPECT_EQ(openings, 7u);
         const Fixture* sw = nullptr;
         for (const Fixture& f : d.fixtures) {
           if (f.id == "sw1") sw = &f;
         }
         ASSERT_NE(sw, nullptr);
         // The fixture sw1 must control exactly one thing, lt2.
         EXPECT_EQ(sw->controls, std::vector<std::string>{"lt2"});
       }},
      {"InverterBatteryBlackoutRunsTheHouseOnTheBattery", "inverter-battery",
       [](const Document& d) {
         LiveRun live(d, "blackout");
         live.until(30);
         EXPECT_TRUE(live.powered("fridge-1"));
         EXPECT_TRUE(live.powered("led-light-1"));
         // A battery current above 1 A during the blackout is taken as the battery discharging.
         EXPECT_GT(live.source("bat1").value("currentA", 0.0), 1);  // discharging
       }},
      {"InverterBatteryBmsCutsTheBatteryOff", "inverter-battery",
       [](const Document& d) {
         LiveRun live(d, "bms");
         live.until(30);
         const auto cut = live.eventsOf("source.overload", "bat1");
         ASSERT_EQ(cut.size(), 1u);
         // The battery cut-off must come no earlier than 12 s into the bms scenario, and after it
         // the kettle must be unpowered.
         EXPECT_GE(cut[0]["timeS"].get<double>(), 12);
         EXPECT_FALSE(live.powered("kettle-1"));
       }},
      {"InverterBatteryChargesAt1500W", "inverter-battery",
       [](const Document& d) {
         LiveRun live(d, "charge");
         live.until(30);
         // The charging power must be 1500 W within 1 W, and the built bat1 must store a state of
         // charge of 80 per cent.
         EXPECT_NEAR(live.source("bat1").value("chargingW", 0.0), 1500, 1);
         const auto battery = std::find_if(d.sources.begin(), d.sources.end(), [](const Source& s) { return s.id == "bat1"; });
         ASSERT_NE(battery, d.sources.end());
         EXPECT_EQ(battery->state->socPercent, 80);
       }},
      {"ThreePhaseEachCircuitHangsOnItsPhase", "three-phase",
       [](const Document& d) {
         const std::vector<std::pair<std::string, std::string>> loads = {
             {"L1", "kettle-1"}, {"L2", "boiler-1"}, {"L3", "washing-machine-1"}};
         // Each phase gets a fresh LiveRun. All three loads go on, then at 3 s that phase's grid
         // voltage is set to 0. By 6 s only the load on the dropped phase may be unpowered.
         for (const auto& [phase, lost] : loads) {
           LiveRun live(d);
           for (const auto& [p, appliance] : loads) live.dispatch("appliance.set", appliance, "on");
           live.until(3);
           live.dispatch("source.voltage", "grid", 0, phase);
           live.until(6);
           for (const auto& [p, appliance] : loads) EXPECT_EQ(live.powered(appliance), p != phase) << phase << " " << appliance;
         }
       }},
      {"TwoGrids3fSurgeOpensTheThreePhaseRelay", "two-grids-3f",
       [](const Document& d) {
         // The input1-surge scenario must open kv1 exactly once for overvoltage within 10 s, and
         // fridge-1 must lose power.
         LiveRun live(d, "input1-surge");
         live.until(10);
         const auto opened = live.eventsOf("relay.opened", "kv1");
         ASSERT_EQ(opened.size(), 1u);
         EXPECT_EQ(opened[0]["cause"], "overvoltage");
         EXPECT_FALSE(live.powered("fridge-1"));
       }},
      {"TwoGrids3fInput1LostTransfersAndReturns", "two-grids-3f",
       [](const Document& d) {
         LiveRun live(d, "input1-lost");
         // The loss and return are passed as 5 s and 60 s, so sw1 must move at 8 s and 90 s.
         transfersAndReturns(live, 5, 60);
       }},
      {"ThreePhaseFloorsPhaseLossCutsEveryFloorAndRecloses", "three-phase-floors",
       [](const Document& d) {
         // The helper's run checks the relay's events. A second run of the same scenario checks
         // the loads: unpowered at 10 s, and powered again by 35 s, after the return at 20 s plus
         // the 10 s restore delay.
         relayOpensAndRecloses(d, "phase-loss", "phase_loss", 20);
         LiveRun live(d, "phase-loss");
         live.until(10);
         EXPECT_FALSE(live.powered("fridge-1"));      // ground floor, L1
         EXPECT_FALSE(live.powered("gas-boiler-1"));  // boiler room, L3
         live.until(35);
         EXPECT_TRUE(live.powered("fridge-1"));
         EXPECT_TRUE(live.powered("gas-boiler-1"));
       }},
      {"ThreePhaseFloorsUnevenLoadsOnlyL1", "three-phase-floors",
       [](const Document& d) {
         LiveRun live(d, "uneven");
         live.until(5);
         // qf2 must carry more than 10 A while qf3 and qf4 stay under 1 A.
         EXPECT_GT(live.deviceCurrentA("qf2"), 10);  // the ground floor's phase breaker
         EXPECT_LT(live.deviceCurrentA("qf3"), 1);
         EXPECT_LT(live.deviceCurrentA("qf4"), 1);
       }},
      {"SolarHv3pBatteryModulesFormOneString", "solar-hv-3p",
       [](const Document& d) {
         std::vector<std::pair<std::string, std::string>> ends;
         for (const Wire& w : d.wires) ends.emplace_back(w.from, w.to);
         // Pairs are compared as (from, to) in that order, so a wire stored the other way round
         // would not match.
         for (const auto& pair : std::vector<std::pair<std::string, std::string>>{{"bat1:DC-", "bat2:DC+"},
                                                                                  {"bat2:DC-", "bat3:DC+"},
                                                                                  {"bat3:DC-", "bat4:DC+"},
                                                                                  {"bat1:DC+", "fu1:DC+.in"},
                                                                                  {"bat4:DC-", "qs1:DC-.in"}}) {
           EXPECT_TRUE(std::find(ends.begin(), ends.end(), pair) != ends.end()) << pair.first;
         }
         for (const Source& s : d.sources) {
           // Every source of type battery must store a state of charge of 80 per cent.
           if (s.type == "battery") EXPECT_EQ(s.state->socPercent, 80) << s.id;
         }
       }},
      {"SolarHv3pEachCircuitLoadsItsPhase", "solar-hv-3p",
       [](const Document& d) {
         LiveRun live(d);
         live.dispatch("appliance.set", "boiler-1", "on");
         live.until(5);
         // With the boiler on, only qf3 may carry more than 8 A; qf2 and qf4 must stay low.
         EXPECT_GT(live.deviceCurrentA("qf3"), 8);  // the L2 circuit
         EXPECT_LT(live.deviceCurrentA("qf2"), 2);
         EXPECT_LT(live.deviceCurrentA("qf4"), 1);
       }},
      {"BackupAtsTransfersToTheStationAndBack", "backup-ats",
       [](const Document& d) {
         LiveRun live(d);
         live.dispatch("appliance.set", "fridge-1", "on");
         live.until(5);
         // The grid is taken away by hand at 5 s, fridge-1 must still be powered at 20 s, and the
         // grid comes back at 20 s. transfersAndReturns then expects moves at 8 s and 50 s and
         // runs to 55 s.
         live.dispatch("source.availability", "grid", false);
         live.until(20);
         EXPECT_TRUE(live.powered("fridge-1"));
         live.dispatch("source.availability", "grid", true);
         transfersAndReturns(live, 5, 20);
       }},
      {"TwoGridsInput1LostTransfersAndReturns", "two-grids",
       [](const Document& d) {
         LiveRun live(d, "input1-lost");
         transfersAndReturns(live, 5, 60);
       }},
      {"GeneratorAtsStartsAndStopsTheGeneratorByItself", "generator-ats",
       [](const Document& d) {
         LiveRun live(d, "outage");
         // The run lasts 3750 s, long enough for sw1's return at 3660 s and a generator stop at
         // least 60 s later, at 3720 s or after.
         live.until(3750);
         const auto modes = live.eventsOf("generator.mode", "gen1");
         // There must be at least three mode events, the first an autostart and the last a stop.
         ASSERT_GE(modes.size(), 3u);
         EXPECT_EQ(modes.front()["reason"], "autostart");
         EXPECT_EQ(modes.back()["to"], "stopped");
         EXPECT_GE(modes.back()["timeS"].get<double>(), 3660 + 60);  // the ATS's stop delay after the return
         const auto moves = live.eventsOf("transfer.switched", "sw1");
         ASSERT_EQ(moves.size(), 2u);
         // The time 3630 + 30 follows the backS + 30 form used by transfersAndReturns.
         EXPECT_EQ(moves[1]["timeS"].get<double>(), 3630 + 30);
       }},
      {"ThreeSourcesKc1ShedsTheWaterHeaterWhileTheKettleRuns", "three-sources",
       [](const Document& d) {
         LiveRun live(d, "night");
         // At 700 s the kettle must run while boiler-1 is off. By 830 s, kc1 must have switched
         // closed at some point after 780 s.
         live.until(700);
         EXPECT_TRUE(live.powered("kettle-1"));
         EXPECT_FALSE(live.powered("boiler-1"));
         bool recloses = false;
         live.until(830);
         // Any single closing event after 780 s is enough to pass.
         for (const Json& e : live.eventsOf("relay.switched", "kc1")) {
           recloses = recloses || (e["timeS"].get<double>() > 780 && e["closed"] == true);
         }
         EXPECT_TRUE(recloses);
       }},
      {"ThreeSourcesGeneratorStartsByItself", "three-sources",
       [](const Document& d) {
         LiveRun live(d, "night");
         // The generator's first mode change must be an autostart within 60 s, with fridge-1
         // powered.
         live.until(60);
         const auto modes = live.eventsOf("generator.mode", "gen1");
         ASSERT_FALSE(modes.empty());
         EXPECT_EQ(modes.front()["reason"], "autostart");
         EXPECT_TRUE(live.powered("fridge-1"));
       }},
      {"StressTestStationRunsDownToTheLastPerCent", "stress-test",
       [](const Document& d) {
         LiveRun live(d, "battery");
         live.until(30);
         EXPECT_TRUE(live.powered("fridge-1"));  // on the station through the ATS
         live.until(1200);
         // The -1 default makes a missing socPercent fail instead of reading as 0.
         EXPECT_EQ(live.source("eco1").value("socPercent", -1.0), 0);
         EXPECT_FALSE(live.powered("fridge-1"));
       }},
      {"StressTestYardShortTripsOnlyTheYardRcbo", "stress-test", [](const Document& d) { onlyTrips(d, "short", "qfd2"); }},
      {"BackupManualChangeoverOnILeavesTheHouseDark", "backup",
       [](const Document& d) {
         LiveRun live(d);
         live.dispatch("appliance.set", "fridge-1", "on");
         live.until(3);
         live.dispatch("source.availability", "grid", false);
         live.until(40);
         EXPECT_EQ(live.deviceState("sw1"), "I");
         EXPECT_FALSE(live.powered("fridge-1"));
       }},
      {"InverterBypassStartsInIIAndTheBypassLeavesTheHouseDarkWithoutGrid", "inverter-bypass",
       [](const Document& d) {
         LiveRun live(d, "bypass");
         live.until(20);
         EXPECT_EQ(live.deviceState("sw1"), "I");
         EXPECT_TRUE(live.powered("fridge-1"));
         live.until(40);
         EXPECT_FALSE(live.powered("fridge-1"));
       }},
      {"InverterBypassBlackoutKeepsTheHouseOnTheInverter", "inverter-bypass",
       [](const Document& d) {
         LiveRun live(d, "blackout");
         live.until(30);
         EXPECT_EQ(live.deviceState("sw1"), "II");
         EXPECT_TRUE(live.powered("fridge-1"));
       }},
      {"BalkonkraftwerkExportsThroughTheMeterAtNoon", "balkonkraftwerk",
       [](const Document& d) {
         LiveRun live(d);
         // Setting pv1's time to 12 * 3600 = 43200 s puts the sun at noon.
         live.dispatch("solar.time", "pv1", 12 * 3600);
         live.until(10);
         const auto* meter = engine::findEntry(live.snapshot().devices, std::string("pu1"));
         ASSERT_NE(meter, nullptr);
         // A meter power below -100 W is what this story counts as export through pu1. The meter
         // record must also be present.
         EXPECT_LT(meter->powerW, -100);
         ASSERT_TRUE(meter->meter);
       }},
      {"BalkonkraftwerkGridLostStopsTheMicroinverterWithoutBackfeed", "balkonkraftwerk",
       [](const Document& d) {
         LiveRun live(d);
         live.dispatch("solar.time", "pv1", 12 * 3600);
         live.until(5);
         live.dispatch("source.availability", "grid", false);
         live.until(10);
         // The -1 default makes a missing outputW fail rather than pass as 0.
         EXPECT_EQ(live.source("mi1").value("outputW", -1.0), 0);
         // No diagnostic code may contain BACKFEED anywhere.
         for (const engine::Diagnostic& diag : live.snapshot().diagnostics) EXPECT_EQ(diag.code.find("BACKFEED"), std::string::npos);
       }},
      {"LongLineRunsHeaterAndBulbWithADrop", "long-line",
       [](const Document& d) {
         LiveRun live(d);
         live.until(30);
         EXPECT_TRUE(live.powered("heater-1"));
         EXPECT_TRUE(live.powered("led-bulb-10-1"));
         const auto* line = engine::findEntry(live.snapshot().lines, std::string("l1"));
         ASSERT_NE(line, nullptr);
         // Line l1 must show more than 5 V of drop while both loads stay powered.
         EXPECT_GT(line->voltageDropV, 5);
       }},
      {"VoltageRelaySagOpensKv1AndRecloses", "voltage-relay",
       [](const Document& d) { relayOpensAndRecloses(d, "sag", "undervoltage", 40); }},
      {"VoltageRelaySurgeOpensKv1AndRecloses", "voltage-relay",
       [](const Document& d) { relayOpensAndRecloses(d, "surge", "overvoltage", 40); }},
      {"RcdRcboLeakBehindTheRcdTripsRcd1Only", "rcd-rcbo", [](const Document& d) { onlyTrips(d, "leak-rcd", "rcd1"); }},
      {"RcdRcboLeakBehindTheRcboTripsQfd1Only", "rcd-rcbo", [](const Document& d) { onlyTrips(d, "leak-rcbo", "qfd1"); }},
      {"HouseWorkshopShortTripsQf8Only", "house-workshop",
       [](const Document& d) { onlyTrips(d, "workshop-short", "qf8"); }},
      {"HouseWorkshopLeakTripsRcd3OnlyNotTheHouseRcd", "house-workshop",
       [](const Document& d) { onlyTrips(d, "workshop-leak", "rcd3"); }},
      {"ApartmentFloorKitchenShortTripsQf4Only", "apartment-floor",
       [](const Document& d) { onlyTrips(d, "kitchen-short", "qf4"); }},
      {"ApartmentFloorSagOpensTheRelay", "apartment-floor",
       [](const Document& d) { relayOpensAndRecloses(d, "sag", "undervoltage", 20); }},
      {"HousePanelsSocketNumbersAndRailOrder", "house-panels",
       [](const Document& d) {
         std::map<std::string, std::string> lineOf;
         for (const Fixture& f : d.fixtures) lineOf[f.id] = f.lineId;
         EXPECT_EQ(lineOf["out2"], "l3");  // the kitchen
         EXPECT_EQ(lineOf["out3"], "l5");  // the garage sockets
         std::vector<std::string> rails;
         for (const Rail& r : d.panel.rails) rails.push_back(r.id);
         // The rails must be stored in the order r2, r1, r3, which the inline note maps to pn1,
         // main, pn2.
         EXPECT_EQ(rails, (std::vector<std::string>{"r2", "r1", "r3"}));  // pn1, main, pn2
       }},
      {"DachaPoleEveningSagsOnTheLongSupplyWithoutATrip", "dacha-pole",
       [](const Document& d) {
         LiveRun live(d, "evening");
         live.until(30);
         EXPECT_TRUE(live.tripped().empty());
         const auto* supply = engine::findEntry(live.snapshot().lines, std::string("l1"));
         ASSERT_NE(supply, nullptr);
         // The drop on l1 must exceed 5 V with no trip, and water-pump-1 must still be powered.
         EXPECT_GT(supply->voltageDropV, 5);
         EXPECT_TRUE(live.powered("water-pump-1"));
       }},
      {"DachaPoleLightningIsTakenByFv1", "dacha-pole",
       [](const Document& d) {
         LiveRun live(d, "lightning");
         live.until(10);
         const auto surges = live.eventsOf("surge", "grid");
         ASSERT_EQ(surges.size(), 1u);
         // The lightning surge from the grid must be absorbed by fv1 alone, and fridge-1 must stay
         // powered.
         EXPECT_EQ(surges[0]["absorbedBy"], Json::array({"fv1"}));
         EXPECT_TRUE(live.powered("fridge-1"));
       }},
      {"StationRuntimeLedLampRunsOnTheStation", "station-runtime",
       [](const Document& d) {
         LiveRun live(d, "evening");
         live.until(60);
         EXPECT_TRUE(live.powered("led-light-1"));
         // The default of 100 makes a missing socPercent fail. Any value below 100 shows the lamp
         // drew from the station.
         EXPECT_LT(live.source("eco1").value("socPercent", 100.0), 100);
       }},
      {"Cottage3dFillsThreeStoreys", "cottage-3d",
       [](const Document& d) {
         // The story checks the room count and the fixture counts by kind. kinds uses operator[],
         // so a kind absent from the document reads 0.
         EXPECT_EQ(d.rooms.size(), 17u);
         std::map<std::string, int> kinds;
         for (const Fixture& f : d.fixtures) ++kinds[f.kind];
         EXPECT_EQ(kinds["outlet"], 28);
         EXPECT_EQ(kinds["light"], 22);
         EXPECT_EQ(kinds["switch"], 14);
         // plan, floors and boards are all optional and must all be set before they are read.
         ASSERT_TRUE(d.plan && d.plan->floors && d.plan->boards);
         EXPECT_EQ(d.plan->floors->size(), 3u);
         std::map<std::string, std::string> boardFloor;
         // A board without a floor maps to an empty string.
         for (const auto& [panel, board] : *d.plan->boards) boardFloor[panel] = board.floor.value_or("");
         EXPECT_EQ(boardFloor["pn1"], "f1");
         EXPECT_EQ(boardFloor["main"], "f2");
       }},
  };
  return table;
}

class TemplateStory : public ::testing::TestWithParam<Story> {};

// Each story checks the document that builtTemplate returns for its template id.
TEST_P(TemplateStory, Holds) { GetParam().check(builtTemplate(GetParam().templateId)); }

// Each story runs under its own name, as Stories/TemplateStory.Holds/<story name>.
INSTANTIATE_TEST_SUITE_P(Stories, TemplateStory, ::testing::ValuesIn(stories()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvel::templates
