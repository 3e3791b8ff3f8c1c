// The one place the current project document lives: commands go through it, it keeps undo and
// redo, the last refusal, the view-only lock and the version counter views watch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editing/command.h"
#include "editing/command_executor.h"
#include "editing/command_texts.h"
#include "editing/history.h"

namespace tarvel::editing {

class DocumentStore {
 public:
  // Starts from `initial` (taken as it is: load() is what normalises an opened project).
  explicit DocumentStore(CommandTexts texts, Document initial = {});

  const Document& document() const { return *document_; }
  const DocumentPtr& documentPtr() const { return document_; }
  // +1 on every replacement of the document: commands, undo, redo, load, relabel.
  std::uint64_t version() const { return version_; }

  // Refused with the lock's reason while locked. Otherwise runs the command under the current merge
  // key; lastError becomes null on success and the reason on refusal.
  CommandResult execute(const Command& command);
  // False without effect while locked.
  bool undo();
  bool redo();

  // Edit sessions: commands executed between beginEdit(key) and endEdit(key) form one undo step.
  // An end for an older key than the current one does nothing.
  void beginEdit(std::string key);
  void endEdit(std::string_view key);
  const std::optional<std::string>& mergeKey() const { return mergeKey_; }

  // Opens a project: both stacks emptied, lastError cleared, the document normalised (lamps on
  // light points switched on).
  void load(Document document);
  // Replaces the document without an undo step (default names put into the user's language).
  void relabel(Document document);

  bool locked() const { return lockedReason_.has_value(); }
  // Locking sets the reason to editor.document.viewOnly; unlocking clears it.
  void setLocked(bool locked);
  const std::optional<std::string>& lockedReason() const { return lockedReason_; }

  // The last refusal, or none. Setting it (even to the same text) counts as a new event: the
  // serial grows each time, so a view can show the same message again.
  const std::optional<std::string>& lastError() const { return lastError_; }
  void setLastError(std::optional<std::string> message);
  std::uint64_t lastErrorSerial() const { return lastErrorSerial_; }

  // Display labels of the next undo and redo steps (ids replaced by names), or none.
  std::optional<std::string> undoLabel() const;
  std::optional<std::string> redoLabel() const;

  const History& history() const { return executor_.history(); }
  const CommandTexts& texts() const { return texts_; }

 private:
  void replace(DocumentPtr next);
  void refreshLabels() const;

  CommandTexts texts_;
  DocumentPtr document_;
  std::uint64_t version_ = 0;
  CommandExecutor executor_;
  std::optional<std::string> mergeKey_;
  std::optional<std::string> lockedReason_;
  std::optional<std::string> lastError_;
  std::uint64_t lastErrorSerial_ = 0;

  // Display labels are computed when asked for and kept until the version changes.
  mutable std::optional<std::uint64_t> labelsVersion_;
  mutable std::optional<std::string> undoLabel_;
  mutable std::optional<std::string> redoLabel_;
};

}  // namespace tarvel::editing
