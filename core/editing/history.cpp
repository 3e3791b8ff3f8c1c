// Undo and redo stacks (see history.h).
#include "editing/history.h"

#include <utility>

namespace tarvel::editing {

// Builds the compact form of d, sharing unchanged records with the previous snapshot, and makes
// the result the base for the next one. Every snapshot, whether pushed, undone or redone, passes
// through here.
CompactPtr History::compact(const Document& d) {
  last_ = compactDocument(d, last_.get());
  return last_;
}

void History::push(std::string label, const Document& snapshot) {
  auto names = std::make_shared<const LabelNames>(labelNames(label, snapshot));
  // The label names are worked out from the document before the command. Beyond 200 entries, the
  // oldest is erased from the front.
  past_.push_back({std::move(label), compact(snapshot), std::move(names)});
  if (past_.size() > kLimit) past_.erase(past_.begin());
  future_.clear();
}

std::optional<DocumentPtr> History::undo(const Document& current) {
  if (past_.empty()) return std::nullopt;
  Entry e = std::move(past_.back());
  past_.pop_back();
  // The current document becomes the redo entry under the same label and names, so redo shows the
  // text undo showed.
  future_.push_back({e.label, compact(current), e.names});
  return std::make_shared<const Document>(restoreDocument(*e.snapshot));
}

std::optional<DocumentPtr> History::redo(const Document& current) {
  if (future_.empty()) return std::nullopt;
  Entry e = std::move(future_.back());
  future_.pop_back();
  // The mirror of undo: the current document goes back onto the undo stack with the entry's label
  // and names.
  past_.push_back({e.label, compact(current), e.names});
  return std::make_shared<const Document>(restoreDocument(*e.snapshot));
}

void History::clear() {
  past_.clear();
  future_.clear();
  last_.reset();
}

std::optional<std::string> History::undoLabel() const {
  if (past_.empty()) return std::nullopt;
  return past_.back().label;
}

std::optional<std::string> History::redoLabel() const {
  if (future_.empty()) return std::nullopt;
  return future_.back().label;
}

}  // namespace tarvel::editing
