// Undo and redo stacks (see history.h).
#include "editing/history.h"

#include <utility>

namespace tarvel::editing {

void History::push(std::string label, DocumentPtr snapshot) {
  DocumentPtr named = snapshot;
  past_.push_back({std::move(label), std::move(snapshot), std::move(named)});
  if (past_.size() > kLimit) past_.erase(past_.begin());
  future_.clear();
}

std::optional<DocumentPtr> History::undo(DocumentPtr current) {
  if (past_.empty()) return std::nullopt;
  Entry e = std::move(past_.back());
  past_.pop_back();
  future_.push_back({e.label, std::move(current), e.named});
  return std::move(e.snapshot);
}

std::optional<DocumentPtr> History::redo(DocumentPtr current) {
  if (future_.empty()) return std::nullopt;
  Entry e = std::move(future_.back());
  future_.pop_back();
  past_.push_back({e.label, std::move(current), e.named});
  return std::move(e.snapshot);
}

void History::clear() {
  past_.clear();
  future_.clear();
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
