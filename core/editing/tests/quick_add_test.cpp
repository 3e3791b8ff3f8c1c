// Double-click adding from the palette: which command each kind of item asks for, where it lands,
// when nothing can be added, and which placed devices the note announces.
#include <gtest/gtest.h>

#include "editing/block_commands.h"
#include "editing/command_table.h"
#include "editing/quick_add.h"
#include "editing/session.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;
using testing::breakerSpec;
using testing::englishMessages;
using testing::englishTexts;
using testing::widthSpec;

// Every quickAdd and buildCommand call here gets a fresh context built the same way: English
// texts, so refusal reasons can be compared as text, and the built-in catalog lookup, so slugs
// such as breaker.c16.1p resolve.
CommandContext quickContext() {
  CommandContext c;
  c.texts = englishTexts();
  c.findItem = builtinCatalogLookup();
  return c;
}

// Keeps only the parsed value; the tests pass it well-formed JSON text only.
Json sel(const char* text) { return parseJson(text).value; }

// The command built from the answer must be one the table accepts and that passes validation.
Document runQuick(const Document& d, const QuickAdd& q) {
  // The answer's command name and args go through buildCommand, as any caller would send them, so
  // an answer with an unknown name or args the command cannot read fails here.
  const BuiltCommand built = buildCommand(q.command, q.args, d, quickContext());
  EXPECT_TRUE(built.ok()) << built.error.reason;
  // If the build fails, the input document comes back unchanged, so later checks see nothing
  // placed instead of touching a missing command.
  if (!built.ok()) return d;
  const CommandResult r = built.command->validate(d);
  EXPECT_TRUE(r.ok) << r.reason;
  // Apply runs only after validate accepts; a refused command also leaves the document unchanged.
  return r.ok ? built.command->apply(d) : d;
}

// Trace of the third case: r1 has 4 modules with a 3-wide device at 0, so only module 3 is free.
// r2 has 6 modules with a 3-wide device at 3, so 0..3 is free. The 2-module breaker.c40.2p lands
// on r2 at 0.
TEST(QuickAdd, RailDeviceGoesToTheFirstRailWithAFreeRunOfItsWidth) {
  struct Case {
    const char* what;
    Document doc;
    const char* slug;
    const char* rail;  // empty: refused with noRoom
    // The module where the device's left edge is expected; read only when rail is set.
    double position;
  } cases[] = {
      {"empty first rail", board().rail("r1", 12).doc(), "breaker.c16.1p", "r1", 0},
      {"gap after the first device", board().rail("r1", 12).device("qf1", breakerSpec(), 0).device("qf2", breakerSpec(), 2).doc(),
       "breaker.c16.1p", "r1", 1},
      // A 2-module device skips a 1-module gap and a rail with 1 free module.
      {"2 modules skip a rail with one free", board().rail("r1", 4).device("qf1", widthSpec(3), 0).rail("r2", 6).device("qf2", widthSpec(3), 3).doc(),
       "breaker.c40.2p", "r2", 0},
      {"every rail full", board().rail("r1", 2).device("qf1", widthSpec(2), 0).rail("r2", 1).device("qf2", widthSpec(1), 0).doc(),
       "breaker.c16.1p", "", 0},
      {"no rail at all", board().doc(), "breaker.c16.1p", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QuickAdd q = quickAdd(c.doc, c.slug, Json::array(), quickContext());
    // An empty rail name marks a case where quickAdd must refuse. The answer then carries no
    // command, and gives both the message key and the English reason.
    if (std::string(c.rail).empty()) {
      EXPECT_TRUE(q.command.empty());
      EXPECT_EQ(q.refusal.key, "catalog.errors.noRoom");
      EXPECT_EQ(q.refusal.reason, "No room left on the rails");
      continue;
    }
    // A fatal assertion here returns from the whole test, so the later cases would not run either.
    ASSERT_EQ(q.command, "PlaceDevice") << q.refusal.reason;
    EXPECT_EQ(q.args["railId"], c.rail);
    EXPECT_EQ(q.args["position"], c.position);
    const Document after = runQuick(c.doc, q);
    // placedDevices compares the two documents. It must report exactly the one new device, on the
    // expected rail.
    const auto placed = placedDevices(c.doc, after);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->railId, c.rail);
    EXPECT_EQ(placed->ids.size(), 1U);
  }
}

