// The undo and redo stacks on their own: which document each step returns to, which names its
// label keeps, and how little a step of a large project costs.
#include <gtest/gtest.h>

#include "editing/compact_snapshot.h"
#include "editing/history.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;
using testing::widthSpec;

// Both the project name and the rail name carry the text, so a history entry shows which document
// its names were read from.
Document named(const std::string& name) {
  Document d = board().rail("r1").doc();
  d.meta.name = name;
  d.panel.rails[0].name = name;
  return d;
}

// push keeps the document before a command. undo(current) hands back the top snapshot and keeps
// current for redo, so the chain runs c→b→a. Undo at the bottom returns nothing, and clear empties
// both stacks.
TEST(History, UndoAndRedoSwapSnapshotsAndKeepTheNamesOfTheDocumentBeforeTheCommand) {
  History h;
  const Document a = named("a"), b = named("b"), c = named("c");
  h.push("rename r1", a);
  h.push("rename r1", b);
  EXPECT_EQ(h.undoLabel(), "rename r1");
  EXPECT_EQ(h.undoEntry()->names->at(0).text, "b");
  EXPECT_EQ(**h.undo(c), b);
  EXPECT_EQ(h.redoLabel(), "rename r1");
  EXPECT_EQ(h.redoEntry()->names->at(0).text, "b") << "labels stay read in the document before the command";
  EXPECT_EQ(**h.redo(b), c);
  EXPECT_EQ(h.undoEntry()->names->at(0).text, "b");
  EXPECT_EQ(**h.undo(c), b);
  EXPECT_EQ(**h.undo(b), a);
  EXPECT_FALSE(h.undo(a));
  h.clear();
  EXPECT_FALSE(h.redo(a));
  EXPECT_FALSE(h.undoLabel());
}

// 20 rails of 18 one-module devices give 360 devices, plus 50 wires. The step renames one rail and
// deletes the eleventh wire. The second snapshot is built against the first, so each unchanged
// record is reused; both snapshots still restore exactly.
TEST(CompactSnapshot, AStepSharesEveryRecordItDidNotChange) {
  auto b = board();
  for (int r = 1; r <= 20; ++r) {
    b.rail("r" + std::to_string(r), 18);
    for (int p = 0; p < 18; ++p) b.device("qf" + std::to_string(r * 100 + p), widthSpec(1), p);
  }
  for (int w = 1; w <= 50; ++w) b.wire("w" + std::to_string(w), "qf101:L.out", "qf102:L.in");
  const Document before = b.doc();
  Document after = before;
  after.panel.rails[7].name = "Lights";
  after.wires.erase(after.wires.begin() + 10);

  const CompactPtr first = compactDocument(before, nullptr);
  const CompactPtr second = compactDocument(after, first.get());
  EXPECT_EQ(restoreDocument(*first), before);
  EXPECT_EQ(restoreDocument(*second), after);
  const SharedPieces n = sharedPieces(*first, *second);
  EXPECT_EQ(n.total - n.shared, 1u) << "only the renamed rail is a new piece; the wires after the deleted one are found by id";
}

}  // namespace
}  // namespace tarvel::editing
