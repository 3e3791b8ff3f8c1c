// The undo and redo stacks on their own: which document each step returns to and which document
// its label is read in.
#include <gtest/gtest.h>

#include <memory>

#include "editing/history.h"

namespace tarvel::editing {
namespace {

DocumentPtr named(const std::string& name) {
  Document d;
  d.meta.name = name;
  return std::make_shared<const Document>(std::move(d));
}

TEST(History, UndoAndRedoSwapSnapshotsAndKeepTheNamingDocument) {
  History h;
  const auto a = named("a");
  const auto b = named("b");
  const auto c = named("c");
  h.push("to b", a);
  h.push("to c", b);
  EXPECT_EQ(h.undoLabel(), "to c");
  EXPECT_EQ(*h.undo(c), b);
  EXPECT_EQ(h.redoLabel(), "to c");
  EXPECT_EQ(h.redoEntry()->snapshot, c);
  EXPECT_EQ(h.redoEntry()->named, b) << "labels stay read in the document before the command";
  EXPECT_EQ(*h.redo(b), c);
  EXPECT_EQ(h.undoEntry()->named, b);
  EXPECT_EQ(h.undoEntry()->snapshot, b);
  h.clear();
  EXPECT_FALSE(h.undo(c));
  EXPECT_FALSE(h.redo(c));
  EXPECT_FALSE(h.undoLabel());
}

}  // namespace
}  // namespace tarvel::editing
