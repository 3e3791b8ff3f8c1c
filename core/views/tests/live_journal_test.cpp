// The live journal: one case per event variant, worded in English, plus a trip raised by a real
// simulation and the bad inputs that must make no entry rather than fail.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "editing/tests/editing_fixtures.h"
#include "engine/tests/board_builder.h"
#include "views/live_journal.h"

namespace tarvel::views {
namespace {

// Only the id, the kind and an on state are set; nothing else of the device is filled in for these
// tests.
Device journalDevice(const std::string& id, const std::string& kind) {
  Device d;
  d.id = id;
  d.spec.kind = kind;
  d.state = "on";
  return d;
}

// A board with one of everything the events name.
Document journalBoard() {
  // Nothing is wired. The board exists so that LiveNames can resolve each id the events mention:
  // one device per kind, one source of each type, a named line and two appliances.
  Document doc;
  Rail rail;
  rail.id = "r1";
  // One device for each kind an event case targets or lists, such as fv1 as the SPD in the surge
  // cases and ps2 as the phase selector.
  for (const auto& [id, kind] : std::vector<std::pair<std::string, std::string>>{
           {"qf1", "breaker"}, {"fu1", "fuse"}, {"rcd1", "rcd"}, {"kv1", "voltage_relay"}, {"ats1", "changeover"},
           {"plc1", "plc"}, {"ps1", "power_supply"}, {"kt1", "current_relay"}, {"fv1", "spd"}, {"ps2", "phase_selector"}}) {
    rail.devices.push_back(journalDevice(id, kind));
  }
  doc.panel.rails.push_back(rail);
  // One source of each type the source events name.
  for (const auto& [id, type] : std::vector<std::pair<std::string, std::string>>{
           {"grid", "grid"}, {"gen", "generator"}, {"b1", "battery"}, {"st1", "stabilizer"}, {"ps", "power_station"},
           {"pv", "pv_inverter"}}) {
    Source s;
    s.id = id;
    s.type = type;
    doc.sources.push_back(s);
  }
  // l1 has a name, so the arc case can show it as "Kitchen (l1)".
  Line l;
  l.id = "l1";
  l.name = "Kitchen";
  doc.lines.push_back(l);
  // Names for the contributor and surge lists; kettle and heater are the only appliance ids the
  // events use.
  for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{{"kettle", "Kettle"}, {"heater", "Heater"}}) {
    Appliance a;
    a.id = id;
    a.name = name;
    doc.appliances.push_back(a);
  }
  return doc;
}

// A parse failure is recorded, but the value is still returned, so the case goes on to report how
// the journal handled it.
Json parsed(const char* text) {
  JsonParseResult r = parseJson(std::string_view(text));
  EXPECT_TRUE(r.ok) << text;
  return r.value;
}

// One row per event variant: the raw event text and the exact level, title and detail expected; an
// empty detail means the entry has none.
struct JournalCase {
  const char* name;
  const char* event;
  const char* level;
  const char* title;
  const char* detail;
};

// Each row exercises one wording rule, and the numbers show the rounding. durationS 59.96 reads as
// 60 s, 5360 W as 5.4 kW with "(starting)" for inrush, and 149.6 V as 150 V. Leakage lists only
// contributors that carry leakageMa. The test cause drops voltage and loads, a null sourceId
// leaves out the source sentence, and an unknown cause or generator reason shows its code.
// Typographic quotes, arrows and the Δ and ≥ signs must match the English messages byte for byte.
const JournalCase kJournalCases[] = {
    {"overload with its heating time in whole seconds",
     R"({"type":"device.tripped","timeS":61.234,"target":"qf1","cause":"overload","measured":{"currentA":32,"ratedA":16,"ratio":2,"voltageV":230,"inputVoltageV":228,"durationS":59.96},"sourceId":"grid","contributors":[{"applianceId":"kettle","powerW":2000,"currentA":8.7,"inrush":false},{"applianceId":"heater","powerW":5360,"currentA":23.3,"inrush":true}]})",
     "error", "QF1 tripped: overload",
     "Current of 32 A (2×In, rated 16 A) for 60 s. Voltage 230 V. Source: Grid. Load: Kettle 2 kW, Heater 5.4 kW (starting)."},
    {"overload without a duration leaves the fragment out",
     R"({"type":"device.tripped","timeS":1,"target":"qf1","cause":"overload","measured":{"currentA":40,"ratedA":16,"ratio":2.5,"voltageV":230},"sourceId":null,"contributors":[]})",
     "error", "QF1 tripped: overload", "Current of 40 A (2.5×In, rated 16 A). Voltage 230 V."},
    {"short circuit with the instantaneous threshold",
     R"({"type":"device.tripped","timeS":1,"target":"qf1","cause":"short_circuit","measured":{"currentA":338.2,"ratedA":16,"ratio":21.14,"voltageV":230,"threshold":160},"sourceId":"grid","contributors":[]})",
     "error", "QF1 tripped: short circuit",
     "Short-circuit current of 338.2 A (instantaneous release threshold 160 A). Voltage 230 V. Source: Grid."},
    {"a blown fuse asks for a new link",
     R"({"type":"device.tripped","timeS":1,"target":"fu1","cause":"short_circuit","blown":true,"measured":{"currentA":500,"ratedA":25,"ratio":20,"voltageV":230,"threshold":250},"sourceId":"grid","contributors":[]})",
     "error", "FU1 blew: short circuit",
     "Short-circuit current of 500 A: the fuse link melted instantly (from 250 A). Voltage 230 V. Replace the fuse link: a "
     "click opens the holder, another click closes it. Source: Grid."},
    {"leakage lists only the leaking appliances",
     R"({"type":"device.tripped","timeS":1,"target":"rcd1","cause":"leakage","measured":{"currentA":0.03,"ratedA":40,"ratio":0,"voltageV":230,"residualMa":30,"ratedResidualMa":30},"sourceId":"grid","contributors":[{"applianceId":"kettle","powerW":2000,"currentA":8.7,"inrush":false,"leakageMa":30},{"applianceId":"heater","powerW":100,"currentA":0.4,"inrush":false}]})",
     "error", "RCD1 tripped: leakage current",
     "Leakage current of 30 mA against an IΔn setting of 30 mA: the difference between L and N went to earth. Voltage 230 "
     "V. Source: Grid. Leaking: Kettle 30 mA."},
    {"the test button names no voltage and no loads",
     R"({"type":"device.tripped","timeS":1,"target":"rcd1","cause":"test","measured":{"currentA":0,"ratedA":40,"ratio":0,"voltageV":230},"sourceId":"grid","contributors":[{"applianceId":"kettle","powerW":2000,"currentA":8.7,"inrush":false}]})",
     "error", "RCD1 tripped: Test button",
     "Test pressed: the device switched off, so it works. Test it like this once a month. Source: Grid."},
    {"an arc names its circuit",
     R"({"type":"device.tripped","timeS":1,"target":"qf1","cause":"arc","measured":{"currentA":3,"ratedA":16,"ratio":0.19,"voltageV":230,"line":"l1"},"sourceId":"grid","contributors":[]})",
     "error", "QF1 tripped: arc fault",
     "Arc on circuit “Kitchen (l1)”: the AFDD detected sparking that circuit breakers and RCDs cannot see (a loose "
     "terminal, a damaged cable). Find and fix the cause, then switch on. Voltage 230 V. Source: Grid."},
    {"a BMS cut-off over its current limit",
     R"({"type":"source.overload","timeS":5,"target":"b1","cause":"current_limit","measured":{"currentA":120,"ratedA":100,"ratio":1.2,"voltageV":12.8,"powerW":1536,"limitW":1280,"durationS":5},"sourceId":"b1","contributors":[]})",
     "error", "Battery: the BMS disconnected the battery: current limit exceeded",
     "Discharge current of 120 A against a BMS limit of 100 A for 5 s. Click the battery in Live to switch it back on. "
     "Voltage 12.8 V. Source: Battery."},
    {"a generator out of fuel",
     R"({"type":"source.overload","timeS":5,"target":"gen","cause":"out_of_fuel","measured":{"currentA":6.5,"ratedA":13,"ratio":0.5,"voltageV":230,"powerW":1500,"limitW":3000},"sourceId":"gen","contributors":[{"applianceId":"kettle","powerW":1500,"currentA":6.5,"inrush":false}]})",
     "error", "Generator: output off: out of fuel",
     "Tank empty at a load of 1.5 kW. Voltage 230 V. Source: Generator. Load: Kettle 1.5 kW."},
    {"a station over its power",
     R"({"type":"source.overload","timeS":5,"target":"ps","cause":"source_overload","measured":{"currentA":10.4,"ratedA":8.7,"ratio":1.2,"voltageV":230,"powerW":2400,"limitW":2000},"sourceId":"ps","contributors":[]})",
     "error", "Power station: output off: source overload",
     "Power of 2.4 kW against a limit of 2 kW, current 10.4 A. Voltage 230 V. Source: Power station."},
    {"sources in parallel",
     R"({"type":"device.tripped","timeS":1,"target":"qf1","cause":"out_of_sync","measured":{"currentA":900,"ratedA":16,"ratio":56.25,"voltageV":230,"against":"gen","loopVoltageV":325.3},"sourceId":"grid","contributors":[]})",
     "error", "QF1 tripped: in parallel with another source",
     "Wired in parallel with “Generator” without a changeover: the sources do not run in step, up to 325.3 V between the "
     "phases, an equalising current of 900 A. Use an I-0-II changeover or an ATS. Voltage 230 V. Source: Grid."},
    {"an unknown cause shows its code",
     R"({"type":"device.tripped","timeS":1,"target":"qf1","cause":"meltdown","measured":{},"contributors":[]})", "error",
     "QF1 tripped: meltdown", ""},
    {"a relay opened below its setting on one phase",
     R"({"type":"relay.opened","timeS":3.2,"target":"kv1","cause":"undervoltage","measured":{"currentA":5,"ratedA":40,"ratio":0.1,"phase":"L2","voltageV":170,"inputVoltageV":170,"threshold":180},"sourceId":"grid","contributors":[{"applianceId":"kettle","powerW":1000,"currentA":5,"inrush":false}]})",
     "warning", "KV1 opened: undervoltage",
     "Voltage on L2 of 170 V is below the 180 V setting. Load of 5 A disconnected. Source: Grid. Disconnected: Kettle."},
    {"a relay opened on an imbalance",
     R"({"type":"relay.opened","timeS":3,"target":"kv1","cause":"asymmetry","measured":{"currentA":0,"ratedA":0,"ratio":0,"phaseVoltages":[230,180,231],"voltageV":180,"inputVoltageV":180,"threshold":40},"sourceId":null,"contributors":[]})",
     "warning", "KV1 opened: phase imbalance",
     "Voltage of 180 V differs from the other phases by more than 40 V (L1 / L2 / L3: 230 / 180 / 231 V)."},
    {"a phase lost", R"({"type":"relay.opened","timeS":3,"target":"kv1","cause":"phase_loss","measured":{"currentA":0}})",
     "warning", "KV1 opened: phase loss", "No voltage: the relay disconnected all phases."},
    {"a relay back",
     R"({"type":"relay.restored","timeS":33,"target":"kv1","voltageV":229.6,"afterS":30})", "info",
     "KV1 reconnected the load", "Voltage of 229.6 V normal for 30 s."},
    {"a transfer to backup",
     R"({"type":"transfer.switched","timeS":8,"target":"ats1","from":"I","to":"II","reason":"main_lost","voltageI":0,"voltageII":230,"afterS":3})",
     "warning", "ATS1: switched to backup (II)",
     "I → II: main input (I) at 0 V: no voltage for over 3 s. Voltage on input II: 230 V."},
    {"a transfer with only the backup live",
     R"({"type":"transfer.switched","timeS":8,"target":"ats1","from":"0","to":"II","reason":"reserve_only","voltageI":0,"voltageII":230,"afterS":3})",
     "warning", "ATS1: switched to backup (II)",
     "0 → II: voltage only on the backup input (II). Voltage on input II: 230 V."},
    {"a surge absorbed with a spent cartridge",
     R"({"type":"surge","timeS":2,"target":"grid","value":60,"absorbedBy":["fv1"],"spent":["fv1"],"exposed":[]})", "warning",
     "Grid: 60 kA surge",
     "The surge went to earth through FV1. FV1: surge above Imax, the cartridge is spent (red window). Replace it: click "
     "the SPD in Live."},
    {"a surge that reached the appliances",
     R"({"type":"surge","timeS":2,"target":"grid","value":5,"absorbedBy":[],"spent":[],"exposed":["kettle","heater"]})",
     "error", "Grid: 5 kA surge",
     "No SPD connected to PE on the way: the surge reached the appliances: Kettle, Heater."},
    {"a surge with nothing on the way",
     R"({"type":"surge","timeS":2,"target":"grid","value":5,"absorbedBy":[],"spent":[],"exposed":[]})", "error",
     "Grid: 5 kA surge", "No SPD connected to PE on the way."},
    {"one phase lost", R"({"type":"source.voltage","timeS":1,"target":"grid","value":0,"phase":"L2"})", "info",
     "Grid: L2 lost", ""},
    {"one phase set", R"({"type":"source.voltage","timeS":1,"target":"grid","value":260,"phase":"L1"})", "info",
     "Grid: L1 voltage 260 V", ""},
    {"all phases set", R"({"type":"source.voltage","timeS":1,"target":"grid","value":210})", "info", "Grid: voltage 210 V",
     ""},
    {"a selector dropped the load",
     R"({"type":"phase.switched","timeS":1,"target":"ps2","from":"L1","to":null,"reason":"out_of_range","phaseVoltages":[150,0,0]})",
     "warning", "PS2 disconnected the load from L1", "Voltage on L1 went outside the setting. L1 / L2 / L3: 150 / 0 / 0 V."},
    {"a selector moved the load",
     R"({"type":"phase.switched","timeS":1,"target":"ps2","from":"L1","to":"L2","reason":"switched","phaseVoltages":[150,230,229]})",
     "info", "PS2 moved the load to L2",
     "Switched to the next healthy phase. L1 / L2 / L3: 150 / 230 / 229 V."},
    {"a generator starting",
     R"({"type":"generator.mode","timeS":1,"target":"gen","from":"stopped","to":"starting","reason":"start"})", "warning",
     "Generator: starting", "stopped → starting (started manually)"},
    {"a generator dry", R"({"type":"generator.mode","timeS":1,"target":"gen","from":"running","to":"out_of_fuel","reason":"out_of_fuel"})",
     "error", "Generator: out of fuel", "running → out of fuel (tank empty)"},
    {"a generator reason without a text shows its code",
     R"({"type":"generator.mode","timeS":1,"target":"gen","from":"running","to":"stopped","reason":"maintenance"})", "info",
     "Generator: stopped", "running → stopped (maintenance)"},
    {"a PLC stopped", R"({"type":"relay.switched","timeS":1,"target":"plc1","closed":false,"reason":"disabled"})",
     "warning", "PLC1: STOP", "The controller was switched to STOP: all outputs open."},
    {"a PLC without supply", R"({"type":"relay.switched","timeS":1,"target":"plc1","closed":false,"reason":"coil_off"})",
     "warning", "PLC1: no supply", "No voltage on the controller’s L–N: all outputs open."},
    {"a power supply on", R"({"type":"relay.switched","timeS":1,"target":"ps1","closed":true,"reason":"coil_on"})", "info",
     "PS1: DC OK", "The supply gets voltage on L–N and gives DC at its output."},
    {"a current relay shedding",
     R"({"type":"relay.switched","timeS":1,"target":"kt1","closed":false,"reason":"current_high","currentA":25.3,"thresholdA":20})",
     "warning", "KT1 opened its contact",
     "Main circuit current of 25.3 A ≥ the 20 A threshold: the secondary load is disconnected."},
    {"a stabilizer on low input",
     R"({"type":"source.mode","timeS":1,"target":"st1","from":"passthrough","to":"protection","reason":"voltage_low","inputVoltageV":149.6})",
     "warning", "Stabilizer: protection: low input voltage",
     "Input 150 V is below its range: the stabilizer cut the output so appliances do not run on low voltage."},
    {"a station on battery",
     R"({"type":"source.mode","timeS":1,"target":"ps","from":"passthrough","to":"inverter","reason":"input_lost"})", "info",
     "Power station: from the battery", "from the grid (bypass) → from the battery (input voltage lost)"},
    {"a station empty", R"({"type":"source.mode","timeS":1,"target":"ps","from":"inverter","to":"empty","reason":"battery_empty"})",
     "warning", "Power station: battery empty", "from the battery → battery empty (SoC 0%)"},
    {"a grid-tie inverter islanding", R"({"type":"pv.status","timeS":1,"target":"pv","from":"producing","to":"islanding"})",
     "error", "PV inverter: islanding!",
     "The grid is gone, but the inverter keeps feeding it: the line is live while it should be dead. A line worker is at risk."},
    {"the grid lost", R"({"type":"source.availability","timeS":1,"target":"grid","value":false})", "warning",
     "Grid: voltage lost", ""},
    {"the grid back", R"({"type":"source.availability","timeS":1,"target":"grid","value":true})", "info",
     "Grid: voltage back", ""},
};

// Every case runs against the same board and English names; SCOPED_TRACE tags each failure with
// the case name, since the loop body carries no other label.
TEST(LiveJournal, EveryEventVariantWordedInEnglish) {
  const Document doc = journalBoard();
  const LiveNames names(doc, editing::testing::englishMessages());
  for (const JournalCase& c : kJournalCases) {
    SCOPED_TRACE(c.name);
    // parsed checks that each table string is valid JSON before it reaches the journal.
    const Json event = parsed(c.event);
    const auto entry = journalEntry(event, names);
    // Every event in the table must make an entry; none of them is a variant the journal skips.
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->level, c.level);
    EXPECT_EQ(entry->title, c.title);
    // Detail is compared whole, so a changed punctuation mark or rounding in any fragment fails
    // the case.
    EXPECT_EQ(entry->detail, c.detail);
    // The entry keeps the event's target id and time unchanged, next to the display name in its
    // title.
    EXPECT_EQ(entry->target, event["target"].get<std::string>());
    EXPECT_DOUBLE_EQ(entry->timeS, event["timeS"].get<double>());
  }
}

