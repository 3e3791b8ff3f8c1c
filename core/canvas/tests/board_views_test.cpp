/*
 * Tests each board view separately: sources, lines, rails, terminal bars, combs and panel frames.
 * Each view is built from a box or a terminal-point map set up by hand, with English messages, and
 * is checked by text, class, data attributes and coordinates. Helpers at the top find nodes by
 * class or exact text and read a group's data pairs. The box fixtures use fixed positions and
 * widths, so each expected coordinate can be traced by hand. Live cases build engine snapshots
 * directly. The last test draws every view, in edit and live form, into one scene and writes it as
 * SVG and as an HTML page into the build directory.
 */
#include "canvas/board_views.h"

#include <gtest/gtest.h>

#include "canvas/tests/node_queries.h"

#include <fstream>
#include <functional>
#include <memory>

#include "canvas/board_view_texts.h"
#include "canvas/scene.h"
#include "canvas/text_fit.h"
#include "catalog/catalog_search.h"
#include "editing/tests/editing_fixtures.h"
#include "engine/snapshot.h"

namespace tarvel::canvas {
namespace {

using editing::testing::board;
using editing::testing::breakerSpec;
using editing::testing::englishMessages;
using namespace testing;

// ---- looking into a drawn group ----

const Node* firstWithClass(const Group& g, std::string_view cls) {
  // Returns the first node that findAll reports, or null when no node has the class. Tests then
  // dereference the result, so a missing class fails through ASSERT_NE or ends the test.
  auto all = findAll(g, [&](const Node& n) { return hasClass(n, cls); });
  return all.empty() ? nullptr : all.front();
}

// Matches the node's text exactly, so a title that fitLine has cut with "…" is not found under its
// full text.
const Node* textNode(const Group& g, std::string_view content) {
  auto all = findAll(g, [&](const Node& n) { return n.tag == "text" && n.text == content; });
  return all.empty() ? nullptr : all.front();
}

// Returns the value of the first pair with that name. An absent name and an empty value both come
// back as "", which is what the comb-group check relies on.
std::string dataOf(const Group& g, std::string_view name) {
  for (const auto& [k, v] : g.data) {
    if (k == name) return v;
  }
  return {};
}

// Every view test uses English messages and "L" phase naming. The live snapshot and line warnings
// are left unset unless a test adds them.
ViewContext viewContext(bool edit = true) {
  ViewContext c;
  c.messages = &englishMessages();
  c.phaseNaming = "L";
  c.edit = edit;
  return c;
}

// ---- sources ----

Source gridSource(const std::string& id, double phases = 1) {
  // phases is set only for 3, so a single-phase grid leaves it empty. ratingLine then falls back
  // to 1 and uses the single-phase text.
  Source s;
  s.id = id;
  s.type = "grid";
  s.voltageV = 230;
  s.frequencyHz = 50;
  if (phases == 3) s.phases = 3;
  return s;
}

Source specSource(const std::string& id, const std::string& type, SourceSpec spec) {
  // The spec is moved into the source's optional spec. An empty {} therefore still counts as
  // present, with every rating missing.
  Source s;
  s.id = id;
  s.type = type;
  s.spec = std::move(spec);
  return s;
}

SourceBox boxOf(const Source& s, double width = 144) {
  // The box sits at (40, 40) and its height is left as the struct default. The terminal test
  // expects y 47, which is the 56 fallback height minus 9.
  SourceBox b;
  b.source = &s;
  b.width = width;
  b.x = 40;
  b.y = 40;
  return b;
}

// "grid" alone gives the bare word. "grid" followed only by digits gives just the number. Any
// other id, including "gridA", is appended whole.
TEST(SourceTitle, GridIsNamedByItsNumberOrItsId) {
  struct Case {
    const char* id;
    const char* expected;
  } cases[] = {
      {"grid", "Grid supply"},
      {"grid3", "Grid supply 3"},
      {"grid2", "Grid supply 2"},
      {"main-in", "Grid supply main-in"},
      {"gridA", "Grid supply gridA"},  // not the word grid plus digits: the whole id
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sourceTitle(gridSource(c.id), &englishMessages()), c.expected) << c.id;
  }
  // Types other than grid look up a message with the id as a parameter.
  EXPECT_EQ(sourceTitle(specSource("eco1", "power_station", {}), &englishMessages()), "Power station eco1");
  EXPECT_EQ(sourceTitle(specSource("mi1", "pv_inverter", {}), &englishMessages()), "PV inverter mi1");
}

// Each case is drawn without a live snapshot, so the second line shows the ratings from the spec.
TEST(SourceView, IdleSecondLineShowsTheRatings) {
  SourceSpec hybrid;
  hybrid.ratedOutputW = 5000;
  hybrid.dcMinV = 40;
  hybrid.dcMaxV = 60;
  hybrid.pvMaxW = 6000;
  hybrid.mode = "self_consumption";
  hybrid.phases = 3;
  Source parallelInverter = specSource("inv1", "inverter", hybrid);
  // The parallel group "sys1" on phase L2 adds ", parallel sys1, L2" after the 3~ mark in the
  // expected line.
  parallelInverter.parallel = ParallelGroup{"sys1", "L2", Json()};
  SourceSpec plain;
  plain.ratedOutputW = 1000;
  plain.dcVoltageV = 12;
  plain.acChargeMaxW = 600;
  SourceSpec stab;
  stab.ratedOutputW = 2000;
  stab.inputMinV = 140;
  stab.inputMaxV = 260;
  SourceSpec bat;
  bat.voltageV = 12.8;
  bat.capacityAh = 100;
  bat.maxDischargeA = 100;
  SourceSpec micro;
  micro.ratedOutputW = 800;
  Source plugged = specSource("mi1", "pv_inverter", micro);
  plugged.fixtureId = "out1";

  struct Case {
    Source source;
    const char* expected;
  } cases[] = {
      {gridSource("grid"), "230 V · 50 Hz"},
      {gridSource("grid", 3), "3 × 230/400 V · 50 Hz"},
      {parallelInverter, "5000 W · DC 40–60 V · PV 6000 W · self-consumption · 3~ · parallel sys1, L2"},
      {specSource("inv2", "inverter", plain), "1000 W · DC 12 V · charging 600 W"},
      {specSource("avr1", "stabilizer", stab), "2 kVA · input 140–260 V"},
      {specSource("bat1", "battery", bat), "12.8 V · 100 Ah · BMS 100 A"},
      {plugged, "800 W · in a socket"},
      {specSource("mi2", "pv_inverter", micro), "800 W · grid-tie"},
      // Missing ratings leave their places empty instead of failing.
      {specSource("gen1", "generator", {}), " W · tank  L"},
  };
  // The box width is 400, so fittedText should not shorten any expected line. A match has to equal
  // one whole text node.
  const Document doc;
  for (const Case& c : cases) {
    const Group g = sourceView(boxOf(c.source, 400), doc, viewContext());
    const auto all = texts(g);
    EXPECT_NE(std::find(all.begin(), all.end(), c.expected), all.end()) << c.expected;
    // Without a snapshot, sourceView adds no badge node, whatever the source type.
    EXPECT_EQ(firstWithClass(g, "source-badge"), nullptr) << "no badge without live data";
  }
}

// A snapshot with one source entry.
engine::Snapshot liveSource(const std::string& id, Json entry) {
  // The snapshot holds one source entry keyed by the same id the view looks up. An id mismatch
  // would silently fall back to the idle rating line, and the badge assertion would then fail.
  engine::Snapshot s;
  s.sources.emplace_back(id, std::move(entry));
  return s;
}

TEST(SourceView, BadgesAndTonesFromTheSnapshot) {
  // Only the input bounds are set, since the low and high cases compare the live input voltage
  // against them.
  SourceSpec stab;
  stab.inputMinV = 140;
  stab.inputMaxV = 260;
  struct Case {
    const char* name;
    Source source;
    Json live;
    const char* badge;
    const char* tone;
  } cases[] = {
      {"grid on", gridSource("grid"), {{"available", true}, {"outputW", 0}}, "VOLTAGE", "ok"},
      {"grid off", gridSource("grid"), {{"available", false}, {"outputW", 0}}, "NO VOLTAGE", "off"},
      {"sun", specSource("pv1", "solar", {}), {{"available", true}, {"outputW", 300}, {"availableW", 400}, {"cloudPercent", 20}},
       "SUN · clouds 20 %", "ok"},
      {"night", specSource("pv1", "solar", {}), {{"available", false}, {"outputW", 0}, {"availableW", 0}}, "NO SUN", "off"},
      {"bms", specSource("b", "battery", {}), {{"mode", "bms_off"}, {"outputW", 0}, {"socPercent", 40}}, "BMS CUT OFF · 40%", "bad"},
      {"flat", specSource("b", "battery", {}), {{"mode", "empty"}, {"outputW", 0}, {"socPercent", 0}}, "FLAT · 0%", "bad"},
      {"discharging", specSource("b", "battery", {}), {{"mode", "ok"}, {"outputW", 120}, {"socPercent", 80.4}},
       "DISCHARGING · 80%", "warn"},
      {"charging", specSource("b", "battery", {}), {{"mode", "ok"}, {"outputW", -50}, {"socPercent", 55}}, "CHARGING · 55%", "ok"},
      {"ready", specSource("b", "battery", {}), {{"mode", "ok"}, {"outputW", 0}, {"socPercent", 100}}, "READY · 100%", "ok"},
      {"pv producing", specSource("mi", "pv_inverter", {}), {{"mode", "producing"}}, "FEEDING THE GRID", "ok"},
      {"pv no grid", specSource("mi", "pv_inverter", {}), {{"mode", "no_grid"}}, "NO GRID", "warn"},
      {"pv islanding", specSource("mi", "pv_inverter", {}), {{"mode", "islanding"}}, "ISLANDING", "bad"},
      {"pv unknown", specSource("mi", "pv_inverter", {}), {{"mode", "anti_islanding"}}, "STANDBY", "off"},
      {"avr working", specSource("avr", "stabilizer", stab), {{"mode", "passthrough"}, {"inputVoltageV", 228.5}},
       "WORKING · input 228.5 V", "ok"},
      {"avr low", specSource("avr", "stabilizer", stab), {{"mode", "protection"}, {"inputVoltageV", 120}},
       "INPUT TOO LOW · input 120 V", "bad"},
      {"avr high", specSource("avr", "stabilizer", stab), {{"mode", "protection"}, {"inputVoltageV", 280}},
       "INPUT TOO HIGH · input 280 V", "bad"},
      {"avr overload", specSource("avr", "stabilizer", stab), {{"mode", "overload"}, {"inputVoltageV", 230}}, "OVERLOAD", "bad"},
      {"avr off", specSource("avr", "stabilizer", stab), {{"mode", "off"}, {"inputVoltageV", 0}, {"restoreInS", nullptr}},
       "OFF", "off"},
      {"avr starting", specSource("avr", "stabilizer", stab),
       {{"mode", "protection"}, {"inputVoltageV", 230}, {"restoreInS", 4.2}}, "STARTING · input 230 V · in 5 s", "warn"},
      {"gen running", specSource("g", "generator", {}), {{"mode", "running"}, {"fuelL", 12.34}}, "RUNNING · 12.3 L", "ok"},
      {"gen starting", specSource("g", "generator", {}), {{"mode", "starting"}, {"fuelL", 5}}, "STARTING · 5 L", "warn"},
      {"gen stopped", specSource("g", "generator", {}), {{"mode", "stopped"}, {"fuelL", 5}}, "STOPPED · 5 L", "off"},
      {"gen no fuel", specSource("g", "generator", {}), {{"mode", "out_of_fuel"}, {"fuelL", 0}}, "OUT OF FUEL · 0 L", "bad"},
      {"inverter battery", specSource("i", "inverter", {}), {{"mode", "inverter"}, {"socPercent", 63}}, "FROM BATTERY · 63%", "warn"},
      {"inverter grid", specSource("i", "inverter", {}), {{"mode", "passthrough"}, {"socPercent", 90}}, "FROM GRID · 90%", "ok"},
      {"station overload", specSource("e", "power_station", {}), {{"mode", "overload"}, {"socPercent", 50}},
       "OVERLOAD · 50%", "bad"},
      {"station empty", specSource("e", "power_station", {}), {{"mode", "empty"}, {"socPercent", 0}}, "BATTERY EMPTY · 0%", "bad"},
      {"raw mode", specSource("e", "power_station", {}), {{"mode", "warming"}, {"socPercent", 50}}, "warming · 50%", "ok"},
  };
  // Each case builds its own snapshot and a non-edit context pointing at it. Then it reads the
  // first badge node's text and its tone-<name> class.
  const Document doc;
  for (const Case& c : cases) {
    const engine::Snapshot snapshot = liveSource(c.source.id, c.live);
    ViewContext context = viewContext(false);
    context.live = &snapshot;
    const Group g = sourceView(boxOf(c.source, 400), doc, context);
    const Node* badge = firstWithClass(g, "source-badge");
    ASSERT_NE(badge, nullptr) << c.name;
    EXPECT_EQ(badge->text, c.badge) << c.name;
    // On failure the full class attribute is printed, which shows which tone was chosen instead.
    EXPECT_TRUE(hasClass(*badge, std::string("tone-") + c.tone)) << c.name << ": " << *badge->attr("class");
  }
}

TEST(SourceView, GeneratorModesAreWrittenInCapitalsInEveryLanguage) {
  // upperCaseText has to handle Cyrillic, Polish and German letters as well as ASCII, because
  // generator mode words are capitalised after translation.
  EXPECT_EQ(upperCaseText("працює, ґанок, їжак"), "ПРАЦЮЄ, ҐАНОК, ЇЖАК");
  EXPECT_EQ(upperCaseText("zażółć gęślą jaźń"), "ZAŻÓŁĆ GĘŚLĄ JAŹŃ");
  EXPECT_EQ(upperCaseText("läuft, Straße"), "LÄUFT, STRAßE");  // ß has no one-letter capital here
}

// Each case checks for one exact text node among everything the view drew in live mode.
TEST(SourceView, LiveSecondLine) {
  struct Case {
    const char* name;
    Source source;
    Json live;
    const char* expected;
  } cases[] = {
      {"battery", specSource("b", "battery", {}),
       {{"mode", "ok"}, {"currentA", -12.46}, {"outputW", -1500}, {"socPercent", 50}, {"remainingS", 3725}},
       "-12.5 A · 1.5 kW · 1:02:05 left"},
      {"grid export", gridSource("grid"), {{"available", true}, {"outputW", -999}}, "export 999 W"},
      {"solar", specSource("pv", "solar", {}), {{"available", true}, {"outputW", 380}, {"availableW", 1200}},
       "380 W / 1.2 kW"},
      {"stabilizer", specSource("avr", "stabilizer", {}), {{"available", true}, {"outputW", 640}, {"mode", "passthrough"}},
       "640 W · output steady"},
      {"stabilizer off", specSource("avr", "stabilizer", {}), {{"available", false}, {"outputW", 10}, {"mode", "off"}}, "0 W"},
      {"hybrid", specSource("inv", "inverter", {}),
       {{"mode", "inverter"},
        {"outputW", 2300},
        {"chargingW", 0},
        {"pvW", 800},
        {"exportW", 0},
        {"onGenerator", true},
        {"remainingS", 1500},
        {"bank", {{"voltageV", 51.2}, {"batteries", 8}, {"series", 4}, {"parallel", 2}}}},
       "2.3 kW · on generator · PV 800 W · 25:00 left · battery 51.2 V 4S2P"},
      {"bank without a parallel count", specSource("inv", "inverter", {}),
       {{"mode", "passthrough"}, {"outputW", 0}, {"chargingW", 450}, {"bank", {{"voltageV", 25.6}, {"batteries", 3}, {"series", 1}, {"parallel", nullptr}}}},
       "0 W · charging 450 W · battery 25.6 V 3"},
  };
  // Boxes are 600 wide so that the long hybrid inverter line fits without being shortened.
  const Document doc;
  for (const Case& c : cases) {
    const engine::Snapshot snapshot = liveSource(c.source.id, c.live);
    ViewContext context = viewContext(false);
    context.live = &snapshot;
    const auto all = texts(sourceView(boxOf(c.source, 600), doc, context));
    // On failure every drawn text is printed, so the actual line can be compared with the expected
    // one.
    EXPECT_NE(std::find(all.begin(), all.end(), c.expected), all.end()) << c.name << ": " << ::testing::PrintToString(all);
  }
}

TEST(SourceView, RootTerminalsAndMarks) {
  SourceSpec spec;
  spec.ratedOutputW = 3000;
  spec.generatorInput = true;
  Source inv = specSource("inv1", "inverter", spec);
  // A width of 14 modules (252 units) leaves room for terminals placed up to x 243.
  SourceBox box = boxOf(inv, 18 * 14);
  // The three gen.* terminals at 207, 225 and 243 set the GEN mark's x to their midpoint. The
  // first terminal is ac_in.L, so terms[1] is the DC+ terminal.
  box.terminals = {{"ac_in.L", "L", 9}, {"dc.DC+", "DC+", 171}, {"gen.L", "L", 207}, {"gen.N", "N", 225}, {"gen.PE", "PE", 243}};
  const Group g = sourceView(box, Document{}, viewContext());
  EXPECT_EQ(g.id, "source:inv1");
  EXPECT_EQ(g.layer, Layer::Sources);
  EXPECT_EQ(dataOf(g, "source-id"), "inv1");
  ASSERT_NE(firstWithClass(g, "sel-outline"), nullptr);
  // The selection outline is UI-only, which is why the SVG export tests never find sel-outline.
  EXPECT_TRUE(firstWithClass(g, "sel-outline")->uiOnly);
  const auto terms = findAll(g, [](const Node& n) { return hasClass(n, "term"); });
  ASSERT_EQ(terms.size(), 5u);
  EXPECT_EQ(*terms[1]->attr("data-ref"), "inv1:dc.DC+");
  // x comes straight from the terminal. y is the 56 default height minus 9.
  EXPECT_EQ(*terms[1]->attr("transform"), "translate(171 47)");
  const Node* gen = textNode(g, "GEN · generator");
  ASSERT_NE(gen, nullptr);
  EXPECT_DOUBLE_EQ(num(*gen, "x"), 225);
  // The mark sits 19 above the box bottom: 56 − 19 = 37.
  EXPECT_DOUBLE_EQ(num(*gen, "y"), 37);
}

// The in mark goes to the middle of 9..45, which is 27, and the out mark to the middle of 99..135,
// which is 117. Both happen to equal the fallbacks used when such terminals are absent.
TEST(SourceView, InAndOutMarksSitUnderTheirTerminals) {
  Source avr = specSource("avr1", "stabilizer", {});
  SourceBox box = boxOf(avr, 144);
  box.terminals = {{"ac_in.L", "L", 9},   {"ac_in.N", "N", 27},   {"ac_in.PE", "PE", 45},
                   {"ac_out.L", "L", 99}, {"ac_out.N", "N", 117}, {"ac_out.PE", "PE", 135}};
  const Group g = sourceView(box, Document{}, viewContext());
  ASSERT_NE(textNode(g, "in"), nullptr);
  EXPECT_DOUBLE_EQ(num(*textNode(g, "in"), "x"), 27);
  EXPECT_DOUBLE_EQ(num(*textNode(g, "out"), "x"), 117);
}

TEST(BoardViewTexts, DurationsReadAsAClock) {
  struct Case {
    double seconds;
    const char* expected;
  } cases[] = {{0, "00:00"},      {59.4, "00:59"},     {59.5, "01:00"},  {3599, "59:59"},
               {3600, "1:00:00"}, {36125, "10:02:05"}, {-5, "00:00"},    {std::nan(""), "00:00"}};
  // Seconds are rounded (59.5 becomes 01:00). An hour field appears only from 3600 s on. Negative
  // values and NaN both read as 00:00.
  for (const Case& c : cases) EXPECT_EQ(formatDuration(c.seconds), c.expected) << c.seconds;
}

TEST(BoardViewTexts, PowersInWattsThenKilowatts) {
  const BoardViewTexts english(&englishMessages());
  // Below 1000 W, power shows whole watts. From 1000 W on it shows kilowatts to one decimal with a
  // trailing .0 dropped, and a negative sign is kept.
  EXPECT_EQ(english.power(999), "999 W");
  EXPECT_EQ(english.power(1000), "1 kW");
  EXPECT_EQ(english.power(1540), "1.5 kW");
  EXPECT_EQ(english.power(-2500), "-2.5 kW");
}

// ---- lines ----

LineBox lineBoxOf(const Document& doc, const std::string& id, double width) {
  // The last line with a matching id wins. The height is fixed at 53 for every test that uses this
  // helper.
  LineBox b;
  for (const Line& l : doc.lines) {
    if (l.id == id) b.line = &l;
  }
  b.width = width;
  b.height = 53;
  return b;
}

// The text x moves right as the number of cores grows: 5 cores in a 162 box give 96, while 3 or 2
// cores in a 126 box give 60. The cable text shares that x at y 17.
TEST(LineView, TextsStartRightOfTheCores) {
  struct Case {
    double cores;
    double width;
    double textX;
  } cases[] = {{5, 162, 96}, {3, 126, 60}, {2, 126, 60}};
  for (const Case& c : cases) {
    auto b = board().line("l1");
    b.mutableDoc().lines[0].cable.cores = c.cores;
    const Document& doc = b.doc();
    const Group g = lineView(lineBoxOf(doc, "l1", c.width), doc, viewContext());
    const Node* name = textNode(g, "Circuit l1");
    ASSERT_NE(name, nullptr);
    EXPECT_DOUBLE_EQ(num(*name, "x"), c.textX) << c.cores;
    const auto cable = findAll(g, [](const Node& n) { return hasClass(n, "line-cable"); });
    ASSERT_EQ(cable.size(), 1u);
    EXPECT_DOUBLE_EQ(num(*cable[0], "x"), c.textX);
    EXPECT_DOUBLE_EQ(num(*cable[0], "y"), 17);
    EXPECT_DOUBLE_EQ(num(*firstWithClass(g, "line-box"), "width"), c.width);
  }
}

TEST(LineView, CableTextAndFixtureRows) {
  auto b = board().line("l1").fixture("out1", "outlet", "l1").fixture("out2", "outlet", "l1").fixture("lt1", "light", "l1").appliance("kettle-1", "out1");
  // Turning out2 into a 32 A three-phase socket changes its row to the "3-phase socket 32 A" form.
  b.mutableDoc().fixtures[1].phases = 3;
  b.mutableDoc().fixtures[1].ratedA = 32;
  const Document& doc = b.doc();
  LineBox box = lineBoxOf(doc, "l1", 126);
  // Each outlet row is given its fixture, its y and the appliance rows under it. Only out1 carries
  // an appliance, so only one node may have data-appliance-id.
  box.outlets = {{&doc.fixtures[0], 40, {{&doc.appliances[0], 53}}}, {&doc.fixtures[1], 66, {}}, {&doc.fixtures[2], 79, {}}};
  const Group g = lineView(box, doc, viewContext());
  const auto all = texts(g);
  // "Kettle" and "2 kW" come from the kettle appliance row. The fixture names carry a ⏚ sign for
  // sockets and none for the light.
  for (const char* expected : {"3×2.5 mm² · 15 m", "⏚ Socket out1", "⏚ 3-phase socket 32 A out2", "Light lt1", "Kettle", "2 kW"}) {
    EXPECT_NE(std::find(all.begin(), all.end(), expected), all.end()) << expected;
  }
  const auto rows = findAll(g, [](const Node& n) { return n.attr("data-appliance-id") != nullptr; });
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows[0]->attr("data-appliance-id"), "kettle-1");
  EXPECT_EQ(dataOf(g, "line-id"), "l1");
}

