// The command executor (see command_executor.h).
#include "editing/command_executor.h"

#include <memory>
#include <utility>

#include "editing/documents_equal.h"

namespace tarvel::editing {

ExecuteOutcome CommandExecutor::execute(const Command& command, DocumentPtr& current,
                                        const std::optional<std::string>& mergeKey) {
  ExecuteOutcome out;
  // Validation runs on the current document before anything is applied. A refusal returns at once,
  // touching neither the history nor the merge run.
  out.result = command.validate(*current);
  if (!out.result.ok) return out;
  auto next = std::make_shared<const Document>(command.apply(*current));
  // When the result is structurally equal to the current document, changed stays false. lastMerge_
  // is also kept, so the next step with the same key still merges into the run.
  if (documentsEqual(*current, *next)) return out;
  // The pushed snapshot is the document before this step. While the key matches the previous one,
  // the first snapshot of the run stays the undo point, so one undo reverts the whole session.
  if (!(mergeKey && lastMerge_ && *mergeKey == *lastMerge_)) history_.push(command.label(), *current);
  lastMerge_ = mergeKey;
  current = std::move(next);
  out.changed = true;
  return out;
}

bool CommandExecutor::undo(DocumentPtr& current) {
  // Undo and redo both end the merge run. A later command with the old key then starts a new undo
  // step instead of folding into one that was undone.
  lastMerge_.reset();
  auto snapshot = history_.undo(*current);
  if (!snapshot) return false;
  current = std::move(*snapshot);
  return true;
}

bool CommandExecutor::redo(DocumentPtr& current) {
  lastMerge_.reset();
  auto snapshot = history_.redo(*current);
  if (!snapshot) return false;
  current = std::move(*snapshot);
  return true;
}

void CommandExecutor::clear() {
  history_.clear();
  lastMerge_.reset();
}

}  // namespace tarvel::editing
