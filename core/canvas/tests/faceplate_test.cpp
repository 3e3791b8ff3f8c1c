/*
 * Tests the faceplate drawing of every rail device kind and the conversion of an engine snapshot
 * into per-device live data. Each test builds a Device, or takes one from the built-in catalog,
 * and draws it with deviceFaceplate. It then finds parts of the returned Node tree by class, tag
 * or data attribute and checks their positions, texts, fills and tooltips. Live data comes either
 * from a hand-built DeviceLive passed through the context or from deviceLive over a Snapshot. The
 * last test writes one SVG per kind to a folder so a person can inspect the drawings.
 */
#include "canvas/faceplate.h"

#include <gtest/gtest.h>

#include "canvas/tests/node_queries.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "canvas/layout.h"
#include "canvas/text_fit.h"
#include "canvas/theme.h"
#include "catalog/catalog.h"
#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "editing/device_commands.h"
#include "editing/tests/editing_fixtures.h"
#include "engine/snapshot.h"

namespace tarvel::canvas {
namespace {

using editing::testing::englishMessages;
using namespace testing;

// ---- looking into a drawing ----

bool hasText(const Node& root, std::string_view t) {
  // Compares whole strings only, so a text that merely contains t does not count.
  for (const std::string& s : texts(root)) {
    if (s == t) return true;
  }
  return false;
}

// A tooltip of the node or of one of its parts.
bool hasTip(const Node& root, std::string_view t) {
  // Searches the whole subtree, so a tooltip on any nested part counts; the match must be exact.
  bool found = false;
  visit(root, [&](const Node& n) { found = found || (n.tag == "title" && n.text == t); });
  return found;
}

// ---- devices ----

Device deviceOf(DeviceSpec spec, std::string state = "on", std::string id = "qf1") {
  // Defaults to a switched-on device with id "qf1", which tests that check ids or states override.
  Device d;
  d.id = std::move(id);
  d.spec = std::move(spec);
  d.state = std::move(state);
  return d;
}

// The 16 A default is what makes lever breakers mark themselves "C16" in the marking and label
// tests.
DeviceSpec specOf(const std::string& kind, double ratedA = 16) {
  DeviceSpec s;
  s.kind = kind;
  s.ratedA = ratedA;
  return s;
}

// Gives every lever device curve C, and gives residual-current kinds 30 mA, which is the "30mA"
// second marking expected later.
DeviceSpec leverSpec(const std::string& kind, const std::string& poles, double width) {
  DeviceSpec s = specOf(kind);
  s.poles = poles;
  s.curve = "C";
  s.widthModules = width;
  if (kind == "rcbo" || kind == "rcd") s.residualMa = 30;
  return s;
}

// Takes the spec a catalog entry would put on the rail, so these tests follow catalog data rather
// than hand-made specs.
DeviceSpec catalogSpec(const std::string& slug) {
  const CatalogEntry* e = builtinCatalog().find(slug);
  EXPECT_NE(e, nullptr) << slug;
  return *editing::railDeviceSpec(*e);
}

// English messages are needed because the tests compare tooltip and marking texts word for word.
FaceplateContext faceContext(const DeviceLive* live = nullptr) {
  FaceplateContext c;
  c.messages = &englishMessages();
  c.live = live;
  return c;
}

// Passing no live data draws the document state alone.
Node draw(const Device& d, const DeviceLive* live = nullptr) { return deviceFaceplate(d, faceContext(live)); }

// ---- levers ----

TEST(FaceplateLevers, OnePerModuleOrPerPoleConductorAtTheirPositions) {
  // Lever slots sit 18 units apart per module: 2 modules give 5 and 23. With 1.5 modules 3 poles
  // the spacing becomes 27, and 1P+N in 1.5 modules puts its two levers 13.5 apart.
  struct Case {
    const char* name;
    DeviceSpec spec;
    std::vector<double> xs;
  };
  const Case cases[] = {
      {"1 module 1P", leverSpec("breaker", "1P", 1), {5}},
      {"2 modules 2P", leverSpec("breaker", "2P", 2), {5, 23}},
      {"1.5 modules 1P+N: one per pole conductor, 0.75 modules apart", leverSpec("breaker", "1P+N", 1.5), {2.75, 16.25}},
      {"1.5 modules 1P", leverSpec("breaker", "1P", 1.5), {9.5}},
      {"4.5 modules 3P", leverSpec("breaker", "3P", 4.5), {9.5, 36.5, 63.5}},
      {"time relay 1 module", specOf("time_relay"), {5}},
  };
  for (const Case& c : cases) {
    const Node face = draw(deviceOf(c.spec));
    std::vector<double> xs;
    // Slot order in the tree is taken as left-to-right order, so the vectors compare directly.
    for (const Node* slot : withClass(face, "lever-slot")) xs.push_back(num(*slot, "x"));
    EXPECT_EQ(xs, c.xs) << c.name;
  }
}

// Tripped sits halfway between on (22) and off (32) at 27, while tripped and off share the green
// flag and the OFF tooltip.
TEST(FaceplateLevers, StateMovesTheLeverAndColoursTheFlag) {
  struct Case {
    const char* state;
    double leverY;
    const char* flag;
    const char* tip;
  };
  const Case cases[] = {{"on", 22, "#d9342b", "I ON: contacts closed"},
                        {"tripped", 27, "#2f9e49", "O OFF: contacts open"},
                        {"off", 32, "#2f9e49", "O OFF: contacts open"}};
  for (const Case& c : cases) {
    const Node face = draw(deviceOf(leverSpec("breaker", "1P", 1), c.state));
    const auto levers = withClass(face, "lever");
    ASSERT_EQ(levers.size(), 1u) << c.state;
    EXPECT_EQ(num(*levers[0], "y"), c.leverY) << c.state;
    const auto flags = withClass(face, "flag");
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(*flags[0]->attr("fill"), c.flag) << c.state;
    EXPECT_TRUE(hasTip(*flags[0], c.tip)) << c.state;
  }
}

TEST(FaceplateLevers, LiveStateOverridesTheDocument) {
  DeviceLive live;
  live.state = "tripped";
  // The document says "on" but the live state says "tripped", so a lever at 27 proves the live
  // value wins.
  const Node face = draw(deviceOf(leverSpec("breaker", "1P", 1), "on"), &live);
  EXPECT_EQ(num(*withClass(face, "lever")[0], "y"), 27);
}

// A one-module device has no room beside its lever, so the button goes below it (y 48, shorter
// height 5.5). Wider devices put it at the top (y 22) at the right edge, whose x grows by 36 units
// for two more modules (25 to 61).
TEST(FaceplateLevers, ResidualTestButtonUnderTheLeverWhenNarrowTopRightOtherwise) {
  struct Case {
    const char* kind;
    double width;
    double x, y, h;
    const char* tip;
  };
  const Case cases[] = {
      {"rcbo", 1, 4.5, 48, 5.5, "“Test”: in Live, checks that the RCD trips on leakage"},
      {"rcbo", 2, 25, 22, 8, "“Test”: in Live, checks that the RCD trips on leakage"},
      {"rcd", 4, 61, 22, 8, "“Test”: in Live, checks that the RCD trips on leakage"},
      {"afdd", 2, 25, 22, 8, "“Test”: in Live, checks that the AFDD trips on an arc"},
  };
  for (const Case& c : cases) {
    // The button carries the device id in data-rcd-test, so "qfd3" is used to check it is not the
    // default id.
    const Node face = draw(deviceOf(leverSpec(c.kind, "1P+N", c.width), "on", "qfd3"));
    const auto buttons = findAll(face, [](const Node& n) { return n.attr("data-rcd-test") != nullptr; });
    ASSERT_EQ(buttons.size(), 1u) << c.kind << c.width;
    EXPECT_EQ(*buttons[0]->attr("data-rcd-test"), "qfd3");
    const Node* body = nullptr;
    // The last rect child is taken as the button body.
    for (const Node& ch : buttons[0]->children) {
      if (ch.tag == "rect") body = &ch;
    }
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(num(*body, "x"), c.x) << c.kind << c.width;
    EXPECT_EQ(num(*body, "y"), c.y) << c.kind << c.width;
    EXPECT_EQ(num(*body, "height"), c.h) << c.kind << c.width;
    EXPECT_TRUE(hasTip(*buttons[0], c.tip));
  }
  // A plain breaker has no residual or arc protection, so it must draw no test button at all.
  const Node plain = draw(deviceOf(leverSpec("breaker", "1P", 1)));
  EXPECT_TRUE(findAll(plain, [](const Node& n) { return n.attr("data-rcd-test") != nullptr; }).empty());
}

// ---- markings and the paper label ----

std::string mainOf(const Node& face) {
  // The main marking is the first "marking" node without a data-marking attribute; an empty string
  // means there is none.
  for (const Node* n : withClass(face, "marking")) {
    if (!n->attr("data-marking")) return n->text;
  }
  return "";
}

std::string secondOf(const Node& face) {
  // The second marking is the first node anywhere that carries data-marking, whatever its class.
  const auto n = findAll(face, [](const Node& x) { return x.attr("data-marking") != nullptr; });
  return n.empty() ? "" : n[0]->text;
}

TEST(FaceplateMarkings, TextsByKind) {
  struct Case {
    const char* name;
    DeviceSpec spec;
    const char* main;
    const char* second;
  };
  // These entries are read once into named specs; the others are read inline in the table.
  DeviceSpec motor = catalogSpec("breaker.motor.2.5-4a");
  DeviceSpec dcBreaker = catalogSpec("breaker.dc.c63.2p");
  DeviceSpec afdd = catalogSpec("afdd.c16.1pn");
  DeviceSpec afddRcbo = catalogSpec("afdd.rcbo.c16.30ma");
  DeviceSpec timeRelay = catalogSpec("relay.time.16a");
  DeviceSpec phaseRelay = catalogSpec("relay.phase.asymmetry");
  // An empty expected string means no such marking is drawn or its text is empty, as for the plain
  // breaker, the meter and the socket.
  const Case cases[] = {
      {"breaker", leverSpec("breaker", "1P", 1), "C16", ""},
      {"motor breaker", motor, "2.5–4A", "Ir 4A"},
      {"DC breaker", dcBreaker, "C63", "DC"},
      {"rcd", catalogSpec("rcd.40a.30ma"), "40A", "30mA"},
      {"rcbo", catalogSpec("rcbo.c16.30ma"), "C16", "30mA"},
      {"afdd", afdd, "C16", "AFDD"},
      {"afdd with residual", afddRcbo, "C16", "AFDD 30mA"},
      {"fuse", catalogSpec("fuse.gg25.1p"), "25A", "gG"},
      {"isolator", catalogSpec("isolator.2p.63a"), "63A", "I-0"},
      {"DC isolator", catalogSpec("isolator.dc.2p.125a"), "125A", "DC · I-0"},
      {"DC fuse", catalogSpec("fuse.dc.32a"), "32A", "DC"},
      {"spd", catalogSpec("spd.t2.1pn.40ka"), "T2", "40kA"},
      {"changeover common-top", catalogSpec("changeover.mod.2p.40a"), "40A", "I-0-II"},
      {"changeover ATS", catalogSpec("changeover.ats.2p.40a"), "40A", "ATS · AUTO"},
      {"current relay", catalogSpec("relay.current.16a"), "PR 10A", "priority 16A"},
      {"phase relay", phaseRelay, "PMR", "11-14 · ΔU 40V"},
      {"phase selector", catalogSpec("selector.phase.16a"), "PS 16A", "180–250 V"},
      {"time relay", timeRelay, "TR", "23–7"},
      {"meter", catalogSpec("meter.1p.63a"), "kWh", ""},
      {"contactor", catalogSpec("contactor.2p.25a"), "KM 25A", "A1–A2 170V+"},
      {"intermediate relay", catalogSpec("relay.intermediate.2co"), "KL 2CO", "8A"},
      {"power supply", catalogSpec("psu.24v.60w"), "24V DC", "60W"},
      {"thermal relay", catalogSpec("thermal.2.5-4a"), "2.5–4A", "95-96 · 97-98"},
      {"socket", catalogSpec("socket.din.16a"), "", ""},
  };
  // Each case draws the device in its default "on" state without live data.
  for (const Case& c : cases) {
    const Node face = draw(deviceOf(c.spec));
    EXPECT_EQ(mainOf(face), c.main) << c.name;
    EXPECT_EQ(secondOf(face), c.second) << c.name;
  }
}

TEST(FaceplateMarkings, MainMarkingShrinksToTheWidth) {
  const Node face = draw(deviceOf(catalogSpec("relay.current.16a")));
  for (const Node* n : withClass(face, "marking")) {
    if (n->attr("data-marking")) continue;
    EXPECT_LT(num(*n, "font-size"), 8.5);  // "PR 10A" is wider than 29 units at 8.5
    EXPECT_EQ(num(*n, "y"), 60);
  }
}

// In manual mode the main marking shows the position after "MAN" and the second says manual. While
// counting, 2.3 s left is shown as "3s", so the remaining time is not rounded to the nearest
// second.
TEST(FaceplateMarkings, ChangeoverShowsManualModeAndCountdown) {
  const Device ats = deviceOf(catalogSpec("changeover.ats.2p.40a"), "I");
  DeviceLive manual;
  // Manual mode with no target and no countdown.
  manual.transfer = DeviceLive::Transfer{.manual = true, .to = std::nullopt, .inS = std::nullopt};
  EXPECT_EQ(mainOf(draw(ats, &manual)), "MAN I");
  EXPECT_EQ(secondOf(draw(ats, &manual)), "ATS · manual");
  DeviceLive counting;
  counting.transfer = DeviceLive::Transfer{.manual = false, .to = "II", .inS = 2.3};
  EXPECT_EQ(mainOf(draw(ats, &counting)), "→II 3s");
}

// Spaces are collapsed before fitting, and the font drops from 5 to 3.4 when one line is too long.
// At 3.4 each line holds 16 characters: the second line is cut to 15 and ends with an ellipsis,
// and a single long word is split at character 16.
TEST(FaceplateLabel, FitsOneOrTwoLinesAndHidesTheSecondMarking) {
  struct Case {
    const char* label;
    double width;
    std::vector<std::string> lines;
    double size;
  };
  const Case cases[] = {
      {"Hall", 1, {"Hall"}, 5},
      {"  Kitchen   sockets ", 2, {"Kitchen sockets"}, 3.4},  // 15 > 11 characters at 5, ≤ 16 at 3.4
      {"Kitchen sockets and the big fridge freezer", 2, {"Kitchen sockets", "and the big fri…"}, 3.4},
      {"Supercalifragilistic", 2, {"Supercalifragili", "stic"}, 3.4},
  };
  for (const Case& c : cases) {
    Device d = deviceOf(leverSpec("rcbo", "1P+N", c.width));
    d.label = c.label;
    const Node face = draw(d);
    const auto labels = withClass(face, "paper-label");
    ASSERT_EQ(labels.size(), 1u) << c.label;
    std::vector<std::string> lines;
    for (const Node& ch : labels[0]->children) {
      if (ch.tag == "text") {
        lines.push_back(ch.text);
        EXPECT_EQ(num(ch, "font-size"), c.size) << c.label;
      }
    }
    EXPECT_EQ(lines, c.lines) << c.label;
    // The tooltip keeps the full label with spaces collapsed, so text cut from the drawing can
    // still be read.
    EXPECT_TRUE(hasTip(*labels[0], collapseSpaces(c.label))) << c.label;
    // A label hides the second marking ("30mA" here) but keeps the main one.
    EXPECT_EQ(secondOf(face), "") << c.label;
    EXPECT_EQ(mainOf(face), "C16") << c.label;
  }
}

// A label of spaces only counts as blank, so no paper label is drawn and the second marking
// returns. Ghost drawings never show a label.
TEST(FaceplateLabel, BlankLabelAndGhostsShowNone) {
  Device d = deviceOf(leverSpec("rcbo", "1P+N", 2));
  d.label = "   ";
  EXPECT_TRUE(withClass(draw(d), "paper-label").empty());
  EXPECT_EQ(secondOf(draw(d)), "30mA");
  d.label = "Hall";
  FaceplateContext ghost = faceContext();
  ghost.ghost = Ghost::Ok;
  EXPECT_TRUE(withClass(deviceFaceplate(d, ghost), "paper-label").empty());
}

// ---- displays and live parts ----

TEST(FaceplateDisplays, RelayDigits) {
  // Without live data the display shows dashes and is dimmed. With live data but no value it is
  // dark (empty). Values are rounded and right-aligned to three characters: 7.6 gives "  8".
  struct Case {
    const char* name;
    bool hasDisplay;
    std::optional<double> value;
    const char* shown;
  };
  const Case cases[] = {{"no live data", false, std::nullopt, "- - -"},
                        {"dark", true, std::nullopt, ""},
                        {"7.6 V", true, 7.6, "  8"},
                        {"231.4 V", true, 231.4, "231"},
                        {"0 V", true, 0, "  0"}};
  const Device relay = deviceOf(catalogSpec("relay.voltage.40a"));
  for (const Case& c : cases) {
    DeviceLive live;
    live.hasDisplay = c.hasDisplay;
    live.display = c.value;
    // The live pointer is passed only when the case has a display, so the first case also covers
    // drawing without live data.
    const Node face = draw(relay, c.hasDisplay ? &live : nullptr);
    const auto display = withClass(face, "display");
    ASSERT_EQ(display.size(), 1u) << c.name;
    EXPECT_EQ(display[0]->text, c.shown) << c.name;
    EXPECT_EQ(display[0]->attr("opacity") != nullptr, !c.hasDisplay) << c.name;  // dim only without data
  }
}

// Without live data the LED follows the document state: green when on, red when off. Live data
// overrides it: red when open, amber and blinking while restoring.
TEST(FaceplateDisplays, StatusLedFollowsTheRelay) {
  struct Case {
    const char* name;
    std::optional<bool> closed;
    bool restoring;
    std::string state;
    std::string_view colour;
    bool blink;
  };
  const Case cases[] = {{"idle on", std::nullopt, false, "on", "#35d05a", false},
                        {"idle off", std::nullopt, false, "off", "#ee3b2f", false},
                        {"closed", true, false, "on", "#35d05a", false},
                        {"open", false, false, "on", "#ee3b2f", false},
                        {"restoring", false, true, "on", "#f5a623", true}};
  for (const Case& c : cases) {
    DeviceLive live;
    live.hasDisplay = true;
    live.relayClosed = c.closed;
    live.restoring = c.restoring;
    // c.closed tests whether the optional holds a value, not the value itself, so the "open" case
    // with false still passes live data.
    const Node face = draw(deviceOf(catalogSpec("relay.phase.contact"), c.state), c.closed ? &live : nullptr);
    const auto leds = withClass(face, "status-led");
    ASSERT_EQ(leds.size(), 1u) << c.name;
    EXPECT_EQ(hasClass(*leds[0], "blink"), c.blink) << c.name;
    bool found = false;
    visit(*leds[0], [&](const Node& n) { found = found || (n.attr("fill") && *n.attr("fill") == c.colour); });
    EXPECT_TRUE(found) << c.name;
  }
}

// Energy is shown in kWh: below 10 kWh with three decimals, from 10 kWh with one (10000 Wh is
// "10.0", 123456 Wh is "123.5"). 9999.7 Wh also shows "10.0", so the switch follows the rounded
// value. With no reading the two meter models draw different dash patterns.
TEST(FaceplateDisplays, MeterEnergy) {
  struct Case {
    const char* slug;
    std::optional<double> wh;
    const char* shown;
  };
  const Case cases[] = {{"meter.1p.63a", 9999, "9.999"},   {"meter.1p.63a", 10000, "10.0"},
                        {"meter.1p.63a", 0, "0.000"},      {"meter.1p.63a", 9999.7, "10.0"},
                        {"meter.1p.63a", std::nullopt, "- - - - -"}, {"meter.1p.45a.1m", std::nullopt, "-----"},
                        {"meter.3p.100a", 123456, "123.5"}};
  for (const Case& c : cases) {
    DeviceLive live;
    // The second Meter value is the power, which appears as a separate "150W" text.
    if (c.wh) live.meter = DeviceLive::Meter{*c.wh, 150};
    const Node face = draw(deviceOf(catalogSpec(c.slug)), c.wh ? &live : nullptr);
    const auto energy = withClass(face, "meter-energy");
    ASSERT_EQ(energy.size(), 1u);
    EXPECT_EQ(energy[0]->text, c.shown) << c.slug << " " << c.wh.value_or(-1);
    if (c.wh) {
      EXPECT_TRUE(hasText(face, "150W"));
    }
  }
}

TEST(FaceplateSocket, RowsOfPluggedAppliances) {
  const Device socket = deviceOf(catalogSpec("socket.din.16a"), "on", "xs1");
  // Only the first appliance of each list is on.
  auto plugged = [](int n) {
    std::vector<DeviceLive::Plugged> rows;
    for (int i = 1; i <= n; ++i) rows.push_back({"a" + std::to_string(i), "Kettle " + std::to_string(i), i == 1, false});
    return rows;
  };
  struct Case {
    int plugged;
    std::vector<std::string> rowIds;
    const char* more;
  };
  // Up to two appliances get a row each. From three on, only the first row is drawn and the rest
  // collapse into a "+ N more" line, e.g. 5 plugged gives "+ 4 more".
  const Case cases[] = {{0, {}, nullptr}, {2, {"a1", "a2"}, nullptr}, {3, {"a1"}, "+ 2 more"}, {5, {"a1"}, "+ 4 more"}};
  for (const Case& c : cases) {
    DeviceLive live;
    live.plugged = plugged(c.plugged);
    live.socketLive = true;
    FaceplateContext ctx = faceContext(&live);
    ctx.selectedAppliance = "a1";
    const Node face = deviceFaceplate(socket, ctx);
    std::vector<std::string> ids;
    for (const Node* row : findAll(face, [](const Node& n) { return n.attr("data-appliance-id") != nullptr; })) {
      ids.push_back(*row->attr("data-appliance-id"));
    }
    EXPECT_EQ(ids, c.rowIds) << c.plugged;
    const auto more = withClass(face, "more");
    EXPECT_EQ(more.size(), c.more ? 1u : 0u) << c.plugged;
    if (c.more && !more.empty()) {
      EXPECT_EQ(more[0]->text, c.more);
    }
    // A single plug symbol is drawn whenever anything is plugged in, however many appliances there
    // are.
    EXPECT_EQ(withClass(face, "plug").size(), c.plugged > 0 ? 1u : 0u);
    if (c.plugged > 0) {
      EXPECT_EQ(withClass(face, "selected").size(), 1u);
    }
  }
}

// Only the second child of the knob carries the transform that turns it, so distinct transforms
// for I, 0 and II mean the knob points three different ways.
TEST(FaceplateLive, ChangeoverKnobPointsAtItsPosition) {
  std::map<std::string, std::string> transforms;
  for (const char* position : {"I", "0", "II"}) {
    const Node face = draw(deviceOf(catalogSpec("changeover.2p.40a"), position));
    const auto mark = withClass(face, "knob-mark");
    ASSERT_EQ(mark.size(), 1u);
    const auto knob = withClass(face, "knob");
    ASSERT_EQ(knob.size(), 1u);
    transforms[position] = *knob[0]->children.at(1).attr("transform");
  }
  EXPECT_NE(transforms["I"], transforms["0"]);
  EXPECT_NE(transforms["II"], transforms["0"]);
  EXPECT_NE(transforms["I"], transforms["II"]);
}

// A tripped fuse is read as blown (red flag, replace tooltip) and "off" as an open holder. A
// tripped surge protector turns both of its windows red. An indicator lights one lamp per true
// entry, and without live data lights none.
TEST(FaceplateLive, FuseSpdAndIndicatorStates) {
  const Node blown = draw(deviceOf(catalogSpec("fuse.gg25.1p"), "tripped"));
  EXPECT_TRUE(hasTip(*withClass(blown, "fuse-carrier")[0], "Fuse blown: click to open the holder and replace it"));
  EXPECT_EQ(*withClass(blown, "fuse-flag")[0]->attr("fill"), "#d9342b");
  const Node open = draw(deviceOf(catalogSpec("fuse.gg25.1p"), "off"));
  EXPECT_TRUE(hasTip(*withClass(open, "fuse-carrier")[0], "Holder open"));

  const Node spent = draw(deviceOf(catalogSpec("spd.t2.1pn.40ka"), "tripped"));
  for (const Node* w : withClass(spent, "spd-window")) EXPECT_EQ(*w->attr("fill"), "#d83a2e");
  EXPECT_EQ(withClass(spent, "spd-window").size(), 2u);

  DeviceLive lamps;
  lamps.lit = true;
  // The middle lamp is false, which is why a "No voltage" tooltip is expected somewhere in the
  // drawing.
  lamps.lamps = std::array<bool, 3>{true, false, true};
  const Node three = draw(deviceOf(catalogSpec("indicator.3p")), &lamps);
  EXPECT_EQ(withClass(three, "lit").size(), 2u);
  EXPECT_TRUE(hasTip(three, "No voltage"));
  const Node idle = draw(deviceOf(catalogSpec("indicator.green")));
  EXPECT_TRUE(withClass(idle, "lit").empty());
  EXPECT_TRUE(hasTip(idle, "Voltage indicator"));
}

// Returns one fill per node of the class, in tree order, and an empty string for a node with no
// matching shape.
std::vector<std::string> fillsOf(const Node& root, std::string_view cls) {
  std::vector<std::string> out;
  for (const Node* n : withClass(root, cls)) {
    // The LED body is the last circle or rect that is not the glow or the highlight.
    std::string fill;
    // Later shapes overwrite earlier ones, so the last qualifying shape in visiting order decides
    // the fill.
    visit(*n, [&](const Node& x) {
      if ((x.tag == "circle" || x.tag == "rect") && x.attr("fill") && !x.attr("opacity") && *x.attr("fill") != "#ffffff" &&
          *x.attr("fill") != "none") {
        fill = *x.attr("fill");
      }
    });
    out.push_back(fill);
  }
  return out;
}

// A zero voltage draws the LED as off, not bad. For the relay without limits 40 V is bad and 231 V
// is ok. The asymmetry relay and the three-phase voltage relay both mark 260 V bad and 176 V and
// 249 V ok.
TEST(FaceplateLive, PhaseLedsOffBadOk) {
  const std::string off = "#5e646c", bad = "#ee3b2f", ok = "#35d05a";
  DeviceLive live;
  live.hasDisplay = true;
  live.relayClosed = true;
  live.phaseVoltages = std::array<double, 3>{231, 40, 0};
  // A phase relay without limits: below 50 V is bad.
  EXPECT_EQ(fillsOf(draw(deviceOf(catalogSpec("relay.phase.contact")), &live), "phase-led"),
            (std::vector<std::string>{ok, bad, off}));
  live.phaseVoltages = std::array<double, 3>{260, 176, 249};
  EXPECT_EQ(fillsOf(draw(deviceOf(catalogSpec("relay.phase.asymmetry")), &live), "phase-led"),
            (std::vector<std::string>{bad, ok, ok}));
  EXPECT_EQ(fillsOf(draw(deviceOf(catalogSpec("relay.voltage.3f.40a")), &live), "phase-led"),
            (std::vector<std::string>{bad, ok, ok}));
  // Without live data every phase LED is off, whatever the document state.
  EXPECT_EQ(fillsOf(draw(deviceOf(catalogSpec("relay.phase.contact"))), "phase-led"), (std::vector<std::string>{off, off, off}));
}

// The ring around the active phase L2 is expected at cx 22, and its tooltip names the phase, its
// voltage and that it feeds the output.
TEST(FaceplateLive, PhaseSelectorRingsTheActivePhase) {
  DeviceLive live;
  live.hasDisplay = true;
  live.display = 229;
  live.phaseVoltages = std::array<double, 3>{0, 229, 231};
  live.activePhase = "L2";
  const Node face = draw(deviceOf(catalogSpec("selector.phase.16a")), &live);
  ASSERT_EQ(withClass(face, "active-phase").size(), 1u);
  EXPECT_EQ(num(*withClass(face, "active-phase")[0], "cx"), 22);
  EXPECT_TRUE(hasTip(face, "L2: 229 V — feeds the output"));
  EXPECT_EQ(withClass(face, "display")[0]->text, "229");
}

// Each case pairs an LED class with its expected fill and tooltip. An idle supply that is "on"
// shows DC OK without live data. Live data with relayClosed false means no input voltage.
TEST(FaceplateLive, CoilsOutputsAndSupplies) {
  struct Case {
    const char* name;
    const char* slug;
    std::string state;
    std::optional<bool> closed;  // none: no live data
    const char* cls;
    std::vector<std::string> fills;
    const char* tip;
  };
  const std::string off = "#5e646c";
  const Case cases[] = {
      {"relay energised", "relay.intermediate.1co", "on", true, "coil-led", {"#ee3b2f"}, "Coil energised"},
      {"relay idle", "relay.intermediate.1co", "on", std::nullopt, "coil-led", {off}, "Coil de-energised"},
      {"supply idle on", "psu.24v.60w", "on", std::nullopt, "dc-ok", {"#35d05a"}, "DC OK: 24 V at the output"},
      {"supply without input", "psu.24v.60w", "on", false, "dc-ok", {off}, "No voltage at the input"},
      {"plc running", "plc.12di.8do", "on", true, "plc-run", {"#35d05a"}, "RUN: the program runs, outputs as programmed"},
      {"plc stopped", "plc.12di.8do", "off", std::nullopt, "plc-stop", {"#f5a623"}, "STOP: outputs open; a click in Live switches RUN / STOP"},
  };
  for (const Case& c : cases) {
    DeviceLive live;
    live.relayClosed = c.closed;
    live.voltageV = 230;
    // As in the status LED test, only whether closed holds a value chooses live data, so false
    // still passes it.
    const Node face = draw(deviceOf(catalogSpec(c.slug), c.state), c.closed ? &live : nullptr);
    EXPECT_EQ(fillsOf(face, c.cls), c.fills) << c.name;
    EXPECT_TRUE(hasTip(face, c.tip)) << c.name;
  }
  // Blades lean to the normally-open side while the coil is energised.
  DeviceLive closed;
  closed.relayClosed = true;
  const Node on = draw(deviceOf(catalogSpec("relay.intermediate.2co")), &closed);
  const Node idle = draw(deviceOf(catalogSpec("relay.intermediate.2co")));
  ASSERT_EQ(withClass(on, "blade").size(), 2u);
  // Returns the horizontal run of the blade's first line: +4 leans one way, −4 the other, and 0
  // when the blade has no line.
  auto bladeEnd = [](const Node& blade) {
    for (const Node& ch : blade.children) {
      if (ch.tag == "line") return num(ch, "x2") - num(ch, "x1");
    }
    return 0.0;
  };
  EXPECT_EQ(bladeEnd(*withClass(on, "blade")[0]), 4);
  EXPECT_EQ(bladeEnd(*withClass(idle, "blade")[0]), -4);
  // PLC outputs light only while it runs and the program holds them closed.
  DeviceSpec plc = catalogSpec("plc.12di.8do");
  // outputsOn is set on the spec, not on the live data. Only the first three of the eight drawn
  // outputs are checked against it.
  plc.outputsOn = std::vector<bool>{true, false, true};
  const auto outputs = fillsOf(draw(deviceOf(plc), &closed), "plc-output");
  ASSERT_EQ(outputs.size(), 8u);
  EXPECT_EQ(outputs[0], "#35d05a");
  EXPECT_EQ(outputs[1], off);
  EXPECT_EQ(outputs[2], "#35d05a");
  EXPECT_TRUE(hasTip(draw(deviceOf(plc), &closed), "Q0.2: closed"));
  // A stopped PLC ("off") keeps every output dark even with the relay closed in the live data.
  for (const std::string& f : fillsOf(draw(deviceOf(plc, "off"), &closed), "plc-output")) EXPECT_EQ(f, off);
}

// A tripped thermal relay draws an orange flag and explains both contact pairs. "off" means stop
// was pressed, and the dial setting "4A" is drawn as text.
TEST(FaceplateLive, ThermalFlagAndCurrentTransformer) {
  const Node tripped = draw(deviceOf(catalogSpec("thermal.2.5-4a"), "tripped"));
  EXPECT_EQ(*withClass(tripped, "thermal-flag")[0]->attr("fill"), "#f08a24");
  EXPECT_TRUE(hasTip(tripped, "Tripped on overload: 95–96 open, 97–98 closed; a click resets"));
  EXPECT_TRUE(hasTip(draw(deviceOf(catalogSpec("thermal.2.5-4a"), "off")), "Stop pressed: 95–96 open"));
  EXPECT_TRUE(hasText(tripped, "4A"));  // the setting under the dial

  struct Case {
    double amps;
    const char* shown;
  };
  // From 10 A up the current is shown without decimals, below it with one. 9.96 rounds up to "10.0
  // A" and keeps its decimal, and 3.25 shows as "3.3 A".
  for (const Case& c : {Case{42.4, "42 A"}, Case{9.96, "10.0 A"}, Case{3.25, "3.3 A"}, Case{10, "10 A"}}) {
    DeviceLive live;
    live.primaryA = c.amps;
    const auto shown = withClass(draw(deviceOf(catalogSpec("ct.100-5")), &live), "primary-current");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->text, c.shown) << c.amps;
  }
  // Without live data the current transformer draws no primary current text at all.
  EXPECT_TRUE(withClass(draw(deviceOf(catalogSpec("ct.100-5"))), "primary-current").empty());
}

// ---- the common frame ----

TEST(FaceplateFrame, EveryCatalogDeviceDrawsItsTerminalsAndEscapesItsLabel) {
  // Each rail device in the catalog is drawn in its new-device state with a label that contains
  // markup. Its terminal refs must match deviceTerminals exactly, duplicates included. The markup
  // must not appear raw in the output, and exactly one selection outline is drawn.
  std::set<std::string> kinds;
  for (const CatalogEntry& e : builtinCatalog().entries()) {
    const std::optional<DeviceSpec> spec = editing::railDeviceSpec(e);
    if (!spec) continue;
    kinds.insert(spec->kind);
    Device d = deviceOf(*spec, std::string(newDeviceState(spec->kind)), "dev1");
    d.label = "</text><script>alert(1)</script>";
    const Node face = draw(d);
    EXPECT_EQ(*face.attr("data-device-id"), "dev1");
    std::multiset<std::string> drawn;
    for (const Node* t : findAll(face, [](const Node& n) { return n.attr("data-ref") != nullptr; })) {
      drawn.insert(*t->attr("data-ref"));
    }
    std::multiset<std::string> expected;
    for (const TerminalDescriptor& t : deviceTerminals(d)) expected.insert(t.ref);
    EXPECT_EQ(drawn, expected) << e.slug;
    const std::string svg = markup({face});
    EXPECT_EQ(svg.find("<script>"), std::string::npos) << e.slug;
    EXPECT_EQ(withClass(face, "sel-outline").size(), 1u) << e.slug;
  }
  // The catalog is expected to cover exactly 24 distinct device kinds.
  EXPECT_EQ(kinds.size(), 24u);
}

TEST(FaceplateFrame, ThemeTokensUsedAreInTheTable) {
  // Collects every theme token that any catalog faceplate refers to as var(--tv-NAME), so each one
  // can be checked against the theme table.
  std::set<std::string> used;
  for (const CatalogEntry& e : builtinCatalog().entries()) {
    const std::optional<DeviceSpec> spec = editing::railDeviceSpec(e);
    if (!spec) continue;
    visit(draw(deviceOf(*spec)), [&](const Node& n) {
      for (const auto& [k, v] : n.attrs) {
        // substr(9, size − 10) drops the 9-character "var(--tv-" prefix and the closing
        // parenthesis, so "var(--tv-accent)" gives "accent".
        if (v.rfind("var(--tv-", 0) == 0) used.insert(v.substr(9, v.size() - 10));
      }
    });
  }
  for (const std::string& t : used) EXPECT_FALSE(lightValue(t).empty()) << t;
}

TEST(FaceplateFrame, GhostsSelectionAndDropTarget) {
  // A ghost has no terminals and no selection outline, and shows an outline in the accent colour
  // at 0.6 opacity, or the danger colour at 0.55 when blocked. A drop target keeps all four
  // terminals of the 2-module 2P breaker.
  const Device d = deviceOf(leverSpec("breaker", "2P", 2));
  FaceplateContext ok = faceContext();
  ok.ghost = Ghost::Ok;
  const Node okGhost = deviceFaceplate(d, ok);
  EXPECT_EQ(*okGhost.attr("opacity"), "0.6");
  EXPECT_TRUE(withClass(okGhost, "term").empty());
  EXPECT_TRUE(withClass(okGhost, "sel-outline").empty());
  ASSERT_EQ(withClass(okGhost, "ghost-outline").size(), 1u);
  EXPECT_EQ(*withClass(okGhost, "ghost-outline")[0]->attr("stroke"), token("accent"));

  FaceplateContext blocked = faceContext();
  blocked.ghost = Ghost::Blocked;
  const Node blockedGhost = deviceFaceplate(d, blocked);
  EXPECT_EQ(*blockedGhost.attr("opacity"), "0.55");
  EXPECT_EQ(*withClass(blockedGhost, "ghost-outline")[0]->attr("stroke"), token("danger"));

  FaceplateContext drop = faceContext();
  drop.dropActive = true;
  const Node target = deviceFaceplate(d, drop);
  EXPECT_EQ(withClass(target, "drop-target").size(), 1u);
  EXPECT_EQ(withClass(target, "term").size(), 4u);

  // The page shows the selection outline of a selected group; exported drawings never have it.
  const Node plain = deviceFaceplate(d, faceContext());
  // The outline is kept in the node tree and removed only when markup is written with interactive
  // false.
  EXPECT_NE(markup({plain}).find("sel-outline"), std::string::npos);
  EXPECT_EQ(markup({plain}, {.interactive = false}).find("sel-outline"), std::string::npos);

  FaceplateContext thumb = faceContext();
  thumb.thumbnail = true;
  Device labelled = d;
  labelled.label = "Hall";
  // A thumbnail drops the selection outline and the paper label, even with a label set, but keeps
  // every terminal.
  const Node thumbnail = deviceFaceplate(labelled, thumb);
  EXPECT_TRUE(withClass(thumbnail, "sel-outline").empty());
  EXPECT_TRUE(withClass(thumbnail, "paper-label").empty());
  EXPECT_EQ(withClass(thumbnail, "term").size(), 4u);
}

TEST(FaceplateFrame, TerminalScales) {
  // Reads the text between "scale(" and the last character of the transform, which must be the
  // closing parenthesis. "1" is used when there is no scale.
  auto scales = [](const Node& face) {
    std::vector<std::string> out;
    for (const Node* t : withClass(face, "term")) {
      const std::string& tr = *t->attr("transform");
      const auto at = tr.find("scale(");
      out.push_back(at == std::string::npos ? "1" : tr.substr(at + 6, tr.size() - at - 7));
    }
    return out;
  };
  // 1P+N in one module: compact terminals.
  EXPECT_EQ(scales(draw(deviceOf(leverSpec("breaker", "1P+N", 1)))), (std::vector<std::string>{"0.8", "0.8", "0.8", "0.8"}));
  // A distribution block of 8 outputs over 2.5 modules: outputs at (45 / 8) / 12, labels hidden.
  const Node dist = draw(deviceOf(catalogSpec("terminal.dist.8")));
  const auto s = scales(dist);
  ASSERT_EQ(s.size(), 10u);
  // (45 / 8) / 12 = 0.46875, shown as "0.47". The first two terminals are the inputs, so index 2
  // is the first output.
  EXPECT_EQ(s[2], "0.47");
  EXPECT_EQ(withClass(dist, "term-label").size(), 2u);  // only the two inputs keep their labels
  // A PLC of 12 inputs, 8 outputs over 5 modules: n = max(3 + 8 + 2, 15) = 15, (90 − 18) / 14 / 12.
  for (const std::string& v : scales(draw(deviceOf(catalogSpec("plc.12di.8do"))))) EXPECT_EQ(v, "0.43");
}

// L and L1 share a colour in both schemes, and only the line conductors change between modern and
// legacy. N, PE and the DC poles keep one colour.
TEST(FaceplateTerminals, ConductorColours) {
  struct Case {
    const char* conductor;
    const char* modern;
    const char* legacy;
  };
  const Case cases[] = {{"L", "#8a5a3c", "#e2bd1b"},  {"L1", "#8a5a3c", "#e2bd1b"}, {"L2", "#2a2d33", "#3f9d4a"},
                        {"L3", "#6b7076", "#d64545"}, {"N", "#2f6fd6", "#2f6fd6"},   {"PE", "#4c9a2a", "#4c9a2a"},
                        {"DC+", "#c93a3a", "#c93a3a"}, {"DC-", "#202227", "#202227"}};
  for (const Case& c : cases) {
    EXPECT_EQ(conductorColour(c.conductor, "modern"), c.modern) << c.conductor;
    EXPECT_EQ(conductorColour(c.conductor, "legacy"), c.legacy) << c.conductor;
  }
}

// ---- deviceLive ----

TEST(DeviceLiveFromSnapshot, RelayTransferMeterAndSocket) {
  // Sets up four devices with snapshots and one, qf9, without any, to check the empty result.
  Document doc;
  Device relay = deviceOf(catalogSpec("relay.voltage.40a"), "on", "kv1");
  Device ats = deviceOf(catalogSpec("changeover.ats.2p.40a"), "I", "qs1");
  Device meter = deviceOf(catalogSpec("meter.1p.63a"), "on", "pm1");
  Device socket = deviceOf(catalogSpec("socket.din.16a"), "on", "xs1");
  Device missing = deviceOf(leverSpec("breaker", "1P", 1), "on", "qf9");
  Appliance kettle;
  kettle.id = "ap1";
  kettle.name = "Kettle";
  kettle.fixtureId = "xs1";
  Appliance unnamed;
  unnamed.id = "ap2";
  unnamed.fixtureId = "xs1";
  Appliance elsewhere;
  elsewhere.id = "ap3";
  elsewhere.fixtureId = "f1";
  // ap1 and ap2 sit on socket xs1; ap3 is on another fixture and must not be listed.
  doc.appliances = {kettle, unnamed, elsewhere};

  engine::Snapshot snap;
  engine::DeviceSnapshot r;
  r.state = "off";
  // display 7.6 and restoreInS 4.2 become hasDisplay, display and restoring. A null activePhase
  // stays empty.
  r.extra = Json::parse(R"({"display": 7.6, "relayClosed": false, "phaseVoltages": [230, 0, 251],
                            "activePhase": null, "restoreInS": 4.2})");
  snap.devices.emplace_back("kv1", r);
  engine::DeviceSnapshot t;
  t.state = "I";
  // Both voltages arrive as numbers but are read as presence flags: 0 gives false and 229.5 gives
  // true.
  t.extra = Json::parse(R"({"transfer": {"voltageI": 0, "voltageII": 229.5, "to": "II", "inS": 2.3, "manual": false}})");
  snap.devices.emplace_back("qs1", t);
  engine::DeviceSnapshot m;
  m.state = "on";
  m.powerW = 1500;
  // The meter's own power value (2000) differs from the device powerW (1500), and the test expects
  // 1500.
  m.meter = engine::DeviceMeter{9999, 2000, std::nullopt};
  snap.devices.emplace_back("pm1", m);
  engine::DeviceSnapshot s;
  s.state = "on";
  snap.devices.emplace_back("xs1", s);
  engine::ApplianceSnapshot on;
  on.on = true;
  on.powered = true;
  snap.appliances.emplace_back("ap1", on);
  // xs1:L sits on net n1, which the grid energizes, and that is what makes socketLive true.
  snap.terminals = std::make_shared<engine::Entries<std::string>>(engine::Entries<std::string>{{"xs1:L", "n1"}});
  engine::NetSnapshot net;
  net.energizedBy = {"grid"};
  snap.nets = std::make_shared<engine::Entries<engine::NetSnapshot>>(engine::Entries<engine::NetSnapshot>{{"n1", net}});