TEST(LineView, LiveCurrentWarningAndPoweredRows) {
  auto b = board().line("l1").fixture("out1", "outlet", "l1").appliance("kettle-1", "out1");
  const Document& doc = b.doc();
  LineBox box = lineBoxOf(doc, "l1", 126);
  box.outlets = {{&doc.fixtures[0], 40, {{&doc.appliances[0], 53}}}};
  engine::Snapshot snapshot;
  engine::LineSnapshot ls;
  // 8.73 A is rounded to one decimal. The current is right-aligned 5 units inside the 126-wide
  // box, at x 121.
  ls.currentA = 8.73;
  snapshot.lines.emplace_back("l1", ls);
  engine::ApplianceSnapshot as;
  as.on = true;
  as.powered = true;
  as.currentA = 8.7;
  snapshot.appliances.emplace_back("kettle-1", as);
  std::map<std::string, LineWarning, std::less<>> warnings;
  warnings["l1"] = {"breaker off", "The breaker QF1 is off"};
  ViewContext context = viewContext(false);
  context.live = &snapshot;
  context.lineWarnings = &warnings;
  const Group g = lineView(box, doc, context);

  const Node* current = firstWithClass(g, "line-current");
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->text, "8.7 A");
  EXPECT_DOUBLE_EQ(num(*current, "x"), 121);
  EXPECT_EQ(*current->attr("text-anchor"), "end");
  const Node* warning = firstWithClass(g, "line-warning");
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->text, "⚠ breaker off");
  // The warning's long text is the first child node of the warning text.
  ASSERT_FALSE(warning->children.empty());
  EXPECT_EQ(warning->children[0].text, "The breaker QF1 is off");
  const auto all = texts(g);
  // The line current and the powered kettle's 8.7 A both read "8.7 A", so exactly two text nodes
  // match.
  EXPECT_EQ(std::count(all.begin(), all.end(), "8.7 A"), 2) << "the powered appliance shows its current too";
  EXPECT_TRUE(hasClass(*firstWithClass(g, "dot"), "powered"));
}

