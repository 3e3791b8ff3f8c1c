// Adding, changing, clearing and deleting rails, and the label look of a rail.
#include <gtest/gtest.h>

#include "document/document_queries.h"
#include "editing/rail_commands.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;
using testing::englishTexts;
using testing::widthSpec;

// Ids in panel.rails order. Rails of different boards share this one list, so the order shows
// where a new rail was inserted.
std::vector<std::string> railOrder(const Document& d) {
  std::vector<std::string> ids;
  for (const auto& r : d.panel.rails) ids.push_back(r.id);
  return ids;
}

TEST(AddRail, ModulesMustBeAWholeNumberFrom4To72) {
  const Document d = board().rail("r1").doc();
  // 4, 18 and 72 are accepted. 3 and 73 fall outside the range, and 12.5 is not whole; all three
  // get the same reason.
  for (double m : {4.0, 18.0, 72.0}) EXPECT_TRUE(AddRail(englishTexts(), m).validate(d).ok) << m;
  for (double m : {3.0, 73.0, 12.5}) {
    EXPECT_EQ(AddRail(englishTexts(), m).validate(d).reason, "A rail is 4 to 72 modules long") << m;
  }
}

TEST(AddRail, GoesAfterTheLastRailOfItsBoardAndIsNumberedWithinIt) {
  // r1 is on the main board, and r2 and r3 belong to the sub-panel pn1.
  const Document d = board().panel("pn1", "Garage").rail("r1").rail("r2", 12, "pn1").rail("r3", 12, "pn1").doc();
  const AddRail toMain(englishTexts());
  EXPECT_EQ(toMain.label(), "Add rail");
  // With r1 to r3 taken, the next id is r4.
  EXPECT_EQ(toMain.idFor(d), "r4");
  Document next = toMain.apply(d);
  // A main-board rail goes right after that board's last rail (r1), ahead of pn1's rails. It is
  // named for its place within its board (the second main rail, so Rail 2), and gets 18 modules
  // and no panelId by default.
  EXPECT_EQ(railOrder(next), (std::vector<std::string>{"r1", "r4", "r2", "r3"}));
  EXPECT_EQ(findRail(next, "r4")->name, "Rail 2");
  EXPECT_FALSE(findRail(next, "r4")->panelId);
  EXPECT_EQ(findRail(next, "r4")->modules, 18);

  // For pn1 the new rail lands after r3, the end of the list. It is the third rail of that board,
  // hence Rail 3, with panelId pn1.
  next = AddRail(englishTexts(), 24, "pn1").apply(next);
  EXPECT_EQ(railOrder(next), (std::vector<std::string>{"r1", "r4", "r2", "r3", "r5"}));
  EXPECT_EQ(findRail(next, "r5")->name, "Rail 3");
  EXPECT_EQ(findRail(next, "r5")->panelId, "pn1");

  // "main" is the main board: no panelId is written.
  next = AddRail(englishTexts(), 18, "main").apply(d);
  EXPECT_FALSE(findRail(next, "r4")->panelId);
}

TEST(AddRail, RefusesABoardTheProjectDoesNotHave) {
  EXPECT_EQ(AddRail(englishTexts(), 18, "pn7").validate(board().rail("r1").doc()).reason, "Panel not found");
}

// Each case pairs a patch, read as name, modules and gap, with the reason validate must give.
struct UpdateCase {
  const char* name;
  RailPatch patch;
  const char* reason;  // empty: accepted
};