// Events the journal has no rule for, or that are not event objects at all, must produce nothing,
// and the list form must skip them without losing order.
TEST(LiveJournal, EventsWithoutARuleMakeNoEntry) {
  const Document doc = journalBoard();
  const LiveNames names(doc, editing::testing::englishMessages());
  // device.changed and appliance.changed, an unknown type, an object with no type, an array, null,
  // and a string equal to a type name: each must give no entry rather than throw.
  for (const char* text : {R"({"type":"device.changed","timeS":1,"target":"qf1","from":"on","to":"off"})",
                           R"({"type":"appliance.changed","timeS":1,"target":"kettle","value":"on"})",
                           R"({"type":"meteor.strike","timeS":1,"target":"qf1"})", R"({"timeS":1})", R"([1,2])", "null",
                           R"("device.tripped")"}) {
    SCOPED_TRACE(text);
    // A false has_value is the only outcome accepted; an exception would fail the test instead.
    EXPECT_FALSE(journalEntry(parsed(text), names).has_value());
  }
  // A list keeps the order of the events that do make entries.
  const Json list = journalJson(parsed(R"([{"type":"source.availability","timeS":1,"target":"grid","value":false},
    {"type":"device.changed","timeS":1,"target":"qf1"}, 7,
    {"type":"source.availability","timeS":2,"target":"grid","value":true}])"),
                                names);
  // Two entries come out, the lost before the back, matching both their times and their positions.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["title"], "Grid: voltage lost");
  EXPECT_EQ(list[1]["title"], "Grid: voltage back");
  // An object rather than an array gives an empty list.
  EXPECT_TRUE(journalJson(parsed("{}"), names).empty());
}