TEST(LineView, FeederNamesThePanelItFeeds) {
  auto b = board().panel("pn1", "Garage").line("l1", std::string("pn1"));
  const Document& doc = b.doc();
  const Group g = lineView(lineBoxOf(doc, "l1", 126), doc, viewContext());
  const Node* feeds = firstWithClass(g, "line-feeds");
  ASSERT_NE(feeds, nullptr);
  EXPECT_EQ(feeds->text, "→ feeds Garage");
  // The "feeds" text sits at y 48 in the 53-high line box.
  EXPECT_DOUBLE_EQ(num(*feeds, "y"), 48);
}

TEST(LineView, MarkupInANameStaysText) {
  auto b = board().line("l1");
  // The name holds tag-like text. The assertions require that it appear in the markup escaped,
  // with no raw <script> element.
  b.mutableDoc().lines[0].name = "</text><script>alert(1)</script>";
  const Document& doc = b.doc();
  const Group g = lineView(lineBoxOf(doc, "l1", 400), doc, viewContext());
  const std::string svg = markup(g.nodes);
  EXPECT_EQ(svg.find("<script>"), std::string::npos);
  EXPECT_NE(svg.find("&lt;/text&gt;&lt;script&gt;"), std::string::npos);
}

// ---- rails ----

RailBox railBoxOf(const Document& doc, std::size_t i) {
  // The box width is modules × 18, for example 12 modules give 216. The position (40, 174) is only
  // a placement; the assertions read coordinates relative to the group.
  RailBox b;
  b.rail = &doc.panel.rails[i];
  b.x = 40;
  b.y = 174;
  b.width = doc.panel.rails[i].modules * 18;
  return b;
}