  const DeviceLive rl = deviceLive(doc, relay, snap);
  EXPECT_EQ(rl.state, "off");
  EXPECT_TRUE(rl.hasDisplay);
  EXPECT_EQ(rl.display, 7.6);
  EXPECT_EQ(rl.relayClosed, false);
  EXPECT_TRUE(rl.restoring);
  EXPECT_EQ(rl.phaseVoltages, (std::array<double, 3>{230, 0, 251}));
  EXPECT_EQ(rl.activePhase, std::nullopt);

  const DeviceLive tl = deviceLive(doc, ats, snap);
  // The snapshot state equals the document's "I", so no live state is reported.
  EXPECT_EQ(tl.state, std::nullopt);  // same as the document's
  ASSERT_TRUE(tl.transfer);
  EXPECT_FALSE(tl.transfer->voltageI);
  EXPECT_TRUE(tl.transfer->voltageII);
  EXPECT_EQ(tl.transfer->to, "II");
  EXPECT_EQ(tl.transfer->inS, 2.3);
  EXPECT_FALSE(tl.hasDisplay);

  const DeviceLive ml = deviceLive(doc, meter, snap);
  ASSERT_TRUE(ml.meter);
  EXPECT_EQ(ml.meter->wh, 9999);
  EXPECT_EQ(ml.meter->powerW, 1500);