// Each field of the wrong JSON type must drop only what depends on it, not raise a type error.
TEST(LiveJournal, MistypedFieldsDropTheirPartInsteadOfThrowing) {
  const Document doc = journalBoard();
  const LiveNames names(doc, editing::testing::englishMessages());
  // currentA is a string, voltageV null, sourceId a number, contributors an object and timeS
  // absent; the entry still appears, with time 0.
  const auto entry = journalEntry(parsed(R"({"type":"device.tripped","target":"qf1","cause":"overload",
      "measured":{"currentA":"lots","ratedA":16,"ratio":2,"voltageV":null},"sourceId":7,"contributors":{"a":1}})"),
                                  names);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->title, "QF1 tripped: overload");
  // The whole detail is empty even though ratedA and ratio are numbers: without a usable current
  // the overload sentence is dropped, and no other sentence is left.
  EXPECT_EQ(entry->detail, "");
  EXPECT_EQ(entry->timeS, 0);
}

// Numbers are formatted by the active locale, not written with a decimal point everywhere.
TEST(LiveJournal, NumbersInTheLanguagesOwnFormat) {
  i18n::Messages messages;
  // Both locale files are loaded from the source tree into one Messages object; a load that fails
  // stops the test and names the locale.
  for (const char* locale : {"uk", "de"}) {
    std::string text;
    std::ifstream in(std::string(TARVEL_SOURCE_ROOT) + "/assets/locales/" + locale + ".json");
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_TRUE(messages.load(locale, text).ok) << locale;
  }
  // German is switched on after loading; its decimal comma is what the two checks below look for.
  ASSERT_TRUE(messages.setLocale("de"));
  const Document doc = journalBoard();
  // LiveNames takes the German messages, so the names and numbers in the entry follow that locale.
  const LiveNames names(doc, messages);
  const auto entry = journalEntry(parsed(R"({"type":"relay.restored","timeS":3,"target":"kv1","voltageV":229.6,"afterS":1.5})"),
                                  names);
  ASSERT_TRUE(entry.has_value());
  // 229.6 must read as 229,6 and afterS 1.5 as 1,5. Only these fragments are checked, so the test
  // does not depend on the rest of the German wording.
  EXPECT_NE(entry->detail.find("229,6"), std::string::npos) << entry->detail;
  EXPECT_NE(entry->detail.find("1,5"), std::string::npos) << entry->detail;
}

