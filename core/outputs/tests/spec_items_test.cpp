// The parts list: article descriptors, names and ratings of every kind, merging, pricing, groups.
#include <gtest/gtest.h>

#include "outputs/single_line_texts.h"
#include "outputs/spec_items.h"
#include "outputs/spec_names.h"
#include "outputs/tests/output_fixtures.h"

namespace tarvel::outputs {
namespace {

using editing::testing::board;
using testing::builtinDevice;
using testing::builtinSpec;
using testing::messagesIn;

// One row per catalog slug: the descriptor JSON it must produce, the parts-list name built from
// that descriptor, and the rating text built from the spec.
struct KindCase {
  const char* slug;
  const char* descriptor;
  const char* name;
  const char* rating;
};

// One row per kind and per variant that names differently.
const KindCase kKindCases[] = {
    {"breaker.c16.1p", R"({"kind":"breaker","poles":"1P","ratedA":16,"curve":"C"})", "MCB 1P C16", "C16"},
    {"breaker.dc.c63.2p", R"({"kind":"breaker","poles":"2P","ratedA":63,"curve":"C","dc":true})", "DC MCB 2P C63",
     "DC C63, 2P"},
    {"breaker.motor.2.5-4a", R"({"kind":"breaker","poles":"3P","ratedA":4,"curve":"D","motor":{"minA":2.5,"maxA":4}})",
     "Motor protection breaker 2.5–4 A", "4 A (2.5–4 A)"},
    {"fuse.gg25.3p", R"({"kind":"fuse","poles":"3P","ratedA":25})", "gG fuse 25 A with modular holder 3P", "gG 25 A"},
    {"fuse.dc.32a", R"({"kind":"fuse","poles":"1P","ratedA":32,"dc":true})", "DC fuse 32 A with modular holder 1P", "DC 32 A"},
    {"isolator.2p.63a", R"({"kind":"isolator","poles":"2P","ratedA":63})", "Isolator 2P 63 A", "63 A, 2P"},
    {"isolator.dc.2p.125a", R"({"kind":"isolator","poles":"2P","ratedA":125,"dc":true})", "DC disconnector 2P 125 A",
     "DC 125 A, 2P"},
    {"rcd.40a.30ma", R"({"kind":"rcd","poles":"2P","ratedA":40,"residualMa":30})", "RCD 2P 40 A, 30 mA", "40 A, 30 mA"},
    {"rcbo.c16.30ma", R"({"kind":"rcbo","poles":"1P+N","ratedA":16,"curve":"C","residualMa":30})",
     "RCBO 1P+N C16, 30 mA", "C16, 30 mA"},
    {"afdd.c16.1pn", R"({"kind":"afdd","poles":"1P+N","ratedA":16,"curve":"C"})", "AFDD (arc fault detection) 1P+N C16",
     "AFDD C16"},
    {"afdd.rcbo.c16.30ma", R"({"kind":"afdd","poles":"1P+N","ratedA":16,"curve":"C","residualMa":30})",
     "AFDD with RCBO 1P+N C16, 30 mA", "AFDD C16, 30 mA"},
    {"spd.t2.3pn.40ka", R"({"kind":"spd","poles":"4P","testClass":"T2","maxKa":40})", "SPD T2 3P+N, 40 kA", "T2, 40 kA"},
    {"changeover.2p.40a", R"({"kind":"changeover","poles":"2P","ratedA":40,"layout":"inputs-top"})",
     "Rotary changeover switch I-0-II 2P 40 A", "I-0-II 40 A"},
    {"changeover.mod.2p.40a", R"({"kind":"changeover","poles":"2P","ratedA":40,"layout":"common-top"})",
     "Modular changeover switch I-0-II 2P 40 A", "I-0-II 40 A"},
    {"changeover.ats.4p.63a", R"({"kind":"changeover","poles":"4P","ratedA":63,"layout":"inputs-top","automatic":true})",
     "ATS 4P 63 A", "ATS 63 A"},
    {"relay.voltage.40a", R"({"kind":"voltage_relay","ratedA":40,"phases":1,"output":"power"})", "Voltage relay 40 A",
     "175–250 V"},
    {"relay.voltage.n.40a", R"({"kind":"voltage_relay","ratedA":40,"phases":1,"output":"power","throughNeutral":true})",
     "Voltage relay 40 A with through neutral", "175–250 V"},
    {"relay.voltage.3f.63a", R"({"kind":"voltage_relay","ratedA":63,"phases":3,"output":"power"})",
     "Three-phase voltage relay 63 A", "175–250 V"},
    {"relay.voltage.3f.contact", R"({"kind":"voltage_relay","ratedA":5,"phases":3,"output":"contact"})",
     "Three-phase voltage monitoring relay with 11-12-14 contact", "175–250 V"},
    {"relay.phase.contact", R"({"kind":"phase_relay","ratedA":5})", "Phase monitoring relay with 11-12-14 contact",
     "phase monitoring"},
    {"relay.phase.asymmetry", R"({"kind":"phase_relay","ratedA":5})", "Phase monitoring relay with 11-12-14 contact",
     "phase monitoring, ΔU 40 V"},
    {"selector.phase.40a", R"({"kind":"phase_selector","ratedA":40})", "Automatic phase selector 40 A", "40 A, 180–250 V"},
    {"relay.current.16a", R"({"kind":"current_relay","ratedA":16})", "Priority (current) relay 16 A", "> 10 A"},
    {"relay.time.16a", R"({"kind":"time_relay","ratedA":16})", "Modular time relay 16 A", "time relay"},
    {"meter.1p.63a", R"({"kind":"meter","ratedA":63})", "Modular electricity meter 63 A", "63 A"},
    {"meter.3p.100a", R"({"kind":"meter","ratedA":100,"phases":3})", "Three-phase electricity meter, direct connection 100 A",
     "100 A"},
    {"meter.3p.ct", R"({"kind":"meter","ratedA":10,"phases":3,"ct":true})",
     "Three-phase electricity meter, CT-connected 5(10) A", "10 A"},
    {"ct.100-5", R"({"kind":"current_transformer","ratedA":100,"secondaryA":5})", "Current transformer 100/5 A", "100/5 A"},
    {"indicator.green", R"({"kind":"indicator","color":"green"})", "Modular voltage indicator, green", ""},
    {"indicator.3p", R"({"kind":"indicator","color":"phase","phases":3})",
     "Modular three-phase indicator lamps, yellow, green, red", ""},
    {"socket.din.16a", R"({"kind":"socket","ratedA":16})", "Modular DIN rail socket 16 A", "16 A"},
    {"contactor.2p.25a", R"({"kind":"contactor","poles":"2P","ratedA":25})", "Modular contactor 2P 25 A", "25 A, 2P"},
    {"relay.intermediate.2co", R"({"kind":"intermediate_relay","contacts":2})", "Interface relay, 2\u00a0changeover contacts", ""},
    {"plc.12di.8do", R"({"kind":"plc","inputs":12,"outputs":8})", "PLC 12 DI / 8 DO, relay outputs", ""},
    {"psu.24v.60w", R"({"kind":"power_supply","outputV":24,"ratedW":60})", "Power supply 24 V DC, 60 W, DIN rail", ""},
    {"thermal.2.5-4a", R"({"kind":"thermal_relay","minA":2.5,"maxA":4})", "Thermal overload relay 2.5–4 A", "4 A"},
    {"terminal.lnpe.4", R"({"kind":"terminal_block","conductors":"L N PE","crossSectionMm2":4})",
     "DIN rail feed-through terminal blocks L N PE, up to 4 mm², 3 pcs", ""},
    {"terminal.input.3ph.16", R"({"kind":"terminal_block","conductors":"L1 L2 L3 N PE","crossSectionMm2":16,"input":true})",
     "Panel input terminals L1 L2 L3 N PE, up to 16 mm²", ""},
    {"terminal.dist.6", R"({"kind":"terminal_block","conductors":"L","crossSectionMm2":16,"outputs":6,"ratedA":100,"inputMm2":25})",
     "DIN rail distribution block L, 100 A, 2 inputs up to 25 mm², 6 outputs up to 16 mm²", ""},
    {"blank.1m", R"({"kind":"blank","modules":1})", "DIN rail blanking plate, 1 mod.", ""},
};

// Checks each builtin slug three ways. The descriptor must match byte for byte, so field order
// counts. The name comes from a Devices line whose item holds only the descriptor. The rating
// comes from the full spec, so fields missing from the descriptor still reach the rating. For
// example, relay.phase.asymmetry shares its name with relay.phase.contact, yet its rating shows ΔU
// 40 V.
TEST(SpecItems, EveryKindHasItsDescriptorNameAndRating) {
  const i18n::Messages& en = messagesIn("en");
  for (const KindCase& c : kKindCases) {
    // Labels every failure in this iteration with the slug.
    SCOPED_TRACE(c.slug);
    const DeviceSpec spec = builtinSpec(c.slug);
    EXPECT_EQ(writeJson(deviceDescriptor(spec)), c.descriptor);
    SpecLine line;
    line.section = SpecSection::Devices;
    // The name sees only this descriptor, so two devices with equal descriptors always get the
    // same name.
    line.item = Json{{"device", deviceDescriptor(spec)}};
    EXPECT_EQ(specLineName(line, en), c.name);
    EXPECT_EQ(deviceRatingText(spec, en), c.rating);
  }
}

// A spec with only some fields set still gets a full descriptor. An RCD without poles becomes 2P,
// an indicator without a colour becomes red, and a blank gets 1 module.
TEST(SpecItems, DefaultsFillDescriptorsOfSparseSettings) {
  DeviceSpec rcd;
  rcd.kind = "rcd";
  rcd.ratedA = 25;
  rcd.residualMa = 30;
  EXPECT_EQ(writeJson(deviceDescriptor(rcd)), R"({"kind":"rcd","poles":"2P","ratedA":25,"residualMa":30})");
  DeviceSpec indicator;
  indicator.kind = "indicator";
  EXPECT_EQ(writeJson(deviceDescriptor(indicator)), R"({"kind":"indicator","color":"red"})");
  DeviceSpec blank;
  blank.kind = "blank";
  EXPECT_EQ(writeJson(deviceDescriptor(blank)), R"({"kind":"blank","modules":1})");
}

// Two identical C16 breakers differ only in their catalog references. Their descriptors are equal,
// so specLines merges them into one line of quantity 2 with two refs.
Document twoBreakerBoard(const std::string& refA, const std::string& refB) {
  auto b = board().rail("r1", 18);
  Document d = b.doc();
  d.panel.rails[0].devices = {builtinDevice("qf1", "breaker.c16.1p", 0), builtinDevice("qf2", "breaker.c16.1p", 1)};
  d.panel.rails[0].devices[0].catalogRef = refA;
  d.panel.rails[0].devices[1].catalogRef = refB;
  return d;
}

// Copies the builtin C16 breaker entry under a new slug and clears its offers. It adds one UAH
// offer only when a price is given, so an empty price leaves the entry with no offers at all.
CatalogEntry pricedEntry(const std::string& slug, std::optional<double> price) {
  CatalogEntry e = *builtinCatalog().find("breaker.c16.1p");
  e.slug = slug;
  e.offers.clear();
  if (price) e.offers.push_back(CatalogOffer{price, "UAH", Json{{"shop", "Shop"}, {"url", "https://shop.example/" + slug}}});
  return e;
}

// Throws when there is no Devices line, so a missing line fails the test with an exception instead
// of reading past the end.
const SpecLine& deviceLine(const std::vector<SpecLine>& lines) {
  for (const auto& l : lines) {
    if (l.section == SpecSection::Devices) return l;
  }
  throw std::runtime_error("no device line");
}

// Two catalog prices of 100 and 120 give a unit price of 110 and a total of 220. One missing price
// leaves the line unpriced. An own price of 95.5 overrides both and gives 191. An own price of 0
// still counts as a price, with a total of 0.
TEST(SpecItems, EqualArticlesMergeAndPriceOnlyWhenEveryReferenceHasAPrice) {
  struct Case {
    const char* name;
    std::optional<double> priceA, priceB;
    std::optional<double> own;
    std::optional<double> unitPrice, total;
    const char* source;
  };
  const Case cases[] = {
      {"both catalog prices", 100, 120, std::nullopt, 110, 220, "catalog"},
      {"one entry without a price", 100, std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
      {"own price wins", 100, 120, 95.5, 95.5, 191, "manual"},
      {"own price of zero", std::nullopt, std::nullopt, 0, 0, 0, "manual"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document d = twoBreakerBoard("shop.a", "shop.b");
    Catalog catalog({pricedEntry("shop.a", c.priceA), pricedEntry("shop.b", c.priceB)});
    std::vector<SpecLine> lines = specLines(d);
    // The key is read before pricing because own prices are stored in the document under the line
    // key.
    const std::string key = deviceLine(lines).key;
    if (c.own) d.meta.specPrices = Keyed<double>{{key, *c.own}};
    // Prices the lines in place. Own prices are read from d.meta.specPrices and the others from
    // the catalog offers.
    priceSpecLines(lines, d, catalog);
    const SpecLine& line = deviceLine(lines);
    EXPECT_EQ(line.quantity, 2);
    ASSERT_EQ(line.refs.size(), 2u);
    EXPECT_EQ(line.unitPrice, c.unitPrice);
    EXPECT_EQ(line.total, c.total);
    EXPECT_EQ(line.priceSource, c.source);
  }
}

TEST(SpecItems, CatalogPriceNeedsReferencesForTheWholeQuantity) {
  // Regression: a device without a catalog reference must not leave its line priced by its sibling.
  Document d = twoBreakerBoard("shop.a", "");
  Catalog catalog({pricedEntry("shop.a", 100)});
  std::vector<SpecLine> lines = specLines(d);
  priceSpecLines(lines, d, catalog);
  // Neither the line total nor the priced count may use the one priced sibling.
  EXPECT_FALSE(deviceLine(lines).total);
  EXPECT_EQ(specTotals(lines).priced, 0);
}

// Each case gives the typed text, whether the price shown is already an own price, and the price
// on show. The expected result is Set, Clear or None, with the parsed price, which is 0 when there
// is no Set.
TEST(SpecItems, TypedPrices) {
  using Action = SpecPriceEdit::Action;
  const struct {
    const char* typed;
    bool own;
    std::optional<double> shown;
    Action action;
    double price;
  } cases[] = {
      {"1 234,5", false, std::nullopt, Action::Set, 1234.5},
      {"1\u00a0234,50", false, 99, Action::Set, 1234.5},
      {"99", false, 99, Action::None, 0},  // the catalog price typed again stays a catalog price
      {"99", true, 99, Action::Set, 99},
      {"", true, 99, Action::Clear, 0},
      {"  ", false, std::nullopt, Action::None, 0},
      {"10000000", false, std::nullopt, Action::Set, 10000000},
      {"10000000,01", false, std::nullopt, Action::None, 0},
      {"-5", false, std::nullopt, Action::None, 0},
      {"12abc", false, std::nullopt, Action::None, 0},
      {"1,2,3", false, std::nullopt, Action::None, 0},
  };
  for (const auto& c : cases) {
    const SpecPriceEdit edit = specPriceEdit(c.typed, c.own, c.shown);
    EXPECT_EQ(edit.action, c.action) << c.typed;
    EXPECT_EQ(edit.price, c.price) << c.typed;
  }
}

// The enclosure key keeps the panel id, rail count and modules but not the display name. The item
// keeps the name for the parts-list text.
TEST(SpecItems, PanelKeyIgnoresItsNameButNotItsRails) {
  Document d = board().panel("pn1", "Garage").rail("r1", 12, "pn1").doc();
  std::vector<SpecLine> lines = specLines(d);
  ASSERT_EQ(lines[0].section, SpecSection::Enclosures);
  EXPECT_EQ(lines[0].key, R"({"panel":"pn1","rails":1,"modules":12})");
  EXPECT_EQ(writeJson(lines[0].item), R"({"panel":"pn1","name":"Garage","rails":1,"modules":12})");
  // The panel name appears in curly quotes, and non-breaking spaces keep each count with its unit.
  EXPECT_EQ(specLineName(lines[0], messagesIn("en")), "Modular panel “Garage”: 1\u00a0DIN rail of 12\u00a0modules");
  // Renaming the panel leaves the key unchanged, so an own price keyed by it still applies.
  d.panels[1].name = "Workshop";
  EXPECT_EQ(specLines(d)[0].key, lines[0].key);
  // With rails of 12 and 24 modules, modules becomes 24 and not their sum of 36, while rails
  // becomes 2.
  d = board().panel("pn1", "Garage").rail("r1", 12, "pn1").rail("r2", 24, "pn1").doc();
  EXPECT_EQ(specLines(d)[0].key, R"({"panel":"pn1","rails":2,"modules":24})");
}

// Combs c1–c3 share group "c1" and merge into one 3P comb of 12 pins, three combs of four pins
// each. c4 has no pins and c5 has two, and only one 1P comb of 2 pins appears. The two circuits
// share a cable spec and merge into one line: l1 counts its 12.5 m, and l2 with 0 m becomes the
// remark.
TEST(SpecItems, BusbarsCombGroupsCablesWiresFixturesAndEquipment) {
  Document d = board()
                   .rail("r1", 18)
                   .comb("c1", {"qf1:L1.in", "qf2:L1.in", "qf3:L1.in", "qf4:L1.in"}, "c1")
                   .comb("c2", {"qf1:L2.in", "qf2:L2.in", "qf3:L2.in", "qf4:L2.in"}, "c1")
                   .comb("c3", {"qf1:L3.in", "qf2:L3.in", "qf3:L3.in", "qf4:L3.in"}, "c1")
                   .comb("c4", {}, std::nullopt)
                   .comb("c5", {"qf5:L.in", "qf6:L.in"}, std::nullopt)
                   .line("l1")
                   .line("l2")
                   .fixture("out1", "outlet", "l1")
                   .fixture("lt1", "light", "l1")
                   .doc();
  d.lines[0].cable.lengthM = 12.5;
  d.lines[1].cable.lengthM = 0;
  // The first wire keeps its hex colour as written, while "yellow-green" is listed as
  // "green/yellow".
  d.wires.push_back(Wire{"w1", "a:x", "b:y", 0.75, "#12ab34", std::nullopt, std::nullopt, Json()});
  d.wires.push_back(Wire{"w2", "a:x", "b:y", 1.5, "yellow-green", std::nullopt, std::nullopt, Json()});
  SourceSpec battery;
  battery.voltageV = 48;
  battery.capacityAh = 100;
  SourceSpec string;
  string.peakW = 860;
  string.panels = 2;
  d.sources.push_back(testing::catalogSource("bat1", "battery", "battery.lfp.48v.100ah", battery));
  d.sources.push_back(testing::catalogSource("pv1", "solar", "solar.string.2x430w", string));
  Source ownMade = testing::catalogSource("pv2", "solar", "", string);
  // pv2 has the same spec as pv1 but no catalog reference, and the equipment list shows only the
  // referenced PV string.
  ownMade.catalogRef.reset();
  d.sources.push_back(ownMade);

  const i18n::Messages& en = messagesIn("en");
  std::vector<std::string> texts;
  // Each row reads section key, name, quantity and, when there is one, the remark in parentheses.
  for (const SpecLine& line : specLines(d)) {
    std::string text = std::string(sectionKey(line.section)) + ": " + specLineName(line, en) + " — " +
                       specQuantityText(line, en);
    if (const std::string remark = specRemark(line, en); !remark.empty()) text += " (" + remark + ")";
    texts.push_back(text);
  }
  const std::vector<std::string> expected = {
      "enclosures: Modular panel: 1\u00a0DIN rail of 18\u00a0modules — 1 pcs",
      "busbars: Neutral busbar N, 12\u00a0pins — 1 pcs",
      "busbars: Earth busbar PE, 8\u00a0pins — 1 pcs",
      "busbars: Comb busbar 3P, 12\u00a0pins — 1 pcs",
      "busbars: Comb busbar 1P, 2\u00a0pins — 1 pcs",
      "cables: Copper cable 3×2.5 mm² — 12.5 m (1\u00a0circuit with no length, not counted)",
      "wires: Wire 0.75 mm², colour #12ab34 — 1 pcs",
      "wires: Wire 1.5 mm², green/yellow — 1 pcs",
      "fixtures: Earthed socket 16 A — 1 pcs",
      "fixtures: Light — 1 pcs",
      "equipment: Battery 48 V 100 Ah — 1 pcs",
      "equipment: PV string 2 × 430 W — 1 pcs",
  };
  EXPECT_EQ(texts, expected);
}

// Lines group by kind, and within a kind by name compared with numbers read as numbers. RCD 25 A
// comes before 40 A, and C6 before C10, where a plain string sort would put C10 first. The two C10
// breakers merge into "2 pcs".
TEST(SpecGroups, RowsFollowKindThenNumericAwareNames) {
  auto b = board().rail("r1", 36);
  Document d = b.doc();
  d.panel.rails[0].devices = {builtinDevice("rcd1", "rcd.40a.30ma", 0), builtinDevice("qf1", "breaker.c10.1p", 2),
                              builtinDevice("qf2", "breaker.c6.1p", 3), builtinDevice("rcd2", "rcd.25a.30ma", 4),
                              builtinDevice("qf3", "breaker.b16.1p", 6), builtinDevice("qf4", "breaker.c10.1p", 7)};
  const std::vector<SpecLine> lines = specLines(d);
  const std::vector<SpecGroup> groups = specGroups(lines, messagesIn("en"));
  // Only the second group is checked here, and it must hold the modular devices.
  ASSERT_GE(groups.size(), 2u);
  EXPECT_EQ(groups[1].title, "Modular devices");
  std::vector<std::string> names;
  for (const SpecRow& row : groups[1].rows) names.push_back(row.name + " × " + row.quantity);
  const std::vector<std::string> expected = {"RCD 2P 25 A, 30 mA × 1 pcs", "RCD 2P 40 A, 30 mA × 1 pcs",
                                             "MCB 1P B16 × 1 pcs", "MCB 1P C6 × 1 pcs", "MCB 1P C10 × 2 pcs"};
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace tarvel::outputs
