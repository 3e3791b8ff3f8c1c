// Undo and redo: whole document snapshots (documents are immutable values, so a snapshot is a
// shared pointer), at most 200 undo steps.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"

namespace tarvel::editing {

using DocumentPtr = std::shared_ptr<const Document>;

class History {
 public:
  static constexpr std::size_t kLimit = 200;

  struct Entry {
    std::string label;
    DocumentPtr snapshot;  // the document to return to
    DocumentPtr named;     // the document the label's ids are looked up in: the one before the command
  };

  // Records the document before a command; drops the oldest entry beyond the limit and forgets
  // everything that could be redone.
  void push(std::string label, DocumentPtr snapshot);
  // The snapshot to return to, leaving `current` to redo; none when there is nothing to undo.
  std::optional<DocumentPtr> undo(DocumentPtr current);
  // The snapshot to go forward to, leaving `current` to undo; none when there is nothing to redo.
  std::optional<DocumentPtr> redo(DocumentPtr current);
  void clear();

  // The raw labels of the next undo and redo, or none.
  std::optional<std::string> undoLabel() const;
  std::optional<std::string> redoLabel() const;
  const Entry* undoEntry() const { return past_.empty() ? nullptr : &past_.back(); }
  const Entry* redoEntry() const { return future_.empty() ? nullptr : &future_.back(); }

  std::size_t undoCount() const { return past_.size(); }
  std::size_t redoCount() const { return future_.size(); }

 private:
  std::vector<Entry> past_;    // most recent last
  std::vector<Entry> future_;  // most recent last
};

}  // namespace tarvel::editing