TEST(LiveNames, DisplayNamesByKindOfThing) {
  // The shared board plus a second generator, a second grid and an unnamed line, to show how
  // duplicates and missing names are worded.
  Document doc = journalBoard();
  Source gen2;
  gen2.id = "gen2";
  gen2.type = "generator";
  doc.sources.push_back(gen2);
  Source grid2;
  grid2.id = "grid2";
  grid2.type = "grid";
  doc.sources.push_back(grid2);
  Line unnamed;
  unnamed.id = "l2";
  doc.lines.push_back(unnamed);
  const LiveNames names(doc, editing::testing::englishMessages());
  // Devices show their id in capitals. A named line shows its name and id, an unnamed one its bare
  // id, and appliances their name. Grids show a plain kind name, numbered from the second;
  // generators always show kind and id; an unknown id comes back as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"qf1", "QF1"},          {"l1", "Kitchen (l1)"},      {"l2", "l2"},       {"kettle", "Kettle"},
      {"grid", "Grid"},        {"grid2", "Grid 2"},          {"gen", "Generator (gen)"}, {"gen2", "Generator (gen2)"},
      {"b1", "Battery"},       {"nothing", "nothing"},
  };
  // Streaming the id lets a failure show which lookup went wrong.
  for (const auto& [id, name] : cases) EXPECT_EQ(names.nameOf(id), name) << id;
}