TEST(UpdateRail, RulesInOrder) {
  // Devices end at 12 on an 18-module rail named "Main" with a gap of 40.
  auto b = board().rail("r1", 18).device("qf1", widthSpec(2), 10);
  b.mutableDoc().panel.rails[0].name = "Main";
  b.mutableDoc().panel.rails[0].schemeGap = 40;
  const Document d = b.doc();
  // The rules run in this order. The name must not be blank, the length must be whole, 4 to 72,
  // and cover the devices, and the gap must be 0 to 600. A patch that is unchanged after trimming
  // the name and rounding the gap gets Nothing changed, as does an empty patch.
  const UpdateCase cases[] = {
      {"blank name", {"   ", {}, {}}, "The name cannot be empty"},
      {"too short", {{}, 3, {}}, "A rail is 4 to 72 modules long"},
      {"not whole", {{}, 12.5, {}}, "A rail is 4 to 72 modules long"},
      {"shorter than the devices", {{}, 10, {}}, "The devices take 12 modules: move or remove the outermost ones first"},
      {"as long as the devices", {{}, 12, {}}, ""},
      {"gap above the maximum", {{}, {}, 601}, "Space from 0 to 600"},
      {"same name after trimming", {" Main ", {}, {}}, "Nothing changed"},
      {"same gap after rounding", {{}, {}, 40.4}, "Nothing changed"},
      {"same length", {{}, 18, {}}, "Nothing changed"},
      {"empty patch", {{}, {}, {}}, "Nothing changed"},
      {"new name", {"Lights", {}, {}}, ""},
  };
  for (const auto& c : cases) {
    const CommandResult r = UpdateRail(englishTexts(), "r1", c.patch).validate(d);
    EXPECT_EQ(r.reason, c.reason) << c.name;
  }
  // An unknown rail id is refused even with a valid patch.
  EXPECT_EQ(UpdateRail(englishTexts(), "r9", {"x", {}, {}}).validate(d).reason, "Rail not found");
}

TEST(UpdateRail, LabelFollowsThePatch) {
  // The label follows the patch: any gap gives Space under, otherwise a length gives Length,
  // otherwise Name.
  EXPECT_EQ(UpdateRail(englishTexts(), "r1", {"x", 10, 5}).label(), "Space under rail r1");
  EXPECT_EQ(UpdateRail(englishTexts(), "r1", {"x", 10, {}}).label(), "Length of rail r1");
  EXPECT_EQ(UpdateRail(englishTexts(), "r1", {"x", {}, {}}).label(), "Name of rail r1");
}

TEST(UpdateRail, StoresTrimmedNameAndRoundedGap) {
  const Document d = board().rail("r1").doc();
  // The name is stored trimmed, the length as given, and the gap rounded, so 12.5 becomes 13.
  Document next = UpdateRail(englishTexts(), "r1", {"  Lights ", 24, 12.5}).apply(d);
  const Rail* r = findRail(next, "r1");
  EXPECT_EQ(r->name, "Lights");
  EXPECT_EQ(r->modules, 24);
  EXPECT_EQ(r->schemeGap, 13);
  // 0.3 rounds to 0, and a gap of 0 leaves the field unset rather than storing zero.
  next = UpdateRail(englishTexts(), "r1", {{}, {}, 0.3}).apply(next);
  EXPECT_FALSE(findRail(next, "r1")->schemeGap) << "a gap that rounds to 0 is not stored";
}

TEST(ClearRail, RemovesEveryDeviceWithItsWires) {
  // r1 holds qf1 and qf2, and r2 holds qf3. w1 runs from qf1 to qf3. w2 runs from grid to qf3 and
  // touches nothing on r1.
  const Document d = board()
                         .rail("r1")
                         .device("qf1", widthSpec(1), 0)
                         .device("qf2", widthSpec(1), 1)
                         .rail("r2")
                         .device("qf3", widthSpec(1), 0)
                         .wire("w1", "qf1:L.out", "qf3:L.in")
                         .wire("w2", "grid:L", "qf3:L.out")
                         .doc();
  const ClearRail cmd(englishTexts(), "r1");
  EXPECT_EQ(cmd.label(), "Clear rail r1");
  const Document next = cmd.apply(d);
  EXPECT_TRUE(findRail(next, "r1")->devices.empty());
  // Only wires touching a device on the cleared rail are removed, so w1 goes and w2 stays.
  EXPECT_EQ(testing::wireIds(next), (std::vector<std::string>{"w2"}));
  // Clearing an already empty rail changes nothing and is refused.
  EXPECT_EQ(ClearRail(englishTexts(), "r1").validate(next).reason, "Nothing changed");
  EXPECT_EQ(ClearRail(englishTexts(), "r9").validate(next).reason, "Rail not found");
}