TEST(QuickAdd, ApplianceGoesIntoTheFirstOutletOfTheChosenCircuit) {
  // Circuit order is l1, l2, l3. l1 starts with a light before its outlet o1, l2 has two outlets,
  // and l3's only outlet o4 already holds a1. The expected outlets show that lights are skipped
  // and the first outlet of the circuit is taken.
  const Document d = board()
                         .rail("r1")
                         .line("l1")
                         .fixture("lamp1", "light", "l1")
                         .fixture("o1", "outlet", "l1")
                         .line("l2")
                         .fixture("o2", "outlet", "l2")
                         .fixture("o3", "outlet", "l2")
                         .line("l3")
                         .fixture("o4", "outlet", "l3")
                         .appliance("a1", "o4")
                         .doc();
  // selection is JSON text as the client sends it. fixture is the outlet id the answer must name.
  struct Case {
    const char* what;
    const char* selection;
    const char* fixture;
  } cases[] = {
      {"nothing selected: the first circuit", "[]", "o1"},
      {"the selected circuit", R"([{"id": "l2", "kind": "line"}])", "o2"},
      {"a selected circuit wins over a selected appliance",
       R"([{"id": "l2", "kind": "line"}, {"id": "a1", "kind": "appliance"}])", "o2"},
      {"the selected appliance's circuit", R"([{"id": "qf9", "kind": "device"}, {"id": "a1", "kind": "appliance"}])", "o4"},
      {"a selection that no longer exists", R"([{"id": "l9", "kind": "line"}])", "o1"},
      {"a selection that is not a list", R"({"id": "l2"})", "o1"},
  };
  // The cases cover several rules. With no usable selection, the first circuit (l1) is used. A
  // selected line wins over a selected appliance. A selected appliance stands for its outlet's
  // circuit (l3). A device id, a missing id or a non-list selection is ignored.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QuickAdd q = quickAdd(d, "appliance.kettle", sel(c.selection), quickContext());
    ASSERT_EQ(q.command, "PlugAppliance") << q.refusal.reason;
    EXPECT_EQ(q.args["fixtureId"], c.fixture);
    const Document after = runQuick(d, q);
    // Success is measured by the appliance list growing by exactly one.
    EXPECT_EQ(after.appliances.size(), d.appliances.size() + 1);
    EXPECT_FALSE(placedDevices(d, after));  // no rail device: no placed note
  }
}

TEST(QuickAdd, ApplianceWithoutACircuitOrOutletIsRefused) {
  // The first board has no circuit at all. The second has a circuit whose only fixture is a light.
  // Both give the same noCircuit key.
  const Document cases[] = {board().rail("r1").doc(), board().rail("r1").line("l1").fixture("lamp", "light", "l1").doc()};
  for (const Document& d : cases) {
    const QuickAdd q = quickAdd(d, "appliance.kettle", Json::array(), quickContext());
    EXPECT_TRUE(q.command.empty());
    EXPECT_EQ(q.refusal.key, "catalog.errors.noCircuit");
  }
}

// Busbars and every kind of source shown here, grid, station and battery, answer with their own
// command. They carry only the slug.
TEST(QuickAdd, BarsAndSourcesPlaceThemselves) {
  const Document d = board().rail("r1").doc();
  struct Case {
    const char* slug;
    const char* command;
  } cases[] = {{"busbar.n.6", "AddBusbar"}, {"grid.230v", "AddSource"}, {"station.example-1kwh", "AddSource"},
               {"battery.lfp.48v.100ah", "AddSource"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slug);
    const QuickAdd q = quickAdd(d, c.slug, Json::array(), quickContext());
    ASSERT_EQ(q.command, c.command) << q.refusal.reason;
    EXPECT_EQ(q.args, Json({{"slug", c.slug}}));  // no position: the command finds its place
    // runQuick still checks that each answer builds and validates; the resulting document itself
    // is not inspected.
    runQuick(d, q);
  }
}

