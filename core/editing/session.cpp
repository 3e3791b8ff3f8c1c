// The editing session (see session.h).
#include "editing/session.h"

#include "document/new_document.h"
#include "document/read_document.h"
#include "document/write_document.h"
#include "editing/block_commands.h"
#include "editing/clipboard.h"
#include "editing/comb_commands.h"
#include "editing/context_menu.h"
#include "editing/own_blocks.h"
#include "editing/quick_add.h"
#include "editing/start_state_commands.h"
#include "plan/floor_view.h"

namespace tarvel::editing {
namespace {

// Turns an absent value into JSON null rather than an empty string, so state() can report "no
// label" or "no error" as null.
Json nullable(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

// Copies a refusal's reason and message key into an answer. `params` is always written as an
// object, an empty one when the command left it null or another type, so the client can read it as
// a map every time.
void putRefusal(Json& out, const CommandResult& r) {
  out["reason"] = r.reason;
  out["key"] = r.key;
  out["params"] = r.params.is_object() ? r.params : Json::object();
}

}  // namespace

// context_ and store_ each get their own CommandTexts built from `messages`. The built-in catalog
// is wrapped with a deleter that does nothing, so this shared pointer never frees it, while an
// overlay catalog installed later is owned and freed normally.
Session::Session(const i18n::Messages& messages)
    : context_{CommandTexts(messages), {}},
      store_(CommandTexts(messages), newDocument()),
      catalog_(std::shared_ptr<const Catalog>(&builtinCatalog(), [](const Catalog*) {})) {
  // Runs in the body rather than the initialiser list because it reads catalog_ and own_, which
  // must already be built.
  refreshLookup();
}

// Rebuilds both slug lookups from the current catalog and own appliances. Every setter that
// changes either of them must call this, or slugs keep resolving against the old data. A lookup
// set through setItemLookup lasts only until the next call here.
void Session::refreshLookup() {
  context_.findItem = catalogLookup(catalog_, own_);
  context_.findSlugWithSpec = catalogSpecLookup(catalog_);
}

// The overlay is always laid over the built-in catalog, not over catalog_, so a second overlay
// replaces the first instead of stacking on it. On failure the function returns before assigning,
// and catalog_ and the lookups stay as they were.
Json Session::setCatalogOverlay(const Json& serviceAnswer) {
  CatalogOverlay overlay = overlayCatalog(builtinCatalog(), serviceAnswer);
  if (!overlay.ok) return {{"ok", false}, {"error", overlay.error}};
  catalog_ = std::make_shared<const Catalog>(std::move(overlay.catalog));
  refreshLookup();
  return {{"ok", true},
          {"merged", overlay.merged},
          {"replaced", overlay.replaced},
          {"added", overlay.added},
          {"skipped", overlay.skipped}};
}

// Replaces the whole own-appliance list, then refreshes so custom slugs resolve against the new
// entries.
void Session::setOwnAppliances(const Json& records) {
  own_ = ownApplianceEntries(records);
  refreshLookup();
}

// Replaces the list wholesale. No lookup refresh is needed here, since refreshLookup does not read
// ownBlocks.
void Session::setOwnBlocks(const Json& records) {
  context_.ownBlocks = std::make_shared<const std::vector<Block>>(ownBlocksFromRecords(records));
}

Json Session::ownBlocks() const {
  Json list = Json::array();
  // The pointer is null until setOwnBlocks is first called; the answer is then an empty array.
  if (context_.ownBlocks) {
    for (const Block& b : *context_.ownBlocks) list.push_back(blockJson(b));
  }
  return list;
}

// Reads the current document without changing it. A refusal answers only ok and the refusal
// fields.
Json Session::saveBlock(const Json& selection) const {
  const SavedBlock saved = blockFromSelection(store_.document(), selection, context_.texts);
  Json out = {{"ok", saved.result.ok}};
  if (!saved.result.ok) {
    putRefusal(out, saved.result);
    return out;
  }
  out["spec"] = saved.spec;
  // The spec is read back through ownBlockFromRecord, as a stored record would be. When that
  // yields nothing, the answer simply has no `block` field.
  if (const auto block = ownBlockFromRecord(Json{{"id", "new"}, {"spec", saved.spec}})) out["block"] = blockJson(*block);
  out["devices"] = saved.devices;
  out["wires"] = saved.wires;
  out["combs"] = saved.combs;
  out["modules"] = saved.modules;
  const i18n::Messages* messages = context_.texts.messages();
  // With no message catalogue behind the texts, the summary is an empty string.
  out["summary"] = messages ? ownBlockSummary(*messages, saved.devices, saved.modules, saved.wires, saved.combs) : "";
  return out;
}

Json Session::load(std::string_view documentText, const MessageSource& readerMessages) {
  ReadResult read = readDocument(documentText, readerMessages);
  // A failed read returns before the store is touched, so the open document and its history stay
  // as they were.
  if (!read.ok) {
    Json out = {{"ok", false}, {"error", read.error}};
    if (read.issue) out["issue"] = issueToJson(*read.issue);
    return out;
  }
  store_.load(std::move(read.document));
  return {{"ok", true}};
}

bool Session::relabel(std::string_view documentText) {
  ReadResult read = readDocument(documentText);
  if (!read.ok) return false;
  store_.relabel(std::move(read.document));
  return true;
}

// Goes around apply and store_.execute on purpose: there is no lock check and no history entry, so
// it works on view-only projects. `merged` is answered even when the command cannot be built or
// changes nothing.
Json Session::keepStartStates(const Json& kept, const Json& added) {
  Json merged = mergeStartStatesJson(kept, added);
  // The command's own apply sets what each element can hold and passes over ids no longer there.
  const BuiltCommand built = buildCommand("SetStartStates", {{"states", merged}}, store_.document(), context_);
  if (built.ok()) {
    Document next = built.command->apply(store_.document());
    // An equal document is not written back, so a merge that changes nothing leaves the store
    // alone.
    if (!(next == store_.document())) store_.relabel(std::move(next));
  }
  return merged;
}

Json Session::apply(std::string_view name, const Json& args) {
  Json out = {{"ok", false}};
  bool changed = false;
  // The lock is checked before the command is built. A view-only project therefore never reports
  // argument errors, only the lock.
  if (store_.locked()) {
    // The lock speaks first: a view-only project refuses every command, whatever its arguments.
    store_.setLastError(*store_.lockedReason());
    putRefusal(out, CommandResult::refused(*store_.lockedReason(), "document.viewOnly"));
  } else {
    const BuiltCommand built = buildCommand(name, args, store_.document(), context_);
    if (!built.ok()) {
      store_.setLastError(built.error.reason);
      putRefusal(out, built.error);
    } else {
      // The created id is asked for before execute, while the document is still the one the
      // command starts from.
      const auto created = built.command->idFor(store_.document());
      const auto before = store_.version();
      const CommandResult r = store_.execute(*built.command);
      out["ok"] = r.ok;
      if (!r.ok) putRefusal(out, r);
      // `changed` comes from the store's version, not from `r.ok`. Example: version 7 before and 8
      // after gives changed true, and the created id is reported. A run that leaves the version at
      // 7 gives changed false and no id, even if it succeeded.
      changed = store_.version() != before;
      if (changed && created) out["id"] = *created;
    }
  }
  out["changed"] = changed;
  out["version"] = store_.version();
  return out;
}

Json Session::quickAdd(std::string_view slug, const Json& selection) {
  // Held as a shared pointer so the pre-command document outlives execute and can be compared with
  // the result by placedDevices.
  const DocumentPtr before = store_.documentPtr();
  const QuickAdd q = editing::quickAdd(*before, slug, selection, context_);
  // An empty command on an unlocked project is quickAdd's own refusal. On a locked project control
  // falls through to apply even with an empty command, so the lock refusal wins.
  if (q.command.empty() && !store_.locked()) {
    Json out = {{"ok", false}};
    store_.setLastError(q.refusal.reason);
    putRefusal(out, q.refusal);
    out["changed"] = false;
    out["version"] = store_.version();
    return out;
  }
  Json out = apply(q.command, q.args);  // on a locked project the lock answers, whatever the command
  // `placed` is looked for only when the document really changed.
  if (out.value("changed", false)) {
    if (const auto placed = placedDevices(*before, store_.document())) {
      out["placed"] = {{"ids", placed->ids}, {"railId", placed->railId}, {"rail", placed->railLabel}};
    }
  }
  return out;
}

// Builds and validates only. It neither consults the lock nor records lastError, and the label is
// included even when validation refuses.
Json Session::check(std::string_view name, const Json& args) const {
  Json out = {{"ok", false}};
  const BuiltCommand built = buildCommand(name, args, store_.document(), context_);
  if (!built.ok()) {
    putRefusal(out, built.error);
    return out;
  }
  const CommandResult r = built.command->validate(store_.document());
  out["ok"] = r.ok;
  out["label"] = built.command->label();
  if (!r.ok) putRefusal(out, r);
  return out;
}

namespace {

// Both `id` and `kind` must be strings. Any other shape yields nothing, which callers treat as no
// item.
std::optional<SelectionItem> sessionItem(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto id = value.find("id");
  const auto kind = value.find("kind");
  if (id == value.end() || kind == value.end() || !id->is_string() || !kind->is_string()) return std::nullopt;
  return SelectionItem{id->get<std::string>(), kind->get<std::string>()};
}

}  // namespace

Json Session::copy(const Json& item) const {
  const auto selected = sessionItem(item);
  // A malformed item and an item that cannot be copied both answer null.
  if (!selected) return Json();
  return clipboardEntry(store_.document(), *selected).value_or(Json());
}

Json Session::contextMenu(const Json& target, const Json& options) const {
  MenuOptions o;
  // Options that are not an object count as no options.
  const Json opts = options.is_object() ? options : Json::object();
  // True only for a real JSON boolean true; strings such as "true" count as false.
  auto flag = [&](const char* key) { return opts.contains(key) && opts[key].is_boolean() && opts[key].get<bool>(); };
  if (opts.contains("mode") && opts["mode"].is_string()) o.mode = opts["mode"].get<std::string>();
  // OR'ed with the store's lock, so the options can lock the menu but never unlock it.
  o.locked = store_.locked() || flag("locked");
  if (opts.contains("selection") && opts["selection"].is_array()) {
    for (const auto& s : opts["selection"]) {
      if (auto item = sessionItem(s)) o.selection.push_back(std::move(*item));
    }
  }
  if (opts.contains("clipboard") && opts["clipboard"].is_object()) {
    const Json& entry = opts["clipboard"];
    if (entry.contains("kind") && entry["kind"].is_string()) o.clipboardKind = entry["kind"].get<std::string>();
  }
  // Only the presence of an object is passed on; its coordinates are not read here.
  o.planAt = opts.contains("planAt") && opts["planAt"].is_object();
  o.planView = flag("planView");
  o.apple = flag("apple");
  o.undoLabel = store_.undoLabel();
  o.redoLabel = store_.redoLabel();
  return menuJson(editing::contextMenu(store_.document(), sessionItem(target), o, context_));
}

// Validates before applying, so a refused command never produces a document. `refusal` is written
// only on failure, and only when a pointer is given.
std::optional<Document> Session::preview(std::string_view name, const Json& args, Json* refusal) const {
  Json out = {{"ok", false}};
  const BuiltCommand built = buildCommand(name, args, store_.document(), context_);
  if (!built.ok()) {
    putRefusal(out, built.error);
  } else if (const CommandResult r = built.command->validate(store_.document()); !r.ok) {
    putRefusal(out, r);
  } else {
    return built.command->apply(store_.document());
  }
  if (refusal) *refusal = std::move(out);
  return std::nullopt;
}

Json Session::state() const {
  return {{"version", store_.version()},
          {"undoLabel", nullable(store_.undoLabel())},
          {"redoLabel", nullable(store_.redoLabel())},
          {"lastError", nullable(store_.lastError())},
          {"lastErrorSerial", store_.lastErrorSerial()},
          {"locked", store_.locked()},
          {"lockedReason", nullable(store_.lockedReason())},
          {"name", store_.document().meta.name}};
}

Json Session::documentJson() const { return documentToJson(store_.document()); }

std::string Session::documentText() const { return writeDocument(store_.document()); }

Json Session::commandList() {
  Json list = Json::array();
  for (const auto& c : commandTable()) list.push_back({{"name", c.name}, {"args", c.args}});
  return list;
}

Json Session::blocks() const {
  Json list = Json::array();
  for (const auto& b : builtinBlocks(context_.texts)) list.push_back(blockJson(b));
  return list;
}

Json Session::suggestComb(std::string_view deviceId) const {
  std::vector<CatalogEntry> combs;
  // Copies every "comb" entry of the current catalog, including any overlay, since those are the
  // candidates offered.
  for (const auto& e : catalog_->entries()) {
    if (e.kind == "comb") combs.push_back(e);
  }
  const auto s = editing::suggestComb(store_.document(), combs, deviceId);
  if (!s) return nullptr;
  return {{"slug", s->comb.slug},
          {"railId", s->railId},
          {"position", s->position},
          {"untilModule", s->untilModule},
          {"teeth", s->teeth}};
}

Json Session::floorView(const Json& options) const {
  return plan::floorView(store_.document(), plan::floorViewOptions(options), context_.texts.messages());
}

// Runs preview, then draws the would-be document with the same options floorView uses. The store
// is never touched.
Json Session::floorPreview(std::string_view name, const Json& args, const Json& options) const {
  Json refusal;
  const std::optional<Document> next = preview(name, args, &refusal);
  if (!next) return Json{{"ok", false}, {"refusal", refusal}};
  return Json{{"ok", true}, {"view", plan::floorView(*next, plan::floorViewOptions(options), context_.texts.messages())}};
}

}  // namespace tarvel::editing