TEST(RemoveRail, TheLastRailOfABoardStaysWhileOtherBoardsExist) {
  const Document withSub = board().panel("pn1", "Garage").rail("r1").rail("r2", 12, "pn1").doc();
  const char* lastOfPanel =
      "This is the panel’s last rail: without it the panel would vanish from the scheme. Delete the whole panel in its "
      "inspector";
  // With a sub-panel present, neither board may lose its last rail. r2 is pn1's only rail and r1
  // is the main board's only rail.
  EXPECT_EQ(RemoveRail(englishTexts(), "r2").validate(withSub).reason, lastOfPanel);
  EXPECT_EQ(RemoveRail(englishTexts(), "r1").validate(withSub).reason, lastOfPanel);
  const Document mainOnly = board().rail("r1").doc();
  // With the main board alone, its last rail may be deleted.
  EXPECT_TRUE(RemoveRail(englishTexts(), "r1").validate(mainOnly).ok) << "with one board its last rail may go";
  const Document twoSubRails = board().panel("pn1", "Garage").rail("r1").rail("r2", 12, "pn1").rail("r3", 12, "pn1").doc();
  // pn1 has r2 and r3, so r2 is not its last rail.
  EXPECT_TRUE(RemoveRail(englishTexts(), "r2").validate(twoSubRails).ok);
}

TEST(RemoveRail, RemovesDevicesThenTheRail) {
  // qf1 on r1 has wire w1 to grid. r2 remains so the document keeps a rail.
  const Document d = board().rail("r1").device("qf1", widthSpec(1), 0).rail("r2").wire("w1", "qf1:L.in", "grid:L").doc();
  const RemoveRail cmd(englishTexts(), "r1");
  EXPECT_EQ(cmd.label(), "Delete rail r1");
  const Document next = cmd.apply(d);
  EXPECT_EQ(railOrder(next), (std::vector<std::string>{"r2"}));
  // The rail's devices and their wires go with it.
  EXPECT_TRUE(next.wires.empty());
}

TEST(SetRailStickers, RulesAndStorage) {
  const Document d = board().rail("r1").doc();
  // Builds a label look with each field optional, so a case can set height, font and scale
  // independently.
  auto look = [](std::optional<double> h, std::optional<std::string> font, std::optional<double> text) {
    RailStickers s;
    s.heightMm = h;
    s.font = std::move(font);
    s.textScale = text;
    return s;
  };
  EXPECT_EQ(SetRailStickers(englishTexts(), "r9", look(20, {}, {})).validate(d).reason, "Rail not found");
  // The height must be 5 to 75 mm. The font must be a known name, so comic is refused and mono is
  // accepted. The scale is a factor: 1.5 passes, while 3.5 exceeds 300%.
  EXPECT_EQ(SetRailStickers(englishTexts(), "r1", look(4, {}, {})).validate(d).reason, "Label height from 5 to 75 mm");
  EXPECT_EQ(SetRailStickers(englishTexts(), "r1", look(20, "comic", {})).validate(d).reason, "Unknown font");
  EXPECT_EQ(SetRailStickers(englishTexts(), "r1", look(20, "mono", 3.5)).validate(d).reason, "Scale from 30 to 300%");
  EXPECT_EQ(SetRailStickers(englishTexts(), "r1", std::nullopt).validate(d).reason, "Nothing changed");
  // A look with every field empty counts as no look. The rail has none yet, so both nullopt and
  // RailStickers{} change nothing.
  EXPECT_EQ(SetRailStickers(englishTexts(), "r1", RailStickers{}).validate(d).reason, "Nothing changed")
      << "an empty look is no look";

  const SetRailStickers set(englishTexts(), "r1", look(20, "mono", 1.5));
  EXPECT_EQ(set.label(), "Labels of rail r1");
  ASSERT_TRUE(set.validate(d).ok);
  const Document next = set.apply(d);
  EXPECT_EQ(findRail(next, "r1")->stickers, look(20, "mono", 1.5));
  // Setting the same look again is refused, and nullopt then removes it.
  EXPECT_EQ(SetRailStickers(englishTexts(), "r1", look(20, "mono", 1.5)).validate(next).reason, "Nothing changed");
  const Document cleared = SetRailStickers(englishTexts(), "r1", std::nullopt).apply(next);
  EXPECT_FALSE(findRail(cleared, "r1")->stickers);
}

}  // namespace
}  // namespace tarvel::editing