const Node* railTitle(const Group& g) { return firstWithClass(g, "rail-title"); }

double titleY(const Group& g) {
  // Reads the y of the first text node, which these tests take to be the rail title.
  const auto t = findAll(g, [](const Node& n) { return n.tag == "text"; });
  return num(*t.front(), "y");
}

TEST(RailView, BedDinRailTitleAndGrips) {
  auto b = board().rail("r1", 12);
  const Document& doc = b.doc();
  const Group edit = railView(railBoxOf(doc, 0), doc, viewContext(true));
  EXPECT_EQ(edit.id, "rail:r1");
  EXPECT_EQ(edit.layer, Layer::Rails);
  EXPECT_NE(textNode(edit, "Rail r1 · 12 mod."), nullptr);
  // In edit mode the title sits 8 above the rail and carries data-rail-id so the page can pick the
  // rail.
  EXPECT_DOUBLE_EQ(titleY(edit), -8);
  EXPECT_EQ(*railTitle(edit)->attr("data-rail-id"), "r1");

  const auto ticks = findAll(edit, [](const Node& n) { return n.tag == "line"; });
  EXPECT_EQ(ticks.size() >= 11u, true);
  const Node* din = firstWithClass(edit, "din");
  ASSERT_NE(din, nullptr);
  // The DIN rail rectangle reaches 6 past each end: x −6 and width 216 + 12, 35 high starting at y
  // 27.5.
  EXPECT_DOUBLE_EQ(num(din->children[0], "x"), -6);
  EXPECT_DOUBLE_EQ(num(din->children[0], "width"), 12 * 18 + 12);
  EXPECT_DOUBLE_EQ(num(din->children[0], "height"), 35);
  EXPECT_DOUBLE_EQ(num(din->children[0], "y"), 27.5);

  const Node* resize = firstWithClass(edit, "rail-resize");
  const Node* gap = firstWithClass(edit, "rail-gap");
  ASSERT_NE(resize, nullptr);
  ASSERT_NE(gap, nullptr);
  EXPECT_TRUE(resize->uiOnly && gap->uiOnly);
  EXPECT_EQ(*resize->attr("data-rail-resize"), "r1");
  EXPECT_EQ(*gap->attr("data-rail-gap"), "r1");
  // The hit areas are centred where the grips belong: (width + 10, 45) and (width / 2, 104).
  EXPECT_DOUBLE_EQ(num(resize->children[1], "x") + 6, 216 + 10);
  EXPECT_DOUBLE_EQ(num(gap->children[1], "y") + 7, 104);

  // The live view has no resize grip, and its title has no data-rail-id.
  const Group live = railView(railBoxOf(doc, 0), doc, viewContext(false));
  EXPECT_EQ(firstWithClass(live, "rail-resize"), nullptr);
  EXPECT_EQ(railTitle(live)->attr("data-rail-id"), nullptr);
}

