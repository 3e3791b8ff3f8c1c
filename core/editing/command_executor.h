// Runs commands against the current document and keeps the history: validate, apply, and record an
// undo step only when the document really changed, merging the steps of one edit session.
#pragma once

#include <optional>
#include <string>

#include "editing/command.h"
#include "editing/history.h"

namespace tarvel::editing {

struct ExecuteOutcome {
  CommandResult result;
  bool changed = false;  // the current document was replaced
};

class CommandExecutor {
 public:
  // Validates against `current`; when ok, applies. A result structurally equal to `current` is a
  // success that records nothing and leaves the merge run as it was. Otherwise the step is pushed
  // (unless `mergeKey` continues the run of the previous command) and `current` is replaced.
  ExecuteOutcome execute(const Command& command, DocumentPtr& current, const std::optional<std::string>& mergeKey);

  // Each ends a merge run; true when `current` was replaced.
  bool undo(DocumentPtr& current);
  bool redo(DocumentPtr& current);

  // Forgets both stacks and the merge run (loading another project).
  void clear();

  const History& history() const { return history_; }
  const std::optional<std::string>& lastMerge() const { return lastMerge_; }

 private:
  History history_;
  std::optional<std::string> lastMerge_;
};

}  // namespace tarvel::editing