TEST(QuickAdd, CombGoesWhereItJoinsTwoTerminals) {
  // Two pairs of neighbouring single-pole breakers, with a gap between the pairs.
  const Document d = board()
                         .rail("r1", 12)
                         .device("qf1", breakerSpec(), 0)
                         .device("qf2", breakerSpec(), 1)
                         .device("qf3", breakerSpec(), 4)
                         .device("qf4", breakerSpec(), 5)
                         .doc();
  // position is the module the comb must start at on r1.
  struct Case {
    const char* what;
    const char* selection;
    double position;
  } cases[] = {
      {"nothing selected: the first place on the rail", "[]", 0},
      {"from the selected device", R"([{"id": "qf3", "kind": "device"}])", 4},
      {"a selected rail is not a device", R"([{"id": "r1", "kind": "rail"}])", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a device in the selection, the comb goes to the first pair (0). Selecting qf3 moves
    // it to that device's pair (4). A selected rail changes nothing.
    const QuickAdd q = quickAdd(d, "comb.l.6", sel(c.selection), quickContext());
    ASSERT_EQ(q.command, "PlaceComb") << q.refusal.reason;
    EXPECT_EQ(q.args["railId"], "r1");
    EXPECT_EQ(q.args["position"], c.position);
    runQuick(d, q);
  }
  // A lone device gives the comb one terminal only.
  const Document lone = board().rail("r1", 12).device("qf1", breakerSpec(), 0).doc();
  // One breaker on the rail gives the comb one terminal only, so the answer is a refusal with no
  // command.
  const QuickAdd refused = quickAdd(lone, "comb.l.6", Json::array(), quickContext());
  EXPECT_TRUE(refused.command.empty());
  EXPECT_EQ(refused.refusal.key, "catalog.errors.noCombPlace");
}

TEST(QuickAdd, BlockNeedsARunOfItsWholeWidth) {
  // The block's width is measured by building a PlaceBlock with an empty rail id at position 0.
  // That command is only asked for totalWidth and is never validated or applied.
  const CommandContext ctx = quickContext();
  // Dereferences the lookup directly, so the built-in block intro-1f must exist.
  const Block block = *builtinBlock(ctx.texts, "intro-1f");
  const auto items = blockItems(block, [&](const std::string& s) { return ctx.findItem(s); });
  const double width = PlaceBlock(ctx.texts, block, items, "", 0).totalWidth();
  // Requiring a width above 2 keeps width - 1 a rail of more than one module. That makes the
  // too-short rail below still a real, non-empty rail.
  ASSERT_GT(width, 2);

  // r1 is one module shorter than the block. r2 is width + 2 long with a 1-module device at 0,
  // leaving a free run of width + 1 from module 1. The expected answer is therefore r2 at 1.
  const Document tooShort = board().rail("r1", width - 1).rail("r2", width + 2).device("qf1", widthSpec(1), 0).doc();
  const QuickAdd q = quickAdd(tooShort, "block:intro-1f", Json::array(), ctx);
  ASSERT_EQ(q.command, "PlaceBlock") << q.refusal.reason;
  EXPECT_EQ(q.args["railId"], "r2");
  EXPECT_EQ(q.args["position"], 1);
  const Document after = runQuick(tooShort, q);
  const auto placed = placedDevices(tooShort, after);
  ASSERT_TRUE(placed);
  // Each part of the block must come out as one newly placed device.
  EXPECT_EQ(placed->ids.size(), block.parts.size());
  EXPECT_EQ(placed->railLabel, "Rail r2");

  const Document full = board().rail("r1", width - 1).doc();
  // Only a rail shorter than the block exists, so the refusal uses the block-specific key
  // noBlockRoom rather than noRoom.
  EXPECT_EQ(quickAdd(full, "block:intro-1f", Json::array(), ctx).refusal.key, "catalog.errors.noBlockRoom");
}

TEST(QuickAdd, UnknownItemsAreRefusedAsMissingFromTheCatalog) {
  const Document d = board().rail("r1").doc();
  // An unknown device slug, an unknown block id after the block: prefix and an empty slug all get
  // the same catalog-not-found key.
  for (const char* slug : {"breaker.x99", "block:nope", ""}) {
    SCOPED_TRACE(slug);
    const QuickAdd q = quickAdd(d, slug, Json::array(), quickContext());
    EXPECT_TRUE(q.command.empty());
    EXPECT_EQ(q.refusal.key, "commands.notFound.catalogItem");
  }
}

TEST(PlacedDevices, AnnouncesTheFirstRailThatReceivedDevices) {
  // Rails in order: r1 (holding qf1), r2 and r3, six modules each. The edits below add qf7 and qf8
  // to r3 first, then qf9 to r2, then move qf1 from r1 to r3.
  const Document before = board().rail("r1", 6).device("qf1", breakerSpec(), 0).rail("r2", 6).rail("r3", 6).doc();
  Document after = before;
  Device d1;
  d1.id = "qf7";
  d1.spec = breakerSpec();
  Device d2 = d1;
  d2.id = "qf8";
  after.panel.rails[2].devices.push_back(d1);
  after.panel.rails[2].devices.push_back(d2);
  after.panel.rails[1].name = "";  // unnamed rails are called by their id
  Device d3 = d1;
  d3.id = "qf9";
  // r2 gets its device after r3 in the edit sequence, yet r2 is expected. The choice follows rail
  // order in the document, not the order of the edits.
  after.panel.rails[1].devices.push_back(d3);
  // A device that moved to another rail is not new.
  after.panel.rails[0].devices.clear();
  Device moved = d1;
  moved.id = "qf1";
  after.panel.rails[2].devices.push_back(moved);

  // qf1 sits on r3 now but existed before, so it is not counted. The answer names r2 with its id
  // as label (its name was cleared) and only qf9; the devices on r3 are not listed.
  const auto placed = placedDevices(before, after);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->railId, "r2");
  EXPECT_EQ(placed->railLabel, "r2");
  EXPECT_EQ(placed->ids, std::vector<std::string>{"qf9"});
  // Identical documents give an empty result rather than an empty list.
  EXPECT_FALSE(placedDevices(before, before));
}