TEST(RailView, TitleLiftsOverAThreePhaseCombOnTop) {
  const auto make = [](const char* side) {
    auto b = board().rail("r1", 12).device("qf1", breakerSpec(16, "3P"), 0).device("qf2", breakerSpec(16, "3P"), 3);
    for (const char* phase : {"L1", "L2", "L3"}) {
      const std::string key = std::string(phase) + "." + side;
      // All three phase bars carry "cL1" as their group, so they count as one three-phase comb.
      b.comb(std::string("c") + phase, {"qf1:" + key, "qf2:" + key}, std::string("cL1"));
    }
    return b;
  };
  auto top = make("in");
  auto bottom = make("out");
  auto single = board().rail("r1", 12).device("qf1", breakerSpec(), 0).device("qf2", breakerSpec(), 1).comb("c1", {"qf1:L.in", "qf2:L.in"});
  // Only a three-phase comb on the input side lifts the title to −22. A comb on the output side,
  // or a single-phase comb on top, leaves it at −8.
  EXPECT_DOUBLE_EQ(titleY(railView(railBoxOf(top.doc(), 0), top.doc(), viewContext())), -22);
  EXPECT_DOUBLE_EQ(titleY(railView(railBoxOf(bottom.doc(), 0), bottom.doc(), viewContext())), -8);
  EXPECT_DOUBLE_EQ(titleY(railView(railBoxOf(single.doc(), 0), single.doc(), viewContext())), -8);
}

// ---- terminal bars ----

BusBox busBoxOf(const Busbar& bus) {
  BusBox b;
  b.bus = &bus;
  // When pins is unset, 6 pins are used. Width is 20 + 13 per pin + 4, and pin p sits at 26.5 + 13
  // × (p − 1), so pin 1 is at 26.5.
  const int pins = static_cast<int>(bus.pins.value_or(6));
  b.width = 20 + pins * 13 + 4;
  for (int p = 1; p <= pins; ++p) b.pins.push_back({p, 26.5 + (p - 1) * 13});
  return b;
}

TEST(BusView, ColouredBarTagAndOneUnlabelledTerminalPerPin) {
  const Document doc = board().doc();
  const Busbar& nbus = doc.panel.busbars[0];
  const Group g = busView(busBoxOf(nbus), doc, viewContext());
  EXPECT_EQ(dataOf(g, "bus-id"), "nbus");
  const Node* bar = firstWithClass(g, "bus-bar");
  EXPECT_EQ(*bar->attr("fill"), "#dce8fb");
  EXPECT_EQ(*bar->attr("stroke"), "#3b7be0");
  EXPECT_EQ(*bar->attr("rx"), "3");
  const auto terms = findAll(g, [](const Node& n) { return hasClass(n, "term"); });
  // Twelve terminals means the fixture's neutral bar has 12 pins. The last ref is nbus:N.12, since
  // pins are numbered from 1.
  ASSERT_EQ(terms.size(), 12u);
  EXPECT_EQ(*terms[11]->attr("data-ref"), "nbus:N.12");
  EXPECT_EQ(*terms[0]->attr("transform"), "translate(26.5 9)");
  // Bar terminals carry no per-pin labels. The conductor appears once, as the "N" tag text.
  EXPECT_TRUE(findAll(g, [](const Node& n) { return hasClass(n, "term-label"); }).empty());
  EXPECT_NE(textNode(g, "N"), nullptr);
}

// ---- combs ----

TerminalPoints pointsOf(std::initializer_list<TerminalPoint> list) {
  TerminalPoints out;
  // Points are keyed by ref. When two points share a ref, emplace keeps the first.
  for (const TerminalPoint& p : list) out.emplace(p.ref, p);
  return out;
}

TEST(CombView, BelowBottomTerminalsAboveOthers) {
  auto b = board().comb("c1", {"qf1:L.out", "qf2:L.out"}).comb("c2", {"qf1:L.in", "qf2:L.in"});
  const Document& doc = b.doc();
  const TerminalPoints points = pointsOf({{"qf1:L.out", "L", 49, 255, "bottom"},
                                          {"qf2:L.out", "L", 67, 255, "bottom"},
                                          {"qf1:L.in", "L", 49, 183, "top"},
                                          {"qf2:L.in", "L", 67, 183, "top"}});
  // busbars[2] and busbars[3] are the combs c1 and c2 added after the fixture's two terminal bars.
  const auto below = combView(doc.panel.busbars[2], doc, points, viewContext());
  const auto above = combView(doc.panel.busbars[3], doc, points, viewContext());
  ASSERT_TRUE(below && above);
  // A comb on bottom terminals hangs 8 below them, and a comb on top terminals sits 12 above.
  EXPECT_DOUBLE_EQ(below->y, 255 + 8);
  EXPECT_DOUBLE_EQ(above->y, 183 - 12);
  EXPECT_DOUBLE_EQ(below->x, 49 - 5);
  // The bar runs from 5 before the first point to 5 after the last: 49 − 5 = 44 on the left, and
  // 18 + 10 wide for points 18 apart.
  EXPECT_DOUBLE_EQ(num(*firstWithClass(*below, "comb-bar"), "width"), 18 + 10);
  EXPECT_EQ(dataOf(*below, "comb-id"), "c1");
  EXPECT_EQ(dataOf(*below, "comb-group"), "");
  EXPECT_EQ(findAll(*below, [](const Node& n) { return hasClass(n, "comb-tooth"); }).size(), 2u);
  EXPECT_TRUE(firstWithClass(*below, "comb-hit")->uiOnly);
}

