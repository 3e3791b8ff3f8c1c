// Adding, renaming and deleting boards.
#include <gtest/gtest.h>

#include "document/document_queries.h"
#include "editing/panel_commands.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;
using testing::englishTexts;
using testing::widthSpec;

// Starting from a document with no panel list, adding a board first writes out the main board it
// already has, so the list ends with two entries. The new board gets id pn1. Its first rail gets
// r3 because r1 and r2 are taken, and it is named "Rail 1" with 12 modules.
TEST(AddPanel, WritesOutTheMainBoardAndAddsTheBoardWithItsFirstRail) {
  const Document d = board().rail("r1").rail("r2").doc();
  const AddPanel cmd(englishTexts());
  EXPECT_EQ(cmd.label(), "Add “Sub-panel”");
  ASSERT_TRUE(cmd.validate(d).ok);
  EXPECT_EQ(cmd.idFor(d), "pn1");
  const Document next = cmd.apply(d);
  ASSERT_EQ(next.panels.size(), 2u);
  EXPECT_EQ(next.panels[0], (Panel{"main", "Panel", "main", std::nullopt, Json()}));
  EXPECT_EQ(next.panels[1], (Panel{"pn1", "Sub-panel", "sub", std::nullopt, Json()}));
  // The new rail is appended to the one shared rail list and is told apart from the others only by
  // its panelId.
  const Rail& rail = next.panel.rails.back();
  EXPECT_EQ(rail.id, "r3");
  EXPECT_EQ(rail.name, "Rail 1");
  EXPECT_EQ(rail.modules, 12);
  EXPECT_EQ(rail.panelId, "pn1");
}

// Names are trimmed before the check, so two spaces count as empty while " Garage " passes. Main
// and facade boards are each allowed only once, and a facade board given no name gets a default
// one. A rail of 80 modules lies outside 4 to 72.
TEST(AddPanel, Refusals) {
  const Document d = board().rail("r1").doc();
  EXPECT_EQ(AddPanel(englishTexts(), "sub", std::string("  ")).validate(d).reason, "The name cannot be empty");
  EXPECT_EQ(AddPanel(englishTexts(), "main").validate(d).reason, "There is already a main panel");
  const Document withFacade = AddPanel(englishTexts(), "facade").apply(d);
  EXPECT_EQ(withFacade.panels.back().name, "Facade panel");
  EXPECT_EQ(AddPanel(englishTexts(), "facade").validate(withFacade).reason, "There is already a facade panel");
  EXPECT_TRUE(AddPanel(englishTexts(), "sub", std::string(" Garage ")).validate(withFacade).ok);
  EXPECT_EQ(AddPanel(englishTexts(), "sub", {}, 80).validate(d).reason, "A rail is 4 to 72 modules long");
}

// With no panel list, "main" still resolves and "pn1" does not. " Panel " trims to the default
// name, so it counts as no change. A real rename writes out the list with that single entry.
TEST(RenamePanel, RulesAndTheImplicitMainBoard) {
  const Document d = board().rail("r1").doc();
  EXPECT_EQ(RenamePanel(englishTexts(), "pn1", "X").validate(d).reason, "Panel not found");
  EXPECT_EQ(RenamePanel(englishTexts(), "main", " ").validate(d).reason, "The name cannot be empty");
  EXPECT_EQ(RenamePanel(englishTexts(), "main", " Panel ").validate(d).reason, "Nothing changed");
  const RenamePanel cmd(englishTexts(), "main", " Hall ");
  EXPECT_EQ(cmd.label(), "Name of panel main");
  const Document next = cmd.apply(d);
  ASSERT_EQ(next.panels.size(), 1u);
  EXPECT_EQ(next.panels[0].name, "Hall");
}

// Deleting pn1 drops its rails r2 and r3 and the device qf2 on r2, and the wire w1 that reached
// qf2 goes with them. r1 on the main board stays. The list goes because only the main board with
// its default name is left, and circuit l1, which fed pn1, loses its feeds flag.
TEST(RemovePanel, RemovesItsRailsAndDropsTheListWhenOnlyADefaultMainBoardIsLeft) {
  const Document d = board()
                         .panel("pn1", "Garage")
                         .rail("r1")
                         .device("qf1", widthSpec(1), 0)
                         .rail("r2", 12, "pn1")
                         .device("qf2", widthSpec(1), 0)
                         .rail("r3", 12, "pn1")
                         .wire("w1", "qf1:L.out", "qf2:L.in")
                         .line("l1", "pn1")
                         .doc();
  EXPECT_EQ(RemovePanel(englishTexts(), "main").validate(d).reason, "The main panel cannot be deleted");
  EXPECT_EQ(RemovePanel(englishTexts(), "pn9").validate(d).reason, "Panel not found");
  const RemovePanel cmd(englishTexts(), "pn1");
  EXPECT_EQ(cmd.label(), "Delete panel pn1");
  const Document next = cmd.apply(d);
  ASSERT_EQ(next.panel.rails.size(), 1u);
  EXPECT_EQ(next.panel.rails[0].id, "r1");
  EXPECT_TRUE(next.wires.empty());
  EXPECT_TRUE(next.panels.empty());
  EXPECT_FALSE(next.lines[0].feeds) << "a circuit that fed the board is a normal circuit again";
}

// Either name in the loop counts as a default main-board name, so the list is dropped after the
// removal. "Hall" is a real rename and keeps the one-entry list.
TEST(RemovePanel, ARenamedMainBoardKeepsTheList) {
  for (const char* mainName : {"Щиток", "Panel"}) {
    auto b = board().panel("pn1", "Garage").rail("r1").rail("r2", 12, "pn1");
    b.mutableDoc().panels[0].name = mainName;
    EXPECT_TRUE(RemovePanel(englishTexts(), "pn1").apply(b.doc()).panels.empty()) << mainName;
  }
  auto b = board().panel("pn1", "Garage").rail("r1").rail("r2", 12, "pn1");
  b.mutableDoc().panels[0].name = "Hall";
  const Document next = RemovePanel(englishTexts(), "pn1").apply(b.doc());
  ASSERT_EQ(next.panels.size(), 1u);
  EXPECT_EQ(next.panels[0].name, "Hall");
}

}  // namespace
}  // namespace tarvel::editing