TEST(SessionQuickAdd, RunsAsOneUndoStepAndNamesWhatWasPlaced) {
  Session session(englishMessages());
  // r1 is two modules long and filled by a 2-module device, so the breaker must go to r2. r2 is
  // named Lighting so the answer's rail label can be checked against the name.
  Document d = board().rail("r1", 2).device("qf1", widthSpec(2), 0).rail("r2", 6).doc();
  d.panel.rails[1].name = "Lighting";
  session.load(d);

  const Json placed = session.quickAdd("breaker.c16.1p", Json::array());
  ASSERT_TRUE(placed["ok"].get<bool>()) << placed.dump();
  EXPECT_TRUE(placed["changed"].get<bool>());
  EXPECT_EQ(placed["placed"]["railId"], "r2");
  EXPECT_EQ(placed["placed"]["rail"], "Lighting");
  ASSERT_EQ(placed["placed"]["ids"].size(), 1U);
  // The reported id must match the device actually on r2 in the stored document.
  EXPECT_EQ(testing::deviceIds(session.store().document(), "r2"), (std::vector<std::string>{placed["placed"]["ids"][0]}));

  EXPECT_TRUE(session.undo());
  EXPECT_TRUE(testing::deviceIds(session.store().document(), "r2").empty());
  // A second undo fails. The quick add was exactly one history step, and loading left no step of
  // its own.
  EXPECT_FALSE(session.undo());

  // The board has no circuit, so an appliance is refused. The answer has no placed entry, and the
  // document is unchanged.
  const Json refused = session.quickAdd("appliance.kettle", Json::array());
  EXPECT_FALSE(refused["ok"].get<bool>());
  EXPECT_FALSE(refused["changed"].get<bool>());
  EXPECT_EQ(refused["key"], "catalog.errors.noCircuit");
  EXPECT_FALSE(refused.contains("placed"));

  session.setLocked(true);
  // A locked session refuses before looking at the item, with the view-only key.
  const Json locked = session.quickAdd("breaker.c16.1p", Json::array());
  EXPECT_FALSE(locked["ok"].get<bool>());
  EXPECT_EQ(locked["key"], "document.viewOnly");
}

}  // namespace
}  // namespace tarvel::editing
