// Undo and redo: a snapshot of the whole document per step, at most 200 undo steps. Snapshots are
// compact (compact_snapshot.h): each shares with the one before it every record that did not
// change, so the history of a large project costs one copy of it plus the edits.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "editing/compact_snapshot.h"
#include "editing/display_label.h"

namespace tarvel::editing {

using DocumentPtr = std::shared_ptr<const Document>;

class History {
 public:
  static constexpr std::size_t kLimit = 200;

  struct Entry {
    std::string label;
    CompactPtr snapshot;                      // the document to return to
    std::shared_ptr<const LabelNames> names;  // the label's ids, named as in the document before the command
  };

  // Records the document before a command; drops the oldest entry beyond the limit and forgets
  // everything that could be redone.
  void push(std::string label, const Document& snapshot);
  // The snapshot to return to, leaving `current` to redo; none when there is nothing to undo.
  std::optional<DocumentPtr> undo(const Document& current);
  // The snapshot to go forward to, leaving `current` to undo; none when there is nothing to redo.
  std::optional<DocumentPtr> redo(const Document& current);
  void clear();

  // The raw labels of the next undo and redo, or none.
  std::optional<std::string> undoLabel() const;
  std::optional<std::string> redoLabel() const;
  const Entry* undoEntry() const { return past_.empty() ? nullptr : &past_.back(); }
  const Entry* redoEntry() const { return future_.empty() ? nullptr : &future_.back(); }

  std::size_t undoCount() const { return past_.size(); }
  std::size_t redoCount() const { return future_.size(); }

 private:
  CompactPtr compact(const Document& d);

  std::vector<Entry> past_;    // most recent last
  std::vector<Entry> future_;  // most recent last
  CompactPtr last_;            // the latest snapshot made: the next one shares with it
};

}  // namespace tarvel::editing