  const DeviceLive sl = deviceLive(doc, socket, snap);
  ASSERT_TRUE(sl.plugged);
  // Rows keep document order. An appliance without a name shows its id, and an appliance with no
  // snapshot is off and unpowered.
  ASSERT_EQ(sl.plugged->size(), 2u);
  EXPECT_EQ((*sl.plugged)[0], (DeviceLive::Plugged{"ap1", "Kettle", true, true}));
  EXPECT_EQ((*sl.plugged)[1], (DeviceLive::Plugged{"ap2", "ap2", false, false}));
  EXPECT_EQ(sl.socketLive, true);

  // A device missing from the snapshot yields a default DeviceLive.
  EXPECT_EQ(deviceLive(doc, missing, snap), DeviceLive{});
}

// A null display still counts as having a display, only a dark one, and a restore time of 0 means
// not restoring.
TEST(DeviceLiveFromSnapshot, DarkDisplayAndNoRestore) {
  Device relay = deviceOf(catalogSpec("relay.voltage.40a"), "on", "kv1");
  engine::Snapshot snap;
  engine::DeviceSnapshot r;
  r.state = "on";
  r.extra = Json::parse(R"({"display": null, "relayClosed": true, "activePhase": "L2", "restoreInS": 0})");
  snap.devices.emplace_back("kv1", r);
  const DeviceLive live = deviceLive(Document{}, relay, snap);
  EXPECT_TRUE(live.hasDisplay);
  EXPECT_EQ(live.display, std::nullopt);
  EXPECT_FALSE(live.restoring);
  EXPECT_EQ(live.activePhase, "L2");
  EXPECT_EQ(withClass(draw(relay, &live), "display")[0]->text, "");
}