TEST(CombView, ThreePhaseGroupStacksItsBarsAndNamesThePhases) {
  auto b = board();
  TerminalPoints points;
  for (int i = 0; i < 3; ++i) {
    const std::string phase = "L" + std::to_string(i + 1);
    b.comb("c" + phase, {"qf1:" + phase + ".in", "qf2:" + phase + ".in"}, std::string("cL1"));
    b.mutableDoc().panel.busbars.back().conductor = phase;
    // qf1's phases sit at 49, 67 and 85, and qf2's at 103, 121 and 139, so the whole group spans
    // 49..139.
    points.emplace("qf1:" + phase + ".in", TerminalPoint{"qf1:" + phase + ".in", phase, 49.0 + 18 * i, 183, "top"});
    points.emplace("qf2:" + phase + ".in", TerminalPoint{"qf2:" + phase + ".in", phase, 103.0 + 18 * i, 183, "top"});
  }
  const Document& doc = b.doc();
  const auto l1 = combView(doc.panel.busbars[2], doc, points, viewContext());
  const auto l2 = combView(doc.panel.busbars[3], doc, points, viewContext());
  ASSERT_TRUE(l1 && l2);
  // Each later phase of a group sits 6 further from the terminals. For top terminals that means a
  // smaller y.
  EXPECT_DOUBLE_EQ(l1->y - l2->y, 6) << "L2 lies 6 further out than L1";
  EXPECT_DOUBLE_EQ(l1->x, l2->x) << "every bar of the group spans the group";
  // Each bar is as wide as the whole group, 139 − 49 + 10 = 100, even though its teeth reach only
  // its own two terminals.
  EXPECT_DOUBLE_EQ(num(*firstWithClass(*l1, "comb-bar"), "width"), 139 - 49 + 10);
  EXPECT_EQ(dataOf(*l2, "comb-group"), "cL1");
  EXPECT_EQ(findAll(*l2, [](const Node& n) { return hasClass(n, "comb-tooth"); }).size(), 2u) << "teeth only to its own";
  EXPECT_NE(textNode(*l2, "L2"), nullptr);

  ViewContext abc = viewContext();
  abc.phaseNaming = "ABC";
  // With ABC naming, the L2 bar is tagged "B".
  EXPECT_NE(textNode(*combView(doc.panel.busbars[3], doc, points, abc), "B"), nullptr);
}

TEST(CombView, NotDrawnWithFewerThanTwoPoints) {
  auto b = board().comb("c1", {"qf1:L.in", "gone:L.in"});
  const Document& doc = b.doc();
  // Only qf1:L.in has a point, since "gone" has none. With fewer than two points, combView returns
  // nothing.
  EXPECT_FALSE(combView(doc.panel.busbars[2], doc, pointsOf({{"qf1:L.in", "L", 49, 183, "top"}}), viewContext()));
}

TEST(CombView, LiveOutlineFollowsTheFirstTerminalsNet) {
  auto b = board().comb("c1", {"qf1:L.in", "qf2:L.in"});
  const Document& doc = b.doc();
  const TerminalPoints points = pointsOf({{"qf1:L.in", "L", 49, 183, "top"}, {"qf2:L.in", "L", 67, 183, "top"}});
  engine::Snapshot snapshot;
  // qf1:L.in lies on net n1, which the grid energises. qf2:L.in lies on n2, which nothing
  // energises.
  snapshot.terminals = std::make_shared<engine::Entries<std::string>>(
      engine::Entries<std::string>{{"qf1:L.in", "n1"}, {"qf2:L.in", "n2"}});
  engine::NetSnapshot live;
  live.energizedBy = {"grid"};
  snapshot.nets = std::make_shared<engine::Entries<engine::NetSnapshot>>(
      engine::Entries<engine::NetSnapshot>{{"n1", live}, {"n2", engine::NetSnapshot{}}});
  ViewContext context = viewContext(false);
  context.live = &snapshot;
  // The bar is live when the first terminal listed in the comb is on an energised net, and the
  // other terminals are ignored. Reversing the list therefore turns the same bar dead.
  EXPECT_TRUE(hasClass(*firstWithClass(*combView(doc.panel.busbars[2], doc, points, context), "comb-bar"), "live"));

  auto reversed = board().comb("c1", {"qf2:L.in", "qf1:L.in"});
  const Document& doc2 = reversed.doc();
  EXPECT_FALSE(hasClass(*firstWithClass(*combView(doc2.panel.busbars[2], doc2, points, context), "comb-bar"), "live"));
}

// ---- frames ----

TEST(FrameView, HeadTitleKindAndInputs) {
  auto b = board().panel("pn1", "Facade box with a very long name indeed", "facade").line("l1", std::string("pn1"));
  b.mutableDoc().lines[0].name = "Feeder";
  const Document& doc = b.doc();
  // The frame is 300 wide and has two inputs from line l1. The first input's x of 190 also limits
  // how far the title may run.
  PanelFrame frame{"pn1", 500, 100, 300, 200, {{"l1:L.end", "L", 190, "l1"}, {"l1:N.end", "N", 208, "l1"}}};
  const Group edit = frameView(frame, doc, viewContext(true));
  EXPECT_EQ(edit.layer, Layer::Frames);
  const Node* head = firstWithClass(edit, "frame-head");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(*head->attr("data-panel-id"), "pn1");
  const auto all = texts(edit);
  // The panel kind "facade" is shown as "on the façade". The two inputs of the same line produce
  // one "from" label between them.
  EXPECT_NE(std::find(all.begin(), all.end(), "on the façade"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "from “Feeder”"), all.end());
  EXPECT_EQ(std::count(all.begin(), all.end(), "from “Feeder”"), 1) << "once per line";
  // The title is cut to min(300 − 42, 190 − 22) − 12 = 156 units at 13 bold.
  const Node* title = textNode(edit, all.front());
  EXPECT_EQ(all.front().substr(all.front().size() - 3), "…");
  EXPECT_LE(textWidthPerUnit(title->text, true) * 13, 156);
  EXPECT_EQ(findAll(edit, [](const Node& n) { return hasClass(n, "term"); }).size(), 2u);
  // In edit mode the frame stroke is something other than the plain frame variable.
  EXPECT_NE(*firstWithClass(edit, "panel-frame")->attr("stroke"), "var(--tv-frame)");

  const Group live = frameView(frame, doc, viewContext(false));
  // In live mode the head has no data-panel-id, so the page cannot select the panel from it.
  EXPECT_EQ(firstWithClass(live, "frame-head")->attr("data-panel-id"), nullptr);
}

// ---- the gallery a person looks at ----

