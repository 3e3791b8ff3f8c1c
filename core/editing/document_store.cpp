// The document store (see document_store.h).
#include "editing/document_store.h"

#include <memory>
#include <utility>

#include "document/load_normalisation.h"
#include "editing/display_label.h"

namespace tarvel::editing {

DocumentStore::DocumentStore(CommandTexts texts, Document initial)
    : texts_(texts), document_(std::make_shared<const Document>(std::move(initial))) {}

void DocumentStore::replace(DocumentPtr next) {
  document_ = std::move(next);
  ++version_;
}

// A locked store refuses before the executor is reached, so neither history nor document changes,
// and the refusal is still recorded as lastError.
CommandResult DocumentStore::execute(const Command& command) {
  if (lockedReason_) {
    setLastError(*lockedReason_);
    return CommandResult::refused(*lockedReason_, "document.viewOnly");
  }
  DocumentPtr current = document_;
  ExecuteOutcome out = executor_.execute(command, current, mergeKey_);
  // Only a changed document replaces the current one and bumps the version; a refused or empty
  // command leaves the version as it was.
  if (out.changed) replace(std::move(current));
  if (out.result.ok) setLastError(std::nullopt);
  else setLastError(out.result.reason);
  return out.result;
}

bool DocumentStore::undo() {
  if (lockedReason_) return false;
  DocumentPtr current = document_;
  // The executor writes the restored document into `current`; replace then bumps the version,
  // which also makes the cached undo and redo labels stale.
  if (!executor_.undo(current)) return false;
  replace(std::move(current));
  return true;
}

bool DocumentStore::redo() {
  if (lockedReason_) return false;
  DocumentPtr current = document_;
  if (!executor_.redo(current)) return false;
  replace(std::move(current));
  return true;
}

void DocumentStore::beginEdit(std::string key) { mergeKey_ = std::move(key); }

void DocumentStore::endEdit(std::string_view key) {
  // Only the current key ends the session; an end for a superseded key leaves the newer session
  // open.
  if (mergeKey_ && *mergeKey_ == key) mergeKey_.reset();
}

void DocumentStore::load(Document document) {
  // History goes first, so no undo step can reach back into the previously opened project.
  executor_.clear();
  setLastError(std::nullopt);
  replace(std::make_shared<const Document>(normaliseLoadedDocument(std::move(document))));
}

// Bumps the version without touching history, so the next undo still restores the state from
// before the last command.
void DocumentStore::relabel(Document document) { replace(std::make_shared<const Document>(std::move(document))); }

void DocumentStore::setLocked(bool locked) {
  if (locked) lockedReason_ = texts_.t("document.viewOnly").text;
  else lockedReason_.reset();
}

void DocumentStore::setLastError(std::optional<std::string> message) {
  lastError_ = std::move(message);
  ++lastErrorSerial_;
}

void DocumentStore::refreshLabels() const {
  // Labels are rebuilt only after a version change; setLocked and setLastError leave the version
  // alone and so keep the cache.
  if (labelsVersion_ && *labelsVersion_ == version_) return;
  const History& h = executor_.history();
  undoLabel_.reset();
  redoLabel_.reset();
  // The label is rebuilt from the names stored with the entry, in the language texts_ gives now.
  if (const auto* e = h.undoEntry()) undoLabel_ = displayLabel(e->label, *e->names, texts_);
  if (const auto* e = h.redoEntry()) redoLabel_ = displayLabel(e->label, *e->names, texts_);
  labelsVersion_ = version_;
}

std::optional<std::string> DocumentStore::undoLabel() const {
  refreshLabels();
  return undoLabel_;
}

std::optional<std::string> DocumentStore::redoLabel() const {
  refreshLabels();
  return redoLabel_;
}

}  // namespace tarvel::editing