// ---- the gallery: one drawing per kind, idle and live, for a person to look at ----

DeviceLive galleryLive(const DeviceSpec& spec) {
  // Every kind gets a current and a voltage. The other fields are filled only for the kinds that
  // draw them.
  DeviceLive live;
  const std::string& k = spec.kind;
  live.currentA = 7.3;
  live.voltageV = 230;
  // All three display relays share one set of values, including a 0 V phase so the off LED shows
  // too.
  if (k == "voltage_relay" || k == "phase_relay" || k == "phase_selector") {
    live.hasDisplay = true;
    live.display = 231;
    live.relayClosed = true;
    live.phaseVoltages = std::array<double, 3>{231, 168, 0};
    live.activePhase = "L1";
  }
  if (k == "intermediate_relay" || k == "plc" || k == "power_supply" || k == "contactor") live.relayClosed = true;
  if (k == "plc") live.outputsOn = std::vector<bool>{true, false, true, true, false, false, true, false, true};
  // Positional fields; the third value is the countdown, so the drawing shows a pending transfer
  // to II.
  if (k == "changeover") live.transfer = DeviceLive::Transfer{false, "II", 2.4, true, true};
  if (k == "meter") live.meter = DeviceLive::Meter{12345.6, 1840};
  if (k == "current_transformer") live.primaryA = 42.4;
  if (k == "indicator") {
    live.lit = true;
    live.lamps = std::array<bool, 3>{true, false, true};
  }
  if (k == "socket") {
    live.plugged = std::vector<DeviceLive::Plugged>{{"a1", "Electric kettle", true, true}, {"a2", "Toaster", true, false}};
    live.socketLive = true;
  }
  return live;
}

