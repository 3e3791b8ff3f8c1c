// A project being edited, driven by command names with JSON arguments: the current document, its
// history, the lock and the last refusal. The web client holds one through the WebAssembly facade
// and never edits a document itself; answers are JSON values shaped for it.
#pragma once

#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "document/read_issue.h"
#include "editing/command_table.h"
#include "editing/document_store.h"
#include "i18n/messages.h"
#include "json/json.h"

namespace tarvel::editing {

class Session {
 public:
  // Starts with the empty project. The catalogues are not copied: `messages` must outlive the
  // session; commands and labels follow its current locale.
  explicit Session(const i18n::Messages& messages);

  // How `slug` arguments find catalog products: the built-in catalog until told otherwise.
  void setItemLookup(ItemLookup lookup) { context_.findItem = std::move(lookup); }
  // Lays the service's catalog answer over the built-in catalog for slug lookups: {ok, merged,
  // replaced, added, skipped} or {ok: false, error} (the built-in catalog stays).
  Json setCatalogOverlay(const Json& serviceAnswer);
  // The organisation's own appliances (service records), found by their custom.… slugs.
  void setOwnAppliances(const Json& records);
  // The organisation's own blocks (service records), placed as "block:my." + record id.
  void setOwnBlocks(const Json& records);
  // The own blocks in the shape of blocks(), in the records' order.
  Json ownBlocks() const;
  // The selection ([{id, kind}]) saved as an own block: {ok, reason?, key?, params?} or {ok, spec
  // (the record's), block (blocks()' shape, for its thumbnail), devices, wires, combs, modules,
  // summary}.
  Json saveBlock(const Json& selection) const;

  // Opens a project from its text: {ok: true} or {ok: false, error, issue?}. History is emptied;
  // a refused text leaves the current project as it was.
  Json load(std::string_view documentText, const MessageSource& readerMessages = {});
  void load(Document document) { store_.load(std::move(document)); }
  // Replaces the document without an undo step (default names in the user's language). False when
  // the text is not a readable document.
  bool relabel(std::string_view documentText);

  // Start positions of a view-only project, which the browser keeps instead of the document:
  // `added` is merged into `kept` (the maps stored so far; anything unreadable counts as none) and
  // the result is set on the document without an undo step, whatever the lock. Answers the merged
  // maps, for the page to store back.
  Json keepStartStates(const Json& kept, const Json& added);

  // Runs a command: {ok, reason?, key?, params?, changed, version, id?}. `id` is the element the
  // command created, when it creates one. Unknown names and bad arguments are refusals too.
  Json apply(std::string_view name, const Json& args);
  // Adds a palette item as a double click or a tap does (quick_add.h): runs the command the item
  // asks for, as one undo step. Answers as apply does, plus `placed`: {ids, railId, rail} (the rail's
  // name or id) when devices landed on a rail. A refusal before any command (no room, no circuit…)
  // has the catalog.errors key.
  Json quickAdd(std::string_view slug, const Json& selection);
  // The same without running it (to grey out actions, preview targets): {ok, reason?, key?,
  // params?, label?}.
  Json check(std::string_view name, const Json& args) const;

  // The clipboard entry of {id, kind} (clipboard.h), or null when it cannot be copied.
  Json copy(const Json& item) const;
  // The right-click menu (context_menu.h) for `target` ({id, kind}, or null for empty space).
  // Options: mode (edit | live), locked, selection [{id, kind}], clipboard (the held entry or
  // null), planAt ({x, y} or null), planView, apple. Undo and redo come from the history; a locked
  // session is view-only whatever the options say.
  Json contextMenu(const Json& target, const Json& options) const;

  // The document the command would make, leaving the session as it is (drag previews); none when
  // it refuses, with the refusal as apply answers it in `refusal`.
  std::optional<Document> preview(std::string_view name, const Json& args, Json* refusal = nullptr) const;

  bool undo() { return store_.undo(); }
  bool redo() { return store_.redo(); }
  void beginEdit(std::string key) { store_.beginEdit(std::move(key)); }
  void endEdit(std::string_view key) { store_.endEdit(key); }
  void setLocked(bool locked) { store_.setLocked(locked); }
  void setLastError(std::optional<std::string> message) { store_.setLastError(std::move(message)); }

  // {version, undoLabel, redoLabel, lastError, lastErrorSerial, locked, lockedReason}; labels and
  // reasons are null when there are none.
  Json state() const;

  Json documentJson() const;
  std::string documentText() const;  // as the project file is written
  const DocumentStore& store() const { return store_; }
  // How commands find catalog items and word themselves (the canvas's drop rules use the same).
  const CommandContext& context() const { return context_; }
  // The catalog slugs are looked up in (the built-in one, or with the service's overlay).
  const Catalog& catalog() const { return *catalog_; }

  // The floor view's model of one storey (plan/floor_view.h) for options {floorId?, zoom?,
  // highlightedLine?, selectedRoom?, mode?}, in the interface language.
  Json floorView(const Json& options) const;
  // A drag's preview on the floor plan: {ok: true, view} with the view of the document the command
  // would make, or {ok: false, refusal} (as apply answers a refusal); the session stays as it is.
  Json floorPreview(std::string_view name, const Json& args, const Json& options) const;

  // [{name, args}] of every command.
  static Json commandList();

  // The built-in blocks in the interface language, shaped as PlaceBlock's `block` argument.
  Json blocks() const;
  // The comb offered for a selected device: {slug, railId, position, untilModule, teeth}, or null
  // when no comb of the catalog joins it to a neighbour.
  Json suggestComb(std::string_view deviceId) const;

 private:
  void refreshLookup();

  CommandContext context_;
  DocumentStore store_;
  std::shared_ptr<const Catalog> catalog_;
  std::vector<CatalogEntry> own_;
};

}  // namespace tarvel::editing
