// Label cells: who feeds whom, phases, the automatic label's rules, overrides and the device table.
#include <gtest/gtest.h>

#include "outputs/device_table.h"
#include "outputs/label_cells.h"
#include "outputs/tests/output_fixtures.h"

namespace tarvel::outputs {
namespace {

using editing::testing::board;
using editing::testing::Board;
using testing::builtinDevice;
using testing::messagesIn;

// Appends a built-in device to the main panel's last rail and returns the board so calls can be
// chained.
Board& place(Board& b, const std::string& id, const std::string& slug, double position) {
  b.mutableDoc().panel.rails.back().devices.push_back(builtinDevice(id, slug, position));
  return b;
}

// Matches a cell by its first device id and throws when none matches, so a missing cell fails the
// test with its id.
const LabelCell& cellOf(const std::vector<LabelCell>& cells, const std::string& id) {
  for (const LabelCell& c : cells) {
    if (c.deviceIds.front() == id) return c;
  }
  throw std::runtime_error("no cell " + id);
}

// Flattens a look to "tag | color | icons | text", with icons joined by "+" (light and plug give
// "light+plug"). A " | bottom" part is added only when the bottom text is non-empty, which is why
// most expected strings have four fields.
std::string lookText(const LabelLook& look) {
  std::string icons;
  for (const auto& i : look.icons) icons += (icons.empty() ? "" : "+") + i;
  std::string text = look.tag + " | " + look.color + " | " + icons + " | " + look.text;
  if (!look.bottom.empty()) text += " | " + look.bottom;
  return text;
}

// The RCD group with a fourth breaker, the kettle in the kitchen, lights, and a bedroom of both.
Document groupBoard() {
  // Starts from the RCD group fixture and adds qf4 beside it. The first three lines are named so
  // the labels show Kitchen, Lights and Bedroom; the kettle on out1 gives qf1 its cooking icon.
  Board b = testing::rcdGroupBoard();
  place(b, "qf4", "breaker.c16.1p", 5);
  b.fixture("out1", "outlet", "l1")
      .appliance("kettle-1", "out1")
      .fixture("lt1", "light", "l2")
      .fixture("out2", "outlet", "l3")
      .fixture("lt2", "light", "l3");
  b.mutableDoc().lines[0].name = "Kitchen";
  b.mutableDoc().lines[1].name = "Lights";
  b.mutableDoc().lines[2].name = "Bedroom";
  return b.doc();
}

// The RCD feeds all three breakers on its comb, and none of those breakers counts as another's
// child. qf4 has no wire to it, so it has no source.
TEST(LabelTopology, CombSiblingsAreChildrenOfTheSupplierNotOfEachOther) {
  const Document d = groupBoard();
  const LabelTopology t = labelTopology(d);
  EXPECT_EQ(t.of("rcd1").sources, std::vector<std::string>{"grid"});
  EXPECT_EQ(t.of("rcd1").children, (std::vector<std::string>{"qf1", "qf2", "qf3"}));
  EXPECT_TRUE(t.of("qf1").children.empty());
  EXPECT_EQ(t.of("qf1").lines, std::vector<std::string>{"l1"});
  EXPECT_TRUE(t.of("qf4").sources.empty());
  // The phase map is filled only from a three-phase grid.
  EXPECT_TRUE(t.phases.empty()) << "a one-phase grid floods no phases";
}

// The grid is wired to the output side and the line to the input side. Topology still reads the
// grid as the source and l1 as the line, so a bottom feed swaps which terminals supply the device.
TEST(LabelTopology, BottomFedDeviceFeedsFromItsTopTerminals) {
  Board b = board().rail("r1", 18);
  place(b, "qf1", "breaker.c16.1p", 0);
  b.mutableDoc().panel.rails[0].devices[0].feed = "bottom";
  b.wire("w1", "grid:L", "qf1:L.out").line("l1").wire("w2", "qf1:L.in", "l1:L.start");
  const LabelTopology t = labelTopology(b.doc());
  EXPECT_EQ(t.of("qf1").sources, std::vector<std::string>{"grid"});
  EXPECT_EQ(t.of("qf1").lines, std::vector<std::string>{"l1"});
}

// qf1 is off, yet phases still pass through it. qf2 and qf3 each inherit the single phase wired to
// them from qf1's outputs, and qf4, wired to N, gets an entry with no phases.
TEST(LabelTopology, PhasesFloodFromAThreePhaseGridThroughClosedContacts) {
  Board b = board().rail("r1", 18);
  place(b, "qf1", "breaker.c32.3p", 0);
  place(b, "qf2", "breaker.c16.1p", 3);
  place(b, "qf3", "breaker.c16.1p", 4);
  place(b, "qf4", "breaker.c16.1p", 5);
  Document& d = b.mutableDoc();
  d.sources[0].phases = 3;
  d.meta.phaseSystem = "three";
  d.panel.rails[0].devices[0].state = "off";  // flooding ignores switch positions
  b.wire("w1", "grid:L1", "qf1:L1.in")
      .wire("w2", "grid:L2", "qf1:L2.in")
      .wire("w3", "grid:L3", "qf1:L3.in")
      .wire("w4", "qf1:L2.out", "qf2:L.in")
      .wire("w5", "qf1:L3.out", "qf3:L.in")
      .wire("w6", "grid:N", "qf4:L.in");  // a neutral is never flooded
  const LabelTopology t = labelTopology(b.doc());
  EXPECT_EQ(t.phases.at("qf1"), (std::vector<std::string>{"L1", "L2", "L3"}));
  EXPECT_EQ(t.phases.at("qf2"), std::vector<std::string>{"L2"});
  EXPECT_EQ(t.phases.at("qf3"), std::vector<std::string>{"L3"});
  // at() throws for a device with no entry, so this also checks that qf4 is in the map.
  EXPECT_TRUE(t.phases.at("qf4").empty());
}

TEST(AutomaticLabel, RulesByKindAndWhatTheDeviceFeeds) {
  // qf4 is given a feeder line to the sub-panel, so its label should show the panel's name,
  // Garage, not the line's name. qf5 on the second rail is wired straight from the grid, so its
  // label should read as the supply.
  Document d = groupBoard();
  // qf4: fed straight from the grid, feeding a sub-panel's feeder.
  d.panels = {Panel{"main", "Main", "main", std::nullopt, Json()}, Panel{"pn1", "Garage", "sub", std::nullopt, Json()}};
  // Copying the first line keeps its other fields; only the id, name and fed panel change.
  Line feeder = d.lines[0];
  feeder.id = "l4";
  feeder.name = "To garage";
  feeder.feeds = "pn1";
  d.lines.push_back(feeder);
  d.wires.push_back(Wire{"w7", "qf4:L.out", "l4:L.start", 6, "brown", std::nullopt, std::nullopt, Json()});
  Rail second;
  second.id = "r2";
  second.modules = 12;
  second.devices = {builtinDevice("qs1", "isolator.2p.63a", 0), builtinDevice("kv1", "relay.voltage.40a", 2),
                    builtinDevice("qf5", "breaker.c16.1p", 5), builtinDevice("ats1", "changeover.ats.2p.63a", 6)};
  d.panel.rails.push_back(second);
  d.wires.push_back(Wire{"w8", "grid:L", "qf5:L.in", 6, "brown", std::nullopt, std::nullopt, Json()});

  const LabelTopology t = labelTopology(d);
  const i18n::Messages& en = messagesIn("en");
  // The two rails are labelled separately and their cells joined, so cellOf can find devices on
  // either rail.
  std::vector<LabelCell> cells = deviceLabelCells(d, d.panel.rails[0], t, builtinCatalog(), en);
  const std::vector<LabelCell> more = deviceLabelCells(d, d.panel.rails[1], t, builtinCatalog(), en);
  cells.insert(cells.end(), more.begin(), more.end());
  struct Case {
    const char* device;
    const char* look;
  };
  const Case cases[] = {
      {"rcd1", "RCD 30 mA | green | shield | QF1–QF3 | Press ‘T’ every six months"},
      {"qf1", "SOCKETS | blue | cooking | Kitchen"},
      {"qf2", "LIGHTS | yellow | light | Lights"},
      {"qf3", "SOCKETS + LIGHTS | teal | light+plug | Bedroom"},
      {"qf4", "PANEL | brown | house | Garage"},
      {"qs1", "ISOLATOR | orange | toggle | "},
      {"kv1", "VOLTAGE RELAY | orange | relay | "},
      {"qf5", "SUPPLY | red | power | Grid supply"},
      {"ats1", "ATS | orange | changeover | "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lookText(cellOf(cells, c.device).look), c.look) << c.device;
  }
  // The rating column joins the designation with the device's rating; a voltage relay shows its
  // voltage range instead.
  EXPECT_EQ(cellOf(cells, "qf1").rating, "QF1 · C16");
  EXPECT_EQ(cellOf(cells, "kv1").rating, "KV1 · 175–250 V");
}

// The sticker replaces only tag and colour; icon and text stay automatic. autoLook keeps the
// automatic label for comparison. qf2's own label and group set its text and group without
// counting as an edit.
TEST(AutomaticLabel, OverridesWinFieldByFieldAndAnOwnCaptionIsTheText) {
  Document d = groupBoard();
  Device& qf1 = d.panel.rails[0].devices[1];
  qf1.sticker = Sticker{};
  qf1.sticker->tag = "OVEN";
  qf1.sticker->color = "red";
  Device& qf2 = d.panel.rails[0].devices[2];
  qf2.label = "Hall lights";
  qf2.group = "2";
  const std::vector<LabelCell> cells =
      deviceLabelCells(d, d.panel.rails[0], labelTopology(d), builtinCatalog(), messagesIn("en"));
  const LabelCell& oven = cellOf(cells, "qf1");
  EXPECT_TRUE(oven.edited);
  EXPECT_EQ(lookText(oven.look), "OVEN | red | cooking | Kitchen");
  EXPECT_EQ(lookText(oven.autoLook), "SOCKETS | blue | cooking | Kitchen");
  const LabelCell& hall = cellOf(cells, "qf2");
  EXPECT_FALSE(hall.edited);
  EXPECT_EQ(hall.look.text, "Hall lights");
  EXPECT_EQ(hall.group, "2");
}

// Input order does not matter. Three or more consecutive numbers of one prefix become a range,
// while a pair stays listed. qf4's presence makes QF1 to QF5 consecutive, and an empty list gives
// empty text.
TEST(AutomaticLabel, DesignationsCompressIntoRanges) {
  const struct {
    std::vector<std::string> ids;
    const char* text;
  } cases[] = {
      {{"qf1", "qf2", "qf3"}, "QF1–QF3"},
      {{"qf2", "qf1"}, "QF1, QF2"},
      {{"qf1", "qf2", "qf3", "qf5", "rcd1", "qf4"}, "QF1–QF5, RCD1"},
      {{"qf1", "qf3", "qf5"}, "QF1, QF3, QF5"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(compressDesignations(c.ids), c.text);
}

// A known own icon wins. An unknown one, such as "not-an-icon", is ignored and the slug decides. A
// slug with no match gives the plug.
TEST(AutomaticLabel, ApplianceIconsFromOwnIconOrSlug) {
  const struct {
    const char* slug;
    const char* icon;
    const char* expected;
  } cases[] = {
      {"appliance.gas-boiler", "", "boiler"},        {"appliance.boiler", "", "water-heater"},
      {"heating.heat-pump.8kw.1p", "", "fan"},        {"appliance.water-pump", "", "pump"},
      {"appliance.led-bulb-10", "", "light"},         {"appliance.kettle", "", "cooking"},
      {"custom.1", "", "plug"},                        {"custom.2", "bath", "bath"},
      {"appliance.tv", "not-an-icon", "tv"},
  };
  for (const auto& c : cases) {
    Appliance a;
    a.catalogRef = c.slug;
    // An empty icon string in a case leaves the appliance without its own icon.
    if (*c.icon) a.icon = c.icon;
    EXPECT_EQ(applianceIcon(a), c.expected) << c.slug;
  }
}

// Rails are numbered across panels, so r2 in the Garage is Rail 2. Row numbers run through the
// whole project, so qf3 is row 3. The terminal block gets no row, and a device whose catalog
// reference is unknown is named by the reference itself.
TEST(DeviceTable, RailsNumberedAcrossPanelsAndRowsThroughTheProject) {
  Document d = board().panel("pn1", "Garage").rail("r1", 18).rail("r2", 12, "pn1").doc();
  d.panels[0].name = "Main";
  // Without their own names, the rails are titled by number.
  d.panel.rails[0].name.reset();
  d.panel.rails[1].name.reset();
  d.panel.rails[0].devices = {builtinDevice("qf1", "breaker.c16.1p", 0), builtinDevice("x1", "terminal.lnpe.4", 1),
                              builtinDevice("qf2", "breaker.c10.1p", 2)};
  d.panel.rails[1].devices = {builtinDevice("qf3", "breaker.b16.1p", 0)};
  d.panel.rails[1].devices[0].catalogRef = "gone.from.catalog";
  const auto tables = deviceTables(d, builtinCatalog(), messagesIn("en"));
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].title, "Main · Rail 1");
  EXPECT_EQ(tables[1].title, "Garage · Rail 2");
  ASSERT_EQ(tables[0].rows.size(), 2u) << "terminal blocks carry no label";
  EXPECT_EQ(tables[1].rows[0].n, 3);
  EXPECT_EQ(tables[1].rows[0].name, "gone.from.catalog");
  EXPECT_EQ(tables[0].rows[0].designation, "QF1");
}

// The edit keeps only fields that differ from the automatic look. Typing the automatic value back
// drops that field. Text that equals the automatic text with spaces in place of line breaks counts
// as the same. Empty text removes the own text, and removing the last field leaves no override at
// all.
TEST(DeviceTable, EditsKeepOnlyWhatDiffersFromTheAutomaticLabel) {
  LabelLook look;
  look.tag = "SOCKETS";
  look.text = "Kitchen\nHall";
  look.bottom = "";
  Sticker coloured;
  coloured.color = "red";
  coloured.text = "Old";
  const struct {
    const char* name;
    std::optional<Sticker> current;
    const char* field;
    const char* value;
    const char* expected;  // the override as JSON, "none" when there is none
  } cases[] = {
      {"a new tag", std::nullopt, "tag", "OVEN", R"({"tag":"OVEN"})"},
      {"the automatic tag again", std::nullopt, "tag", "SOCKETS", "none"},
      {"the automatic text with spaces for breaks", coloured, "text", "Kitchen Hall", R"({"color":"red"})"},
      {"an empty text", coloured, "text", "", R"({"color":"red"})"},
      {"the last field removed", Sticker{std::nullopt, std::string("Old"), std::nullopt, std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt, std::nullopt, Json()},
       "text", "", "none"},
      {"a bottom tag", std::nullopt, "bottom", "TEST", R"({"bottom":"TEST"})"},
  };
  for (const auto& c : cases) {
    // The result is encoded with only these four fields, in a fixed order, so each case can be
    // compared as one JSON string.
    const std::optional<Sticker> after = stickerAfterTableEdit(c.current, look, c.field, c.value);
    std::string json = "none";
    if (after) {
      Json j = Json::object();
      if (after->tag) j["tag"] = *after->tag;
      if (after->text) j["text"] = *after->text;
      if (after->bottom) j["bottom"] = *after->bottom;
      if (after->color) j["color"] = *after->color;
      json = writeJson(j);
    }
    EXPECT_EQ(json, c.expected) << c.name;
  }
}

// Stored columns come back in the default order, not the stored order. Any bad input falls back to
// the whole default list: empty text, an empty array, an object, an unknown column name, a
// non-string entry or text that is not JSON.
TEST(DeviceTable, StoredColumnChoice) {
  const auto defaults = defaultDeviceColumns();
  EXPECT_EQ(defaults, (std::vector<std::string>{"n", "group", "designation", "name", "rating", "tag", "text", "cable"}));
  EXPECT_EQ(readDeviceColumns(R"(["phases","n"])"), (std::vector<std::string>{"n", "phases"}));
  for (const char* bad : {"", "[]", "{}", R"(["n","nope"])", "[1]", "not json"}) {
    EXPECT_EQ(readDeviceColumns(bad), defaults) << bad;
  }
}

}  // namespace
}  // namespace tarvel::outputs