std::string galleryState(const DeviceSpec& spec, int variant) {
  if (spec.kind == "changeover") return variant == 0 ? "0" : "I";
  if (variant == 1 && (spec.kind == "fuse" || spec.kind == "spd" || spec.kind == "thermal_relay")) return "tripped";
  return "on";
}

TEST(FaceplateGallery, WritesOneDrawingPerKind) {
  // The folder comes from the TARVEL_FACEPLATE_GALLERY macro and is created if missing.
  const std::filesystem::path folder = TARVEL_FACEPLATE_GALLERY;
  std::filesystem::create_directories(folder);
  std::map<std::string, std::vector<DeviceSpec>> byKind;
  for (const CatalogEntry& e : builtinCatalog().entries()) {
    if (auto spec = editing::railDeviceSpec(e)) {
      auto& list = byKind[spec->kind];
      // One of each look: different widths, poles and variants, not every rating.
      const bool seen = std::any_of(list.begin(), list.end(), [&](const DeviceSpec& s) {
        // A spec counts as new only if it differs from every kept spec of its kind in one of these
        // fields. Specs that differ only in rating are dropped, so each look is drawn once.
        return moduleWidth(s) == moduleWidth(*spec) && s.poles == spec->poles && s.dc == spec->dc &&
               s.motor.has_value() == spec->motor.has_value() && s.layout == spec->layout &&
               s.automatic.has_value() == spec->automatic.has_value() && s.phases == spec->phases &&
               s.output == spec->output && s.neutral == spec->neutral && s.residualMa.has_value() == spec->residualMa.has_value() &&
               s.input == spec->input && s.outputs.has_value() == spec->outputs.has_value() && s.ct == spec->ct &&
               s.color == spec->color && s.contacts == spec->contacts && s.conductors == spec->conductors;
      });
      if (!seen) list.push_back(*spec);
    }
  }
  for (const auto& [kind, specs] : byKind) {
    Scene scene;
    // Columns start 6 units in and are 8 units apart after each device's width. The idle row is at
    // y 14, the live row at y 124, and the scene is 232 high to fit both.
    double x = 6;
    for (const DeviceSpec& spec : specs) {
      for (int variant = 0; variant < 2; ++variant) {
        Device d = deviceOf(spec, galleryState(spec, variant), "d" + std::to_string(scene.groups.size()));
        // The live row carries a long label so the two-line fitting shows; blanks are left without
        // one.
        if (variant == 1 && spec.kind != "blank") d.label = "Kitchen sockets and the fridge";
        const DeviceLive live = galleryLive(spec);
        FaceplateContext ctx = faceContext(variant == 1 ? &live : nullptr);
        Group g;
        g.id = "device:" + d.id;
        g.x = x;
        g.y = variant == 0 ? 14 : 124;
        g.nodes.push_back(deviceFaceplate(d, ctx));
        scene.groups.push_back(std::move(g));
      }
      // Both variants share a column, so x moves on once per spec, not per drawing.
      x += moduleWidth(spec) * kModule + 8;
    }
    scene.width = x;
    scene.height = 232;
    std::ofstream out(folder / (kind + ".svg"));
    out << writeSvg(scene);
    EXPECT_TRUE(out.good()) << kind;
  }
}

}  // namespace
}  // namespace tarvel::canvas