TEST(BoardViewsGallery, WritesEveryViewIntoOneDrawing) {
  auto b = board()
               .panel("pn1", "Garage", "sub")
               .rail("r1", 16)
               .device("qf1", breakerSpec(16, "3P"), 0)
               .device("qf2", breakerSpec(16, "3P"), 3)
               .device("qf3", breakerSpec(), 7)
               .device("qf4", breakerSpec(), 8)
               .line("l1")
               .fixture("out1", "outlet", "l1")
               .appliance("kettle-1", "out1")
               .appliance("tv-1", "out1")
               .fixture("lt1", "light", "l1")
               .appliance("lamp-1", "lt1")
               .line("l2", std::string("pn1"));
  // One three-phase comb group "cL1" is placed on the inputs of the two 3P breakers, with each
  // bar's conductor set to its phase.
  for (const char* phase : {"L1", "L2", "L3"}) {
    const std::string key = std::string(phase) + ".in";
    b.comb(std::string("c") + phase, {"qf1:" + key, "qf2:" + key}, std::string("cL1"));
    b.mutableDoc().panel.busbars.back().conductor = phase;
  }
  // "cb" joins the outputs of the two single-pole breakers. It is the only comb drawn with a live
  // snapshot below.
  b.comb("cb", {"qf3:L.out", "qf4:L.out"});
  Document& doc = b.mutableDoc();
  doc.lines[0].name = "Kitchen sockets";
  doc.lines[0].cable.cores = 5;
  doc.lines[1].name = "Garage feeder";
  doc.appliances[1].catalogRef = "appliance.tv";
  doc.appliances[1].powerW = 120;
  doc.appliances[2].catalogRef = "appliance.led-bulb-10";
  doc.appliances[2].powerW = 10;
  doc.appliances[2].state = "on";

  // Sources of every type.
  SourceSpec gen;
  gen.ratedOutputW = 2800;
  gen.tankL = 15;
  SourceSpec bat;
  bat.voltageV = 51.2;
  bat.capacityAh = 100;
  bat.maxDischargeA = 100;
  SourceSpec inv;
  inv.ratedOutputW = 5000;
  inv.dcVoltageV = 48;
  inv.pvMaxW = 4000;
  inv.generatorInput = true;
  SourceSpec pv;
  pv.peakW = 430;
  pv.panels = 8;
  pv.voltageV = 32;
  SourceSpec micro;
  micro.ratedOutputW = 800;
  SourceSpec avr;
  avr.ratedOutputW = 5000;
  avr.inputMinV = 140;
  avr.inputMaxV = 260;
  SourceSpec eco;
  eco.capacityWh = 1024;
  eco.ratedOutputW = 1800;
  // The order of sources must match sourceTerms and modules, which are indexed in step with
  // doc.sources.
  doc.sources = {gridSource("grid", 3), specSource("gen1", "generator", gen), specSource("bat1", "battery", bat),
                 specSource("inv1", "inverter", inv), specSource("pv1", "solar", pv), specSource("mi1", "pv_inverter", micro),
                 specSource("avr1", "stabilizer", avr), specSource("eco1", "power_station", eco)};
  // Each terminal is centred in its module slot at slot × 18 + 9, so slot 4 gives x 81.
  const auto terms = [](std::vector<std::pair<std::string, std::string>> keys, std::vector<int> slots) {
    std::vector<EdgeTerminal> out;
    for (std::size_t i = 0; i < keys.size(); ++i) out.push_back({keys[i].first, keys[i].second, slots[i] * 18.0 + 9});
    return out;
  };
  const std::vector<std::vector<EdgeTerminal>> sourceTerms = {
      terms({{"L1", "L1"}, {"L2", "L2"}, {"L3", "L3"}, {"N", "N"}, {"PE", "PE"}}, {0, 1, 2, 3, 4}),
      terms({{"L", "L"}, {"N", "N"}, {"PE", "PE"}}, {0, 1, 2}),
      terms({{"DC+", "DC+"}, {"DC-", "DC-"}}, {4, 1}),
      terms({{"ac_in.L", "L"}, {"ac_in.N", "N"}, {"ac_in.PE", "PE"}, {"ac_out.L", "L"}, {"ac_out.N", "N"}, {"ac_out.PE", "PE"},
             {"dc.DC+", "DC+"}, {"dc.DC-", "DC-"}, {"pv.DC+", "DC+"}, {"pv.DC-", "DC-"}, {"gen.L", "L"}, {"gen.N", "N"}, {"gen.PE", "PE"}},
            {0, 1, 2, 4, 5, 6, 9, 8, 12, 11, 15, 16, 17}),
      terms({{"DC+", "DC+"}, {"DC-", "DC-"}}, {4, 1}),
      terms({{"pv.DC+", "DC+"}, {"pv.DC-", "DC-"}, {"ac.L", "L"}, {"ac.N", "N"}, {"ac.PE", "PE"}}, {1, 0, 5, 6, 7}),
      terms({{"ac_in.L", "L"}, {"ac_in.N", "N"}, {"ac_in.PE", "PE"}, {"ac_out.L", "L"}, {"ac_out.N", "N"}, {"ac_out.PE", "PE"}},
            {0, 1, 2, 5, 6, 7}),
      terms({{"ac_in.L", "L"}, {"ac_in.N", "N"}, {"ac_in.PE", "PE"}, {"ac_out.L", "L"}, {"ac_out.N", "N"}, {"ac_out.PE", "PE"}},
            {0, 1, 2, 5, 6, 7}),
  };
  // Widths in modules per source. The inverter gets 18 because its terminals reach slot 17.
  const std::vector<int> modules = {8, 8, 6, 18, 6, 8, 8, 8};

  engine::Snapshot snapshot;
  snapshot.sources = {
      {"grid", {{"available", true}, {"currentA", 12}, {"outputW", 2760}}},
      {"gen1", {{"available", false}, {"outputW", 0}, {"mode", "starting"}, {"fuelL", 11.4}, {"remainingS", nullptr}}},
      {"bat1", {{"available", true}, {"currentA", 9.8}, {"outputW", 500}, {"mode", "ok"}, {"socPercent", 76}, {"remainingS", 35200}}},
      {"inv1", {{"available", true}, {"outputW", 1320}, {"mode", "inverter"}, {"socPercent", 64}, {"chargingW", 0}, {"pvW", 900},
                {"exportW", 0}, {"remainingS", 9000}, {"bank", {{"voltageV", 51.2}, {"batteries", 4}, {"series", 1}, {"parallel", 4}}}}},
      {"pv1", {{"available", true}, {"outputW", 2900}, {"availableW", 3100}, {"cloudPercent", 10}}},
      {"mi1", {{"available", true}, {"outputW", 640}, {"mode", "producing"}}},
      {"avr1", {{"available", false}, {"outputW", 0}, {"mode", "protection"}, {"inputVoltageV", 118}, {"restoreInS", nullptr}}},
      {"eco1", {{"available", true}, {"outputW", 300}, {"mode", "passthrough"}, {"socPercent", 100}, {"chargingW", 0}}},
  };
  engine::LineSnapshot ls;
  ls.currentA = 9.2;
  snapshot.lines.emplace_back("l1", ls);
  engine::ApplianceSnapshot on;
  on.on = on.powered = true;
  on.currentA = 8.7;
  snapshot.appliances = {{"kettle-1", on}, {"lamp-1", on}};
  std::map<std::string, LineWarning, std::less<>> warnings;
  warnings["l1"] = {"TV: switched off", "The TV is switched off"};

  Scene scene;
  scene.width = 1240;
  scene.height = 760;
  // Pass 0 draws the edit views and pass 1 the live views 90 lower. Live group ids get a ":live"
  // suffix so the two copies of each source stay distinct in the scene.
  for (int pass = 0; pass < 2; ++pass) {
    const bool isLive = pass == 1;
    ViewContext context = viewContext(!isLive);
    if (isLive) {
      context.live = &snapshot;
      context.lineWarnings = &warnings;
    }
    const double dy = pass * 90.0;
    double x = 20;
    for (std::size_t i = 0; i < doc.sources.size(); ++i) {
      SourceBox box = boxOf(doc.sources[i], modules[i] * 18.0);
      box.terminals = sourceTerms[i];
      // The first four sources form the upper row at y 30. x is reset at the fifth source, which
      // starts the row at y 210.
      const double top = i < 4 ? 30 : 210;
      if (i == 4) x = 20;
      box.x = x;
      box.y = top + dy;
      x += box.width + 24;
      Group g = sourceView(box, doc, context);
      g.id += isLive ? ":live" : "";
      scene.groups.push_back(std::move(g));
    }
  }

  RailBox rail = railBoxOf(doc, 0);
  rail.x = 60;
  rail.y = 440;
  scene.groups.push_back(frameView(PanelFrame{"main", 30, 384, 400, 270, {}}, doc, viewContext()));
  scene.groups.push_back(railView(rail, doc, viewContext()));
  // Faceplates are another view; terminal points stand in for the devices here.
  TerminalPoints points;
  for (const Rail& r : doc.panel.rails) {
    for (const Device& d : r.devices) {
      for (const char* k : {"L1", "L2", "L3", "L"}) {
        for (int s = 0; s < 2; ++s) {
          const std::string key = std::string(k) + (s == 0 ? ".in" : ".out");
          // k[1] is the phase digit, so "L1" maps to slot 0 and "L3" to slot 2. For "L", k[1] is
          // the terminating zero and the slot is 0.
          int slot = k[1] ? k[1] - '1' : 0;
          // Input points sit 9 below the rail's y and output points 81 below, with the side
          // recorded as top or bottom for combView.
          TerminalPoint p{d.id + ":" + key, k, rail.x + (d.position + slot) * 18 + 9, rail.y + (s == 0 ? 9.0 : 81.0),
                          s == 0 ? "top" : "bottom"};
          points.emplace(p.ref, p);
        }
      }
    }
  }
  ViewContext liveContext = viewContext(false);
  engine::Snapshot energised;
  // Only qf3:L.out is mapped to an energised net, so "cb", whose first terminal it is, draws live.
  // The other combs use the plain edit context.
  energised.terminals = std::make_shared<engine::Entries<std::string>>(engine::Entries<std::string>{{"qf3:L.out", "n1"}});
  engine::NetSnapshot net;
  net.energizedBy = {"grid"};
  energised.nets = std::make_shared<engine::Entries<engine::NetSnapshot>>(engine::Entries<engine::NetSnapshot>{{"n1", net}});
  liveContext.live = &energised;
  for (const Busbar& comb : doc.panel.busbars) {
    if (comb.kind != "comb") continue;
    // combView returns nothing for a comb with fewer than two resolvable points, and such a comb
    // is simply not added.
    if (auto g = combView(comb, doc, points, comb.id == "cb" ? liveContext : viewContext())) scene.groups.push_back(*g);
  }
  BusBox nbus = busBoxOf(doc.panel.busbars[0]);
  nbus.x = 60;
  nbus.y = 600;
  scene.groups.push_back(busView(nbus, doc, viewContext()));
  BusBox pebus = busBoxOf(doc.panel.busbars[1]);
  // The PE bar sits 18 to the right of the neutral bar's end.
  pebus.x = 60 + nbus.width + 18;
  pebus.y = 600;
  scene.groups.push_back(busView(pebus, doc, viewContext()));

  LineBox l1 = lineBoxOf(doc, "l1", 162);
  l1.x = 470;
  l1.y = 420;
  l1.height = 98;
  // out1 carries the kettle and TV rows at 53 and 66. lt1 follows at 79 with no appliance rows.
  l1.outlets = {{&doc.fixtures[0], 40, {{&doc.appliances[0], 53}, {&doc.appliances[1], 66}}}, {&doc.fixtures[1], 79, {}}};
  const char* cores[] = {"L1", "L2", "L3", "N", "PE"};
  // Five start terminals for the five-core cable, at module centres 9, 27, 45, 63 and 81.
  for (int i = 0; i < 5; ++i) l1.terminals.push_back({std::string(cores[i]) + ".start", cores[i], i * 18.0 + 9});
  scene.groups.push_back(lineView(l1, doc, viewContext()));
  LineBox l1Live = l1;
  l1Live.x = 650;
  ViewContext lineLive = viewContext(false);
  lineLive.live = &snapshot;
  lineLive.lineWarnings = &warnings;
  Group liveLine = lineView(l1Live, doc, lineLive);
  liveLine.id += ":live";
  scene.groups.push_back(std::move(liveLine));
  LineBox l2 = lineBoxOf(doc, "l2", 126);
  l2.x = 830;
  l2.y = 420;
  l2.terminals = {{"L.start", "L", 9}, {"N.start", "N", 27}, {"PE.start", "PE", 45}};
  scene.groups.push_back(lineView(l2, doc, viewContext()));
  scene.groups.push_back(frameView(PanelFrame{"pn1", 980, 384, 240, 150, {{"l2:L.end", "L", 130, "l2"}, {"l2:N.end", "N", 148, "l2"}, {"l2:PE.end", "PE", 166, "l2"}}},
                                   doc, viewContext()));

  const std::string svg = writeSvg(scene);
  // Every theme variable must be resolved to a colour in the exported file.
  EXPECT_EQ(svg.find("var(--tv-"), std::string::npos) << "every colour resolves";
  EXPECT_EQ(svg.find("sel-outline"), std::string::npos) << "selection outlines stay on the page";
  // The file goes into the build directory for viewing. The test asserts nothing about the file
  // itself.
  std::ofstream(std::string(TARVEL_BINARY_DIR) + "/board_views_gallery.svg") << svg;
  // The interactive markup as the page gets it, to look at grips and outlines too.
  std::ofstream(std::string(TARVEL_BINARY_DIR) + "/board_views_gallery_page.html")
      << "<html><body><svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1240 760' width='2480'>"
      << [&] {
           std::string out;
           for (const Group& g : scene.groups) {
             // Each group is wrapped in its own translate, because markup emits only the group's
             // nodes. The interactive option keeps grips and outlines, and resolveTheme replaces
             // theme variables.
             out += "<g transform='translate(" + number(g.x) + " " + number(g.y) + ")'>" + markup(g.nodes, {.interactive = true, .resolveTheme = true}) + "</g>";
           }
           return out;
         }()
      << "</svg></body></html>";
}

}  // namespace
}  // namespace tarvel::canvas
