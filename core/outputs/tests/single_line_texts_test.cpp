// Ratings of every kind, the texts beside sources, devices and lines, in English and with the
// Ukrainian decimal comma.
#include <gtest/gtest.h>

#include "outputs/single_line_texts.h"
#include "single_line_cases.h"

namespace tarvel::outputs::testing {
namespace {

using editing::testing::englishMessages;

// Builds the Ukrainian messages once, as a copy of the English set with only the locale switched.
// The lambda runs on the first call and the static keeps that one object for every later call. The
// only check that uses it is the 6.3 A breaker, which expects the decimal comma.
const i18n::Messages& ukrainianMessages() {
  static const i18n::Messages m = [] {
    i18n::Messages copy = englishMessages();
    copy.setLocale("uk");
    return copy;
  }();
  return m;
}

// Each case pairs a device spec with the rating text expected beside it on the single-line
// diagram. The kinds from blank to power supply expect an empty string because they carry no
// rating.
TEST(SingleLineTexts, RatingOfEveryKind) {
  struct Case {
    const char* name;
    DeviceSpec spec;
    const char* text;
  };
  // Takes the spec by value, applies the edit lambda to that copy and returns it. Each case can
  // then change one or two fields of a base spec from breakerSpec or sldSpec without building the
  // whole spec by hand.
  auto with = [](DeviceSpec s, auto edit) {
    edit(s);
    return s;
  };
  // A 1P breaker shows only curve and current, "C16". Other poles append ", 2P", and dc prefixes
  // "DC". A fuse shows "gG 25 A", but the DC fuse drops the gG. For the thermal relay, settingA
  // 3.2 wins over maxA 4, and 4 shows only when no setting is given.
  const Case cases[] = {
      {"breaker 1P", breakerSpec(16, "1P"), "C16"},
      {"breaker 2P", breakerSpec(16, "2P"), "C16, 2P"},
      {"breaker DC", with(breakerSpec(16, "2P"), [](DeviceSpec& s) { s.dc = true; }), "DC C16, 2P"},
      {"motor breaker", with(breakerSpec(4, "3P"), [](DeviceSpec& s) { s.motor = MotorRange{2.5, 4, {}}; }),
       "4 A (2.5–4 A)"},
      {"fuse", sldSpec("fuse", 25, "1P"), "gG 25 A"},
      {"DC fuse", with(sldSpec("fuse", 25, "1P"), [](DeviceSpec& s) { s.dc = true; }), "DC 25 A"},
      {"isolator", sldSpec("isolator", 63, "2P"), "63 A, 2P"},
      {"DC isolator", with(sldSpec("isolator", 32, "2P"), [](DeviceSpec& s) { s.dc = true; }), "DC 32 A, 2P"},
      {"rcd", rcdSpec(), "40 A, 30 mA"},
      {"rcbo", with(breakerSpec(16, "1P+N"), [](DeviceSpec& s) { s.kind = "rcbo"; s.residualMa = 30; }), "C16, 30 mA"},
      {"afdd", with(breakerSpec(16, "1P+N"), [](DeviceSpec& s) { s.kind = "afdd"; }), "AFDD C16"},
      {"afdd residual",
       with(breakerSpec(16, "1P+N"), [](DeviceSpec& s) { s.kind = "afdd"; s.residualMa = 30; }), "AFDD C16, 30 mA"},
      {"spd", with(sldSpec("spd", 32, "1P+N"), [](DeviceSpec& s) { s.testClass = "T2"; s.maxKa = 40; }), "T2, 40 kA"},
      {"automatic changeover", atsSpec(), "ATS 63 A"},
      {"manual changeover", sldSpec("changeover", 40, "2P"), "I-0-II 40 A"},
      {"voltage relay", with(sldSpec("voltage_relay", 40, ""), [](DeviceSpec& s) { s.uMinV = 170; s.uMaxV = 250; }),
       "170–250 V"},
      {"phase relay", sldSpec("phase_relay", 5, ""), "phase monitoring"},
      {"phase relay, asymmetry", with(sldSpec("phase_relay", 5, ""), [](DeviceSpec& s) { s.asymmetryV = 40; }),
       "phase monitoring, ΔU 40 V"},
      {"phase selector",
       with(sldSpec("phase_selector", 40, ""), [](DeviceSpec& s) { s.uMinV = 170; s.uMaxV = 250; }),
       "40 A, 170–250 V"},
      {"current relay", with(sldSpec("current_relay", 16, ""), [](DeviceSpec& s) { s.thresholdA = 20; }), "> 20 A"},
      {"time relay", sldSpec("time_relay", 16, ""), "time relay"},
      {"meter", sldSpec("meter", 63, ""), "63 A"},
      {"socket", sldSpec("socket", 16, ""), "16 A"},
      {"current transformer",
       with(sldSpec("current_transformer", 100, ""), [](DeviceSpec& s) { s.secondaryA = 5; }), "100/5 A"},
      {"contactor", sldSpec("contactor", 25, "2P"), "25 A, 2P"},
      {"thermal relay setting",
       with(sldSpec("thermal_relay", 10, ""), [](DeviceSpec& s) { s.settingA = 3.2; s.maxA = 4; }), "3.2 A"},
      {"thermal relay maximum", with(sldSpec("thermal_relay", 10, ""), [](DeviceSpec& s) { s.maxA = 4; }), "4 A"},
      {"blank", sldSpec("blank"), ""},
      {"terminal block", sldSpec("terminal_block"), ""},
      {"indicator", sldSpec("indicator"), ""},
      {"interface relay", sldSpec("intermediate_relay"), ""},
      {"plc", sldSpec("plc"), ""},
      {"power supply", sldSpec("power_supply"), ""},
  };
  // The case name is streamed into the failure message, so a mismatch inside the loop says which
  // case failed.
  for (const Case& c : cases) EXPECT_EQ(deviceRatingText(c.spec, englishMessages()), c.text) << c.name;
  // The same 1P breaker at 6.3 A must come out as "C6,3" under the Ukrainian locale. This shows
  // the number format follows the messages passed in, not a global setting.
  EXPECT_EQ(deviceRatingText(breakerSpec(6.3, "1P"), ukrainianMessages()), "C6,3");
}

// Source ratings read either the Source itself (voltageV, phases) or its SourceSpec (capacity,
// output, peak), depending on the type.
TEST(SingleLineTexts, SourceRatings) {
  struct Case {
    const char* name;
    Source source;
    const char* text;
  };
  // Builds a Source with id type + "1", such as "grid1", and lets the edit lambda fill in the
  // fields that the case tests.
  auto source = [](const std::string& type, auto edit) {
    Source s;
    s.id = type + "1";
    s.type = type;
    // Assigning an empty SourceSpec engages spec. Only then can the edit lambdas write through
    // s.spec-> without a check.
    s.spec = SourceSpec{};
    edit(s);
    return s;
  };
  // Worked numbers: 2048 Wh shows as "2.05 kWh", 5500 W as "5.5 kW", and 800 W stays "800 W".
  // Three phases add the "3~" prefix. The stabilizer reads the same ratedOutputW field as the
  // inverter but is shown in kVA. The solar string's peakW is shown in kWp.
  const Case cases[] = {
      {"one-phase grid", source("grid", [](Source& s) { s.voltageV = 230; }), "~ 230 V"},
      {"three-phase grid", source("grid", [](Source& s) { s.voltageV = 230; s.phases = 3; }), "3~ 230/400 V"},
      // The line-to-line figure follows the phase voltage instead of a fixed 400.
      {"three-phase grid at 220 V", source("grid", [](Source& s) { s.voltageV = 220; s.phases = 3; }),
       "3~ 220/380 V"},
      {"power station", source("power_station", [](Source& s) { s.spec->capacityWh = 2048; }), "2.05 kWh"},
      {"generator", source("generator", [](Source& s) { s.spec->ratedOutputW = 5500; }), "5.5 kW"},
      {"three-phase generator",
       source("generator", [](Source& s) { s.spec->ratedOutputW = 8000; s.phases = 3; }), "3~ 8 kW"},
      {"battery", source("battery", [](Source& s) { s.spec->voltageV = 48; s.spec->capacityAh = 100; }),
       "48 V, 100 Ah"},
      {"inverter", source("inverter", [](Source& s) { s.spec->ratedOutputW = 6000; }), "6 kW"},
      {"pv inverter", source("pv_inverter", [](Source& s) { s.spec->ratedOutputW = 800; }), "800 W"},
      {"solar string", source("solar", [](Source& s) { s.spec->peakW = 3300; }), "3.3 kWp"},
      {"stabilizer", source("stabilizer", [](Source& s) { s.spec->ratedOutputW = 10000; }), "10 kVA"},
  };
  for (const Case& c : cases) EXPECT_EQ(sourceRatingText(c.source, englishMessages()), c.text) << c.name;
}

// Builds a board with breaker qf1 feeding line l1 to panel "Garage", and a socket with two
// appliances. It then reads back the text lines and tooltips of a device, a line and two sources
// through one SingleLineTextBook.
TEST(SingleLineTexts, NodeLinesAndTooltips) {
  Board b = board();
  // Each builder call returns the board, so the whole chain edits one board.
  b.rail("r1", 18).device("qf1", breakerSpec(16, "1P"), 0).line("l1", "pn1").fixture("x1", "socket", "l1");
  b.appliance("a1", "x1").appliance("a2", "x1").panel("pn1", "Garage");
  Document d = b.doc();
  // The label and line name are set on the document after building, so they are long enough to be
  // cut on the diagram.
  d.panel.rails[0].devices[0].label = "Kitchen sockets left";
  d.lines[0].name = "Kitchen and dining room";
  // The two appliance powers add up to 2000 + 500 = 2500 W, which appears as "Pinst 2.5 kW" under
  // the line.
  d.appliances[0].powerW = 2000;
  d.appliances[1].powerW = 500;
  // The generator points at the catalog slug "gen.test", so its display name comes from the entry
  // below and not from the source type.
  d.sources.push_back(generatorSource("gen"));
  d.sources.back().catalogRef = "gen.test";
  CatalogEntry entry;
  entry.slug = "gen.test";
  entry.kind = "generator";
  entry.name = "Petrol generator 5.5 kW";
  entry.names = {{"uk", "Petrol generator 5.5 kW"}, {"en", "Petrol generator 5.5 kW"}};
  // Returns the entry only for its own slug and nullptr for any other. It captures entry by
  // reference, so entry must outlive the book built from it.
  const CatalogLookup lookup = [&](std::string_view slug) { return slug == entry.slug ? &entry : nullptr; };
  const SingleLineTextBook book(d, englishMessages(), lookup);

  // The designation is shown uppercased as "QF1". The third line cuts the label with an ellipsis,
  // while the tooltip keeps the full label on its own line after the rating.
  const SingleLineTexts breaker = book.texts({"qf1", "device", "breaker", 1});
  EXPECT_EQ(breaker.lines, (std::vector<std::string>{"QF1", "C16", "Kitchen socke…"}));
  EXPECT_EQ(breaker.tooltip, "QF1: Circuit breaker C16\nKitchen sockets left");

  // The line name is cut at a different length than the device label. The lines show the cable,
  // the installed power of the appliances, and an arrow to the panel that the line feeds.
  const SingleLineTexts line = book.texts({"l1", "line", "line", 1});
  EXPECT_EQ(line.lines, (std::vector<std::string>{"Kitchen and dinin…", "3×2.5 mm² · 15 m", "Pinst 2.5 kW",
                                                  "→ Garage"}));

  // The grid source is never added in this test, yet it has texts. Its tooltip joins the name and
  // rating on one line with a comma.
  const SingleLineTexts grid = book.texts({"grid", "source", "grid", 1});
  EXPECT_EQ(grid.lines, (std::vector<std::string>{"Grid supply", "~ 230 V"}));
  EXPECT_EQ(grid.tooltip, "Grid supply, ~ 230 V");

  // The node shows the catalog name cut with an ellipsis. The tooltip joins the full name and
  // rating, then repeats the full catalog name on a second line.
  const SingleLineTexts gen = book.texts({"gen", "source", "generator", 1});
  EXPECT_EQ(gen.lines, (std::vector<std::string>{"Petrol generat…", "5.5 kW"}));
  EXPECT_EQ(gen.tooltip, "Petrol generator 5.5 kW, 5.5 kW\nPetrol generator 5.5 kW");

  // With the reference cleared and no lookup at all, the generator falls back to the generic
  // "Generator" name.
  d.sources.back().catalogRef.reset();
  const SingleLineTextBook plain(d, englishMessages(), nullptr);
  EXPECT_EQ(plain.texts({"gen", "source", "generator", 1}).lines.front(), "Generator");
  // An id that matches nothing yields empty lines rather than an error.
  EXPECT_TRUE(plain.texts({"nobody", "device", "breaker", 1}).lines.empty());
}

}  // namespace
}  // namespace tarvel::outputs::testing
