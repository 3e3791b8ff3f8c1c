// The no-supply explanation, probes, the remote's chips, the timeline model and the edit kinds, on
// boards run by the real engine.
#include <gtest/gtest.h>

#include "editing/tests/editing_fixtures.h"
#include "engine/snapshot.h"
#include "engine/tests/board_builder.h"
#include "views/live_change.h"
#include "views/live_deck.h"
#include "views/live_probes.h"
#include "views/live_texts.h"
#include "views/live_timeline.h"
#include "views/no_supply.h"

namespace tarvel::views {
namespace {

using engine::testing::Board;
using engine::testing::board;

// Shortcut for the English message set shared by every text assertion below.
const i18n::Messages& english() { return editing::testing::englishMessages(); }

// Passes the engine snapshot through its writer and the JSON parser, so probes and the deck read
// the same JSON form a client would get. A parse failure is recorded as a test failure, but the
// parsed value is still returned.
Json snapshotJson(const engine::Simulation& sim) {
  JsonParseResult r = parseJson(engine::writeSnapshot(sim.snapshot()));
  EXPECT_TRUE(r.ok);
  return r.value;
}

// Wires a device's 1P+N outputs as the feed of what comes next.
Board& feedFromOutputs(Board& b, const std::string& device) {
  // PE is always taken from the grid's earth, not from the device, so the next circuit keeps its
  // earth whatever the device does.
  return b.feedFrom({{"L", device + ":L.out"}, {"N", device + ":N.out"}, {"PE", "grid:PE"}});
}

// Two supplies on a manual changeover in `position`, its output feeding a breaker, a circuit and an
// appliance; the main grid may be cut.
Board changeoverBoard(const std::string& reserve, const std::string& position, bool mainAvailable) {
  // The main grid is added first, which is why cutting it below edits `sources[0]`. The reserve is
  // either a second grid or a generator added with `false`; the last no-supply case reports that
  // generator as stopped.
  Board b = board().grid(1, 230, 0.4, "grid");
  if (reserve == "grid2") {
    b.grid(1, 230, 0.4, "grid2");
  } else {
    b.generator(reserve, false);
  }
  b.device("qs1", Json::object({{"kind", "changeover"}, {"ratedA", 63}, {"poles", "1P+N"}, {"widthModules", 4}}), position)
      .wire("grid:L", "qs1:I.L")
      .wire("grid:N", "qs1:I.N")
      .wire(reserve + ":L", "qs1:II.L")
      .wire(reserve + ":N", "qs1:II.N")
      .feedFrom({{"L", "qs1:out.L"}, {"N", "qs1:out.N"}, {"PE", "grid:PE"}})
      .breaker("C16")
      .line(2.5, 20)
      .appliance(1000);
  // Runs after the board is complete, so the flag lands on the already created main grid.
  if (!mainAvailable) b.with([](Json& d) { d["sources"][0]["available"] = false; });
  return b;
}

// One no-supply scenario: a board factory and the expected reasons, short chip text and hint for
// circuit l1.
struct NoSupplyCase {
  const char* name;
  std::function<Board()> build;
  Json reasons;      // of line l1
  const char* shortText;
  const char* hint;
};

TEST(NoSupply, ReasonsPerCircuit) {
  // Reasons are listed nearest to the source first, and the short text joins them with " · " while
  // the hint joins them with "; ".
  const NoSupplyCase cases[] = {
      {"a breaker switched off", [] { return board().grid().breaker("C16", "1P+N", "off").line(2.5, 10).appliance(1000); },
       Json::parse(R"([{"code":"off","device":"qf1"}])"), "⚠ QF1 off", "No supply: QF1 is switched off"},
      {"a tripped RCD and a breaker that is off, nearest to the source first",
       [] {
         Board b = board().grid();
         // The RCD is created already in its tripped state and then wired in series before the
         // breaker.
         b.device("rcd1", Json::parse(R"({"kind":"rcd","ratedA":40,"residualMa":30,"poles":"1P+N"})"), "tripped");
         b.wire("grid:L", "rcd1:L.in").wire("grid:N", "rcd1:N.in");
         feedFromOutputs(b, "rcd1").breaker("C16", "1P+N", "off").line(2.5, 10).appliance(1000);
         return b;
       },
       Json::parse(R"([{"code":"tripped","device":"rcd1"},{"code":"off","device":"qf1"}])"), "⚠ RCD1 tripped · QF1 off",
       "No supply: RCD1 has tripped; QF1 is switched off"},
      {"a light behind an open switch and an open breaker names the switch only",
       [] {
         Board b = board().grid().breaker("C16", "1P+N", "off").line(1.5, 10).appliance(60);
         b.with([](Json& d) {
           // The appliance becomes a light, and a switch in the off state is added on l1
           // controlling it. Although the breaker is off too, only the switch is reported.
           d["fixtures"][0]["kind"] = "light";
           d["fixtures"].push_back({{"id", "sw1"}, {"kind", "switch"}, {"lineId", "l1"}, {"controls", {"out1"}}, {"state", "off"}});
         });
         return b;
       },
       Json::parse(R"([{"code":"switch","id":"sw1"}])"), "⚠ sw1 off", "No supply: Light switch sw1 is off"},
      {"the grid cut", [] { return board().grid().breaker("C16").line(2.5, 10).appliance(1000).with([](Json& d) {
                          d["sources"][0]["available"] = false;
                        }); },
       Json::parse(R"([{"code":"noVoltage","source":"grid"}])"), "⚠ no voltage", "No supply: Source Grid gives no voltage"},
      {"a three-phase appliance on a single-phase circuit",
       [] { return board().grid().breaker("C16").line(2.5, 10).appliance(3000, 1, 3); },
       Json::parse(R"([{"code":"phases"}])"), "⚠ 1 phase",
       "No supply: The appliance is three-phase, but its circuit has fewer than three phase cores"},
      {"a circuit wired to nothing", [] {
         Board b = board().grid();
         // Only PE is fed, so the circuit's L and N connect to nothing and the reason is "unwired"
         // rather than a device or source.
         b.feedFrom({{"PE", "grid:PE"}});
         return b.line(2.5, 10).appliance(1000);
       },
       Json::parse(R"([{"code":"unwired"}])"), "⚠ not wired", "No supply: The circuit is not wired to a source"},
      {"a changeover at 0", [] { return changeoverBoard("grid2", "0", true); },
       Json::parse(R"([{"code":"zero","device":"qs1"}])"), "⚠ QS1 at 0", "No supply: Changeover QS1 is at 0"},
      {"a changeover on the input without voltage, never through from I to II",
       [] { return changeoverBoard("grid2", "I", false); },
       Json::parse(R"([{"code":"position","device":"qs1","position":"I"}])"), "⚠ QS1 at I",
       "No supply: Changeover QS1 is at I: the supply is on the other input"},
      {"nothing live within reach: each source says why",
       [] { return changeoverBoard("gen", "II", false); },
       Json::parse(R"([{"code":"noVoltage","source":"grid"},{"code":"source","source":"gen","mode":"stopped"}])"),
       "⚠ no voltage · Generator: stopped",
       "No supply: Source Grid gives no voltage; Source Generator: stopped"},
  };
  // Every case runs the real engine and then checks both stages. First it checks the codes keyed
  // by line id, each naming the appliance (the builder's default id "load-1") and its reasons.
  // Then it checks the texts built from those codes and the document's names.
  for (const NoSupplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto sim = c.build().simulation();
    ASSERT_TRUE(sim);
    const Json codes = noSupplyCodes(*sim);
    ASSERT_TRUE(codes.contains("l1")) << codes.dump();
    EXPECT_EQ(codes["l1"]["appliance"], "load-1");
    EXPECT_EQ(codes["l1"]["reasons"], c.reasons);
    const LiveNames names(sim->document(), english());
    const Json texts = noSupplyTexts(codes, names);
    EXPECT_EQ(texts["l1"]["short"], c.shortText);
    EXPECT_EQ(texts["l1"]["hint"], c.hint);
  }
}

// A live circuit yields an empty object, not an entry with empty reasons.
TEST(NoSupply, APoweredCircuitNeedsNoExplanation) {
  auto sim = board().grid().breaker("C16").line(2.5, 10).appliance(1000).simulation();
  EXPECT_TRUE(noSupplyCodes(*sim).empty());
  // An appliance that is off needs none either.
  auto off = board().grid().breaker("C16", "1P+N", "off").line(2.5, 10).appliance(1000).with([](Json& d) {
    d["appliances"][0]["state"] = "off";
  }).simulation();
  EXPECT_TRUE(noSupplyCodes(*off).empty());
}

TEST(NoSupply, WordingNamesLabelsAndShowsUnknownCodes) {
  auto sim = board().grid().breaker("C16", "1P+N", "off").line(2.5, 10).appliance(1000).with([](Json& d) {
    // A device label is shown after its designation in curly quotes in the full text.
    d["panel"]["rails"][0]["devices"][0]["label"] = "Kitchen";
  }).simulation();
  const LiveNames names(sim->document(), english());
  const Json texts = noSupplyTexts(noSupplyCodes(*sim), names);
  EXPECT_EQ(texts["l1"]["full"], "QF1 “Kitchen” is switched off");
  // The texts are fed hand-made codes. An unknown code is shown by its raw name, and "restore"
  // with `s` becomes the device plus seconds. An entry with an empty reason list and one that is
  // not an object produce nothing.
  const Json odd = noSupplyTexts(Json::parse(R"({"l1":{"reasons":[{"code":"gremlins"},{"code":"restore","device":"qf1","s":12}]},
      "l2":{"reasons":[]}, "l3": 5})"),
                                 names);
  EXPECT_EQ(odd["l1"]["short"], "⚠ gremlins · QF1 12 s");
  EXPECT_FALSE(odd.contains("l2"));
  EXPECT_FALSE(odd.contains("l3"));
}

// A 2 kW load at 230 V draws 2000 / 230 ≈ 8.7 A. The breaker and line read 230 V while the
// appliance end reads 228 V. A wire has only its net's voltage: current is null and power shows
// the dash.
TEST(Probes, ReadingsByKind) {
  auto sim = board().grid().breaker("C16").line(2.5, 20).appliance(2000).simulation();
  const Json snap = snapshotJson(*sim);
  const LiveNames names(sim->document(), english());
  const Document& doc = sim->document();
  const std::string wire = doc.wires.front().id;
  struct Case {
    const char* kind;
    std::string target;
    Json v, a;
    bool hasPower;
  };
  const Case cases[] = {
      {"device", "qf1", 230.0, 8.7, true},
      {"line", "l1", 230.0, 8.7, true},
      {"appliance", "load-1", 228.0, 8.7, true},
      {"wire", wire, 230.0, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // A full probe record: the target and kind, the time it started, the time last advanced, and
    // the energy so far.
    const Json probe = {{"target", c.target}, {"kind", c.kind}, {"sinceS", 0}, {"lastS", 0}, {"wh", 0}};
    const Json card = probeCard(probe, doc, snap, names);
    EXPECT_EQ(card["values"]["v"], c.v);
    EXPECT_EQ(card["values"]["a"], c.a);
    EXPECT_EQ(card["values"]["w"].is_number(), c.hasPower);
    EXPECT_EQ(card["texts"]["w"] == "—", !c.hasPower);
  }
  // A probe given only target and kind still yields a card. For a wire, the "since" slot carries
  // an explanation and no earth note is attached.
  const Json wireCard = probeCard({{"target", wire}, {"kind", "wire"}}, doc, snap, names);
  EXPECT_EQ(wireCard["since"], "A wire has no current of its own: the voltage of its net is shown");
  EXPECT_TRUE(wireCard["note"].is_null());
}

TEST(Probes, EarthNotesAtTheProbedEnd) {
  // Three cores: PE reaches the grid's earth; two cores: it does not.
  for (int cores : {3, 2}) {
    SCOPED_TRACE(cores);
    auto sim = board().grid().breaker("C16").line(2.5, 20, cores).appliance(2000).simulation();
    const Json snap = snapshotJson(*sim);
    const LiveNames names(sim->document(), english());
    const Json card = probeCard({{"target", "load-1"}, {"kind", "appliance"}}, sim->document(), snap, names);
    ASSERT_TRUE(card["note"].is_object()) << card.dump();
    if (cores == 3) {
      // `rfind` from position 0 returning 0 checks only the prefix, as the measured values after
      // it vary.
      EXPECT_EQ(card["note"]["text"].get<std::string>().rfind("L–PE / N–PE: ", 0), 0u) << card["note"].dump();
    } else {
      EXPECT_EQ(card["note"]["text"], "PE does not reach the source’s earth");
      EXPECT_EQ(card["note"]["level"], "warning");
    }
  }
}

TEST(Probes, EnergyCountsForwardAndRestartsWhenTimeGoesBack) {
  auto sim = board().grid().breaker("C16").line(2.5, 20).appliance(2000).simulation();
  const Document& doc = sim->document();
  // `addProbe` returns the whole list. Its last argument is the start time, so index 0 is the new
  // probe started at 0 s.
  Json probe = addProbe(Json::array(), {{"target", "l1"}, {"kind", "line"}}, 0)[0];
  Json snap = snapshotJson(*sim);
  const double powerW = snap["lines"]["l1"]["powerW"].get<double>();
  snap["timeS"] = 3600;
  // Advancing from 0 s to 3600 s at constant power gives energy in Wh equal to the power in W,
  // e.g. 2000 W for one hour is 2000 Wh.
  probe = advanceProbe(probe, doc, snap);
  EXPECT_NEAR(probe["wh"].get<double>(), powerW, 1e-6);
  // A time earlier than the probe's last time resets the count: energy back to 0, and both start
  // and last time set to the new time.
  snap["timeS"] = 10;  // a restart
  probe = advanceProbe(probe, doc, snap);
  EXPECT_EQ(probe["wh"], 0.0);
  EXPECT_EQ(probe["sinceS"], 10);
  EXPECT_EQ(probe["lastS"], 10);
}

TEST(Probes, AFifthReplacesTheOldestAndNoneTwice) {
  Json probes = Json::array();
  // Four probes fill the list; the next two additions test a duplicate and a fifth.
  for (const char* id : {"a", "b", "c", "d"}) probes = addProbe(probes, {{"target", id}, {"kind", "device"}}, 0);
  // Same target and kind as an existing probe: nothing is added and the old probe keeps its start
  // time 0, not 5.
  probes = addProbe(probes, {{"target", "b"}, {"kind", "device"}}, 5);
  ASSERT_EQ(probes.size(), 4u);
  EXPECT_EQ(probes[1]["sinceS"], 0);  // the probe kept, not a new one
  // Same target with another kind counts as a new probe. The list is full, so the oldest ("a") is
  // dropped and the new one is appended at the end.
  probes = addProbe(probes, {{"target", "b"}, {"kind", "line"}}, 5);  // another kind on the same id
  ASSERT_EQ(probes.size(), 4u);
  std::vector<std::string> targets;
  for (const Json& p : probes) targets.push_back(p["target"].get<std::string>() + "/" + p["kind"].get<std::string>());
  EXPECT_EQ(targets, (std::vector<std::string>{"b/device", "c/device", "d/device", "b/line"}));
}

// The value is assigned only when given, so events without one keep `ScenarioEvent`'s own default
// value.
ScenarioEvent timelineEvent(double atS, const std::string& type, const std::string& target, Json value = nullptr) {
  ScenarioEvent e;
  e.atS = atS;
  e.type = type;
  e.target = target;
  if (!value.is_null()) e.value = value;
  return e;
}

TEST(Timeline, EventTexts) {
  const auto doc = board().grid().breaker("C16").line(2.5, 20).appliance(2000).document();
  const LiveNames names(*doc, english());
  ScenarioEvent outage = timelineEvent(60, "outage.schedule", "grid");
  outage.offS = 7200;
  outage.onS = 14400;
  ScenarioEvent lost = timelineEvent(1, "source.voltage", "grid", 0);
  lost.phase = "L2";
  ScenarioEvent phase = timelineEvent(1, "source.voltage", "grid", 229.6);
  phase.phase = "L1";
  // Volts and charge are rounded to whole numbers (209.6 → 210 V, 49.6 → 50%). A phase voltage of
  // 0 reads "lost", and a leakage of 0 reads as clearing it. Outage times in seconds become hours:
  // 7200 s off is 2 h, 14400 s on is 4 h.
  const std::pair<ScenarioEvent, const char*> cases[] = {
      {timelineEvent(1, "source.voltage", "grid", 209.6), "Grid: 210 V"},
      {phase, "Grid: L1 230 V"},
      {lost, "Grid: L2 lost"},
      {timelineEvent(1, "source.availability", "grid", false), "Grid: voltage lost"},
      {timelineEvent(1, "source.surge", "grid", 20), "Grid: 20 kA surge"},
      {timelineEvent(1, "device.set", "qf1", "tripped"), "QF1 → tripped"},
      {timelineEvent(1, "device.set", "qf1", "II"), "QF1 → II"},
      {timelineEvent(1, "appliance.set", "load-1", "off"), "Switch off load-1"},
      {timelineEvent(1, "fault.short", "l1"), "Short circuit: Circuit l1 (l1)"},
      {timelineEvent(1, "fault.leakage", "load-1", 12.5), "Leakage 12.5 mA: load-1"},
      {timelineEvent(1, "fault.leakage", "load-1", 0), "Clear leakage: load-1"},
      {timelineEvent(1, "fuel.refill", "gen", 2.25), "gen: add 2.25 L of fuel"},
      {timelineEvent(1, "station.soc", "ps", 49.6), "ps: charge 50%"},
      {timelineEvent(1, "switch.set", "sw1", "off"), "sw1: lights off"},
      {outage, "Grid: outage schedule, 2 h off / 4 h on"},
  };
  for (const auto& [event, text] : cases) EXPECT_EQ(scenarioEventText(event, names), text) << event.type;
}

TEST(Timeline, LengthMarksAndTheNextEvent) {
  const auto doc = board().grid().breaker("C16").line(2.5, 20).appliance(2000).document();
  const LiveNames names(*doc, english());
  const std::vector<ScenarioEvent> events = {timelineEvent(10, "appliance.set", "load-1", "off"),
                                             timelineEvent(40, "source.availability", "grid", false),
                                             timelineEvent(40, "fault.short", "l1"),
                                             timelineEvent(80, "source.voltage", "grid", 200)};
  // At 20 s into a 100 s track the fill is 20 / 100 = 0.2. The two events at 40 s share one mark,
  // so four events give three marks. Only the 10 s mark has passed.
  const Json model = timelineModel(events, 20, false, names);
  EXPECT_EQ(model["lengthS"], 100);  // max(80 + 10, ceil(1.25 × 80), 30, 20)
  EXPECT_DOUBLE_EQ(model["fill"].get<double>(), 0.2);
  ASSERT_EQ(model["marks"].size(), 3u);
  // An appliance switch is neutral, a mark holding a short is danger, and a voltage change is
  // warning.
  const char* tones[] = {"neutral", "danger", "warning"};
  const bool passed[] = {true, false, false};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(model["marks"][i]["tone"], tones[i]);
    EXPECT_EQ(model["marks"][i]["passed"], passed[i]);
  }
  EXPECT_EQ(model["marks"][1]["tooltip"], "00:40 · Grid: voltage lost, Short circuit: Circuit l1 (l1)");
  EXPECT_EQ(model["status"], "Next 00:40 · Grid: voltage lost, Short circuit: Circuit l1 (l1)");
  // At 95 s every event is behind, and while recording the status instead counts the four events.
  EXPECT_EQ(timelineModel(events, 95, false, names)["status"], "All events have passed");
  EXPECT_EQ(timelineModel(events, 95, true, names)["status"], "Recording: 4");
  // Without events the track is 30 s, or as long as the run so far.
  EXPECT_EQ(timelineModel({}, 0, true, names)["lengthS"], 30);
  // Without events the run time is rounded up, 45.2 s giving 46 s, and 30 s is the minimum.
  EXPECT_EQ(timelineModel({}, 45.2, true, names)["lengthS"], 46);
}

TEST(LiveDeck, ChipsFollowTheSnapshot) {
  Board b = board().grid().breaker("C16").line(2.5, 20).appliance(2000);
  // A second, already tripped breaker with its own small appliance supplies the "Tripped" and "No
  // supply" chips.
  b.breaker("B10", "1P+N", "tripped").line(1.5, 10).appliance(100);
  auto sim = b.simulation();
  Json snap = snapshotJson(*sim);
  const LiveNames names(sim->document(), english());
  // The deck has four sections keyed by id. The first breaker chip shows its type and poles, the
  // circuit it feeds, and its current, 8.7 A. The appliance behind the tripped breaker reads "No
  // supply".
  Json deck = liveDeck(sim->document(), snap, names);
  std::map<std::string, Json> sections;
  for (const Json& s : deck["sections"]) sections[s["id"].get<std::string>()] = s["chips"];
  ASSERT_EQ(sections.size(), 4u) << deck.dump();
  EXPECT_EQ(sections["breakers"][0]["title"], "QF1 C16, 1P+N");
  EXPECT_EQ(sections["breakers"][0]["sub"], "Circuit l1");
  EXPECT_EQ(sections["breakers"][0]["status"], "8.7 A");
  EXPECT_EQ(sections["breakers"][1]["status"], "Tripped");
  EXPECT_EQ(sections["appliances"][0]["status"], "2 kW");
  EXPECT_EQ(sections["appliances"][1]["status"], "No supply");
  EXPECT_EQ(sections["power"][0]["status"], "Power on");
  EXPECT_EQ(sections["power"][0]["press"]["click"], Json({{"kind", "source"}, {"id", "grid"}}));
  EXPECT_EQ(sections["fault"][0]["status"], "Short circuit");
  EXPECT_EQ(sections["fault"][0]["press"]["command"], Json({{"type", "fault.short"}, {"target", "l1"}}));
  // Only the snapshot changes here. The fault chip's command then switches to clearing, so fault
  // state is read from the snapshot, not the document.
  snap["lines"]["l1"]["shorted"] = true;
  deck = liveDeck(sim->document(), snap, names);
  for (const Json& s : deck["sections"]) {
    if (s["id"] == "fault") {
      EXPECT_EQ(s["chips"][0]["press"]["command"]["type"], "fault.clear");
    }
  }
}

TEST(LiveChange, StatesUpdateAndStructureRestarts) {
  // State edits and a saved scenario need only an update; a longer cable or an extra appliance
  // changes the circuit and needs a restart.
  const auto base = board().grid().breaker("C16").line(2.5, 20).appliance(2000).document();
  struct Case {
    const char* name;
    std::function<void(Document&)> edit;
    LiveChange expected;
  };
  const Case cases[] = {
      {"nothing", [](Document&) {}, LiveChange::Same},
      {"a breaker switched", [](Document& d) { d.panel.rails[0].devices[0].state = "off"; }, LiveChange::Update},
      {"an appliance switched", [](Document& d) { d.appliances[0].state = "off"; }, LiveChange::Update},
      {"a recording saved", [](Document& d) { d.scenarios.push_back(Scenario{"sc1", "Mine", std::nullopt, {}, {}}); },
       LiveChange::Update},
      {"a cable longer", [](Document& d) { d.lines[0].cable.lengthM = 40; }, LiveChange::Restart},
      {"an appliance more", [](Document& d) { d.appliances.push_back(d.appliances[0]); d.appliances[1].id = "x"; },
       LiveChange::Restart},
  };
  for (const Case& c : cases) {
    // Each case edits its own copy, so the shared base stays unchanged for the next comparison.
    Document after = *base;
    c.edit(after);
    EXPECT_EQ(liveChangeOf(*base, after), c.expected) << c.name;
  }
}

// `LiveTexts` takes and returns JSON text. Bad input yields an empty array or empty sections
// rather than an exception.
TEST(LiveTexts, TextInTextOutAndNothingThrows) {
  const std::string documentText = writeJson(board().grid().breaker("C16").line(2.5, 20).appliance(2000).json());
  LiveTexts texts(english());
  // Before a document is set, and after one that cannot be read, every view is empty.
  EXPECT_EQ(texts.journal(R"([{"type":"source.availability","timeS":1,"target":"grid","value":false}])"), "[]");
  // An unreadable document is refused, and the deck stays empty afterwards.
  EXPECT_FALSE(texts.setDocument("{not json"));
  EXPECT_EQ(texts.deck("{}"), R"({"sections":[]})");
  ASSERT_TRUE(texts.setDocument(documentText));
  const Json journal = parseJson(std::string_view(
      texts.journal(R"([{"type":"source.availability","timeS":1,"target":"grid","value":false}, "junk"])"))).value;
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0]["title"], "Grid: voltage lost");
  EXPECT_EQ(texts.journal("oops"), "[]");
  const Json timeline = parseJson(std::string_view(
      texts.timeline(R"([{"atS":5,"type":"fault.short","target":"l1"},{"atS":"x"},3])", 0, false))).value;
  ASSERT_EQ(timeline["marks"].size(), 1u);
  EXPECT_EQ(timeline["marks"][0]["tone"], "danger");

  const std::string switched = [&] {
    Json d = parseJson(std::string_view(documentText)).value;
    d["panel"]["rails"][0]["devices"][0]["state"] = "off";
    return writeJson(d);
  }();
  EXPECT_EQ(liveChangeText(documentText, documentText), "same");
  EXPECT_EQ(liveChangeText(documentText, switched), "update");
  // A changed device state is an update, while text that is not a document ("[]") forces a
  // restart.
  EXPECT_EQ(liveChangeText(documentText, "[]"), "restart");
}

}  // namespace
}  // namespace tarvel::views
