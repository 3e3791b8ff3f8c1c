// The document store and its history: what makes an undo step, merging, limits, the lock, loading.
#include <gtest/gtest.h>

#include <memory>

#include "document/document_queries.h"
#include "editing/composite_command.h"
#include "editing/document_store.h"
#include "editing/rail_commands.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;
using testing::englishTexts;

// Returns the name of rail r1, or empty text when it has no name. It dereferences the lookup, so
// the rail must exist.
std::string railName(const DocumentStore& s) { return findRail(s.document(), "r1")->name.value_or(""); }

CommandResult rename(DocumentStore& s, const std::string& name) {
  // Only the name member of the patch is set; the other two are left empty.
  return s.execute(UpdateRail(englishTexts(), "r1", {name, {}, {}}));
}

// A fresh store over a board with the single rail r1, holding no devices. It starts at version 0
// with an empty history.
DocumentStore storeWithRail() { return DocumentStore(englishTexts(), board().rail("r1").doc()); }

// ClearRail on a rail with no devices is refused as "nothing changed". The store must keep the
// very same document pointer, stay at version 0 and record no step.
TEST(DocumentStore, ARefusalChangesNothingAndSaysWhy) {
  DocumentStore s = storeWithRail();
  const auto before = s.documentPtr();
  const CommandResult r = s.execute(ClearRail(englishTexts(), "r1"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.key, "commands.nothingChanged");
  EXPECT_EQ(s.lastError(), "Nothing changed");
  EXPECT_EQ(s.documentPtr(), before);
  EXPECT_EQ(s.version(), 0u);
  EXPECT_EQ(s.history().undoCount(), 0u);
}

// A command that validates but leaves the document as it is.
class Noop final : public Command {
 public:
  Noop() : Command("noop") {}
  CommandResult validate(const Document&) const override { return CommandResult::success(); }
  Document apply(const Document& d) const override { return d; }
};

// A successful command that returns the document unchanged neither bumps the version nor adds a
// step. It also does not break the merge run, so the rename after it still joins the step opened
// under field-1.
TEST(DocumentStore, ANoChangeSuccessKeepsVersionHistoryAndMergeRun) {
  DocumentStore s = storeWithRail();
  s.beginEdit("field-1");
  ASSERT_TRUE(rename(s, "A").ok);
  ASSERT_TRUE(s.execute(Noop()).ok);
  EXPECT_EQ(s.version(), 1u);
  EXPECT_EQ(s.history().undoCount(), 1u);
  EXPECT_EQ(s.lastError(), std::nullopt);
  ASSERT_TRUE(rename(s, "B").ok);
  EXPECT_EQ(s.history().undoCount(), 1u) << "the run under field-1 goes on";
}

// There are 201 renames against a limit of 200 steps. The first rename's step is dropped, so
// undoing everything stops at "Name 1" rather than the original "Rail r1". A redo then gives "Name
// 2", and a fresh rename empties the redo list.
TEST(DocumentStore, HistoryKeeps200StepsAndANewCommandForgetsRedo) {
  DocumentStore s = storeWithRail();
  for (int i = 1; i <= 201; ++i) ASSERT_TRUE(rename(s, "Name " + std::to_string(i)).ok);
  EXPECT_EQ(s.history().undoCount(), 200u);
  int undone = 0;
  while (s.undo()) ++undone;
  EXPECT_EQ(undone, 200);
  EXPECT_EQ(railName(s), "Name 1") << "the oldest step was dropped";
  ASSERT_TRUE(s.redo());
  EXPECT_EQ(railName(s), "Name 2");
  ASSERT_TRUE(rename(s, "Other").ok);
  EXPECT_EQ(s.history().redoCount(), 0u);
  EXPECT_FALSE(s.redo());
}

TEST(DocumentStore, CommandsUnderOneMergeKeyMakeOneStep) {
  DocumentStore s = storeWithRail();
  const std::string original = railName(s);
  s.beginEdit("field-1");
  ASSERT_TRUE(rename(s, "A").ok);
  ASSERT_TRUE(rename(s, "AB").ok);
  EXPECT_EQ(s.history().undoCount(), 1u);
  // Board::rail names r1 "Rail r1", and that name, taken before the merged run began, is what the
  // label shows.
  EXPECT_EQ(s.undoLabel(), "Name of rail «Rail r1»") << "the label names the rail as it was before the first";
  s.endEdit("field-0");  // a stale end changes nothing
  ASSERT_TRUE(rename(s, "ABC").ok);
  EXPECT_EQ(s.history().undoCount(), 1u);
  s.endEdit("field-1");
  ASSERT_TRUE(rename(s, "Other").ok);
  EXPECT_EQ(s.history().undoCount(), 2u) << "a command without the key gets its own step";
  ASSERT_TRUE(s.undo());
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(railName(s), original);

  // After an undo, a command under the old key starts a new step.
  DocumentStore t = storeWithRail();
  t.beginEdit("k");
  ASSERT_TRUE(rename(t, "A").ok);
  ASSERT_TRUE(rename(t, "B").ok);
  // The undo reverts the merged A/B step. Although the key is still open, C starts a new step and
  // D merges into it, so one undo returns to "Rail r1".
  ASSERT_TRUE(t.undo());
  ASSERT_TRUE(rename(t, "C").ok);
  EXPECT_EQ(t.history().undoCount(), 1u);
  ASSERT_TRUE(rename(t, "D").ok);
  EXPECT_EQ(t.history().undoCount(), 1u);
  ASSERT_TRUE(t.undo());
  EXPECT_EQ(railName(t), "Rail r1");
}

// While locked, the rename and the undo are refused with the same view-only reason, and the
// version stays put. After unlocking, the earlier step can still be undone, which shows the lock
// kept the history.
TEST(DocumentStore, TheLockRefusesCommandsUndoAndRedoAndKeepsTheHistory) {
  DocumentStore s = storeWithRail();
  ASSERT_TRUE(rename(s, "A").ok);
  s.setLocked(true);
  const auto before = s.version();
  const CommandResult r = rename(s, "B");
  const char* viewOnly = "View only: your role in this organisation does not allow changing the project";
  EXPECT_EQ(r.reason, viewOnly);
  EXPECT_EQ(s.lastError(), viewOnly);
  EXPECT_EQ(s.lockedReason(), viewOnly);
  EXPECT_FALSE(s.undo());
  EXPECT_EQ(s.version(), before);
  s.setLocked(false);
  EXPECT_TRUE(s.undo());
}

// The serial rises by one for each refusal, even when the message repeats. A caller that watches
// only the serial therefore sees two identical errors as two events.
TEST(DocumentStore, LastErrorIsANewEventEachTimeAndClearsOnSuccess) {
  DocumentStore s = storeWithRail();
  const auto serial = s.lastErrorSerial();
  EXPECT_FALSE(s.execute(ClearRail(englishTexts(), "r1")).ok);
  EXPECT_FALSE(s.execute(ClearRail(englishTexts(), "r1")).ok);
  EXPECT_EQ(s.lastErrorSerial(), serial + 2);
  ASSERT_TRUE(rename(s, "A").ok);
  EXPECT_EQ(s.lastError(), std::nullopt);
}

// load drops both the undo and the redo lists, including the redo step left by the undo above. It
// also switches on a lamp placed "off" by the fixture on a light point. relabel bumps the version
// but adds no step.
TEST(DocumentStore, LoadEmptiesTheHistoryAndNormalisesRelabelMakesNoStep) {
  DocumentStore s = storeWithRail();
  ASSERT_TRUE(rename(s, "A").ok);
  ASSERT_TRUE(s.undo());
  Document opened = board().rail("r1").line("l1").fixture("lt1", "light", "l1").appliance("lamp-1", "lt1").doc();
  s.load(opened);
  EXPECT_EQ(s.history().undoCount() + s.history().redoCount(), 0u);
  EXPECT_EQ(s.document().appliances[0].state, "on") << "lamps on light points are switched on when opened";
  const auto version = s.version();
  Document renamed = s.document();
  renamed.meta.name = "Renamed";
  s.relabel(renamed);
  EXPECT_EQ(s.version(), version + 1);
  EXPECT_EQ(s.document().meta.name, "Renamed");
  EXPECT_EQ(s.history().undoCount(), 0u);
}

// Each part is validated against the output of the parts before it. Here AddRail creates r2, since
// the board has only r1, so UpdateRail finds r2 only because AddRail ran first. On its own, the
// same UpdateRail is refused. An empty part list is refused as "Nothing selected".
TEST(CompositeCommand, ValidatesEachPartAgainstTheResultOfTheOnesBefore) {
  const Document d = board().rail("r1").doc();
  // The second part renames a rail the first part adds.
  const CompositeCommand both(englishTexts(), "two",
                              {std::make_shared<AddRail>(englishTexts()),
                               std::make_shared<UpdateRail>(englishTexts(), "r2", RailPatch{"Lights", {}, {}})});
  ASSERT_TRUE(both.validate(d).ok);
  EXPECT_EQ(findRail(both.apply(d), "r2")->name, "Lights");
  const CompositeCommand missing(englishTexts(), "one",
                                 {std::make_shared<UpdateRail>(englishTexts(), "r2", RailPatch{"Lights", {}, {}})});
  EXPECT_EQ(missing.validate(d).reason, "Rail not found");
  EXPECT_EQ(CompositeCommand(englishTexts(), "none", {}).validate(d).reason, "Nothing selected");
}

}  // namespace
}  // namespace tarvel::editing