// A C16 breaker carrying twice its rating trips by overload within about a minute, and the
// journal entry the engine's event makes names it, the cause, the current, the ratio and the load.
TEST(LiveJournal, OverloadTripFromARealRun) {
  // A C16 breaker feeding 7360 W at 230 V carries 32 A, twice its 16 A rating, which is the
  // overload the title and the "rated 16 A" text expect.
  auto board = engine::testing::board().grid(1, 230, 0.01).breaker("C16").line(10, 1).appliance(7360);
  auto sim = board.simulation();
  // The simulation handle is tested before use, since the builder's result may be empty.
  ASSERT_TRUE(sim);
  // Collected across steps so the loop condition can stop at the first trip.
  Json events = Json::array();
  // One-second steps up to 200 s, stopping after the first step that yields a trip.
  for (int s = 0; s < 200 && events.empty(); ++s) {
    sim->advance(1);
    // Each snapshot's events are scanned, and types other than device.tripped are ignored.
    for (const Json& e : sim->snapshot().events) {
      if (e.value("type", "") == "device.tripped") events.push_back(e);
    }
  }
  // Exactly one trip: two trips in the same step, or none within 200 s, both fail here.
  ASSERT_EQ(events.size(), 1u);
  // Names come from the simulation's own document, where the builder's appliance is called load-1.
  const LiveNames names(sim->document(), editing::testing::englishMessages());
  // The real engine event is worded through the same journalEntry as the hand-written cases.
  const auto entry = journalEntry(events[0], names);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->title, "QF1 tripped: overload");
  // rfind from position 0 returning 0 is a starts-with test on the detail.
  EXPECT_EQ(entry->detail.rfind("Current of ", 0), 0u) << entry->detail;
  // The duration is left unchecked; only the rating fragment before it is fixed.
  EXPECT_NE(entry->detail.find("rated 16 A) for "), std::string::npos) << entry->detail;
  // 7360 W is worded as 7.4 kW, and the source and load sentences follow in that order.
  EXPECT_NE(entry->detail.find("Source: Grid. Load: load-1 7.4 kW."), std::string::npos) << entry->detail;
}

}  // namespace
}  // namespace tarvel::views
