// The editing session for the web client: the current document, its history and every command by
// name with JSON arguments, as one embind class. The page issues named commands and never edits a
// document itself. JSON text in, JSON text out (see tarvel-core.d.ts); nothing throws across.
#include <optional>
#include <string>

#include <emscripten/bind.h>

#include "canvas/board_scene.h"
#include "canvas/gesture_calls.h"
#include "editing/session.h"
#include "plan/placement.h"
#include "views/design_calculations.h"
#include "views/design_check.h"
#include "views/inspector_view.h"
#include "views/live_panel.h"
#include "views/own_appliances.h"
#include "json/json.h"
#include "wasm/page_messages.h"
#include "wasm/page_outputs.h"

namespace tarvel::wasm {
namespace {

// Arguments that are not JSON reach the command table as a list, which it refuses as a mistake
// in "args" like any other argument it cannot read.
Json argsOf(const std::string& text) {
  if (text.empty()) return Json::object();
  JsonParseResult parsed = parseJson(text);
  return parsed.ok ? std::move(parsed.value) : Json::array();
}

// Commands and labels speak the page's language: the session reads the page's catalogues, which
// live as long as the module.
// Options given as JSON text; anything unreadable counts as none.
Json jsonOptions(const std::string& text) {
  JsonParseResult parsed = parseJson(text);
  return parsed.ok && parsed.value.is_object() ? std::move(parsed.value) : Json::object();
}

class SessionHandle {
 public:
  SessionHandle() : session_(pageMessages()) {}

  // {ok} or {ok: false, error, issue?}; the reader speaks `lang`.
  std::string load(const std::string& text, const std::string& lang) {
    return writeJson(session_.load(text, readerMessages(lang)));
  }
  bool relabel(const std::string& documentJson) { return session_.relabel(documentJson); }

  std::string apply(const std::string& name, const std::string& argsJson) {
    return writeJson(session_.apply(name, argsOf(argsJson)));
  }
  // A view-only project's start positions: the stored maps with `addedJson` merged in, set on the
  // document without an undo step; answers the merged maps (unreadable text counts as none).
  std::string keepStartStates(const std::string& keptJson, const std::string& addedJson) {
    return writeJson(session_.keepStartStates(jsonOptions(keptJson), jsonOptions(addedJson)));
  }
  std::string check(const std::string& name, const std::string& argsJson) const {
    return writeJson(session_.check(name, argsOf(argsJson)));
  }

  // Adds a palette item as a double click or a tap does, as one undo step: apply's answer plus
  // `placed` {ids, railId, rail} when devices landed on a rail. `selectionJson` is the page's
  // selection, [{id, kind}].
  std::string quickAdd(const std::string& slug, const std::string& selectionJson) {
    JsonParseResult parsed = parseJson(selectionJson);
    return writeJson(session_.quickAdd(slug, parsed.ok ? parsed.value : Json::array()));
  }

  // The clipboard entry of {id, kind}, or null when it cannot be copied.
  std::string copy(const std::string& itemJson) const { return writeJson(session_.copy(argsOf(itemJson))); }
  // The right-click menu for `targetJson` ({id, kind}, or null for empty space) with the page's
  // options {mode, locked, selection, clipboard, apple}: {title, items}.
  std::string contextMenu(const std::string& targetJson, const std::string& optionsJson) const {
    JsonParseResult target = parseJson(targetJson);
    return writeJson(session_.contextMenu(target.ok ? target.value : Json(), argsOf(optionsJson)));
  }

  bool undo() { return session_.undo(); }
  bool redo() { return session_.redo(); }
  void beginEdit(const std::string& key) { session_.beginEdit(key); }
  void endEdit(const std::string& key) { session_.endEdit(key); }
  void setLocked(bool locked) { session_.setLocked(locked); }
  void setLastError(const std::string& message) { session_.setLastError(message); }
  void clearLastError() { session_.setLastError(std::nullopt); }

  std::string state() const { return writeJson(session_.state()); }
  std::string document() const { return writeJson(session_.documentJson()); }
  std::string documentText() const { return session_.documentText(); }
  // The built-in blocks, shaped as PlaceBlock's `block` argument, in the interface language.
  std::string blocks() const { return writeJson(session_.blocks()); }
  // The comb offered for a selected device ({slug, railId, position, untilModule, teeth}), or null.
  std::string suggestComb(const std::string& deviceId) const { return writeJson(session_.suggestComb(deviceId)); }

  std::string setCatalogOverlay(const std::string& answerText) {
    JsonParseResult parsed = parseJson(answerText);
    if (!parsed.ok) return writeJson(Json{{"ok", false}, {"error", "the catalog answer is not JSON"}});
    return writeJson(session_.setCatalogOverlay(parsed.value));
  }
  void setOwnAppliances(const std::string& recordsJson) {
    JsonParseResult parsed = parseJson(recordsJson);
    session_.setOwnAppliances(parsed.ok ? parsed.value : Json::array());
  }

  // The organisation's own blocks (service records), and the blocks they give (blocks()' shape).
  void setOwnBlocks(const std::string& recordsJson) {
    JsonParseResult parsed = parseJson(recordsJson);
    session_.setOwnBlocks(parsed.ok ? parsed.value : Json::array());
  }
  std::string ownBlocks() const { return writeJson(session_.ownBlocks()); }
  // The selection ([{id, kind}]) as an own block's record: see Session::saveBlock.
  std::string saveBlock(const std::string& selectionJson) const {
    JsonParseResult parsed = parseJson(selectionJson);
    return writeJson(session_.saveBlock(parsed.ok ? parsed.value : Json::array()));
  }
  // The own-appliance form a placed appliance fills, or null.
  std::string ownApplianceForm(const std::string& applianceId) const {
    return writeJson(views::ownApplianceFormOf(session_.store().document(), applianceId, session_.catalog(), pageMessages()));
  }

  static std::string commands() { return writeJson(editing::Session::commandList()); }

  // How the page draws: {mode: "edit" | "live", wireStyle: "orthogonal" | "curve"}. A change makes
  // the next scene() answer with every group.
  void setSceneOptions(const std::string& optionsJson) {
    JsonParseResult parsed = parseJson(optionsJson);
    if (!parsed.ok || !parsed.value.is_object()) return;
    const Json& o = parsed.value;
    if (o.contains("mode") && o["mode"].is_string()) sceneOptions_.edit = o["mode"] != "live";
    if (o.contains("wireStyle") && o["wireStyle"].is_string()) {
      sceneOptions_.wireStyle = canvas::wireStyleOf(o["wireStyle"].get<std::string>());
    }
    scenes_.reset();
  }
  // The drawing's groups added, changed and removed since the version the page drew:
  // {version, reset, width, height, groups: [{id, layer, x, y, cls?, data?, svg}], removed}.
  std::string scene(double since) {
    sceneOptions_.messages = &pageMessages();
    const auto& store = session_.store();
    return writeJson(scenes_.update(store.document(), store.version(), static_cast<std::uint64_t>(since), sceneOptions_));
  }
  // What a command would draw, as a patch over the last scene() answer: {ok, width, height, groups,
  // removed} or the refusal {ok: false, reason, key?, params?}. The history is untouched.
  std::string preview(const std::string& name, const std::string& argsJson) const {
    Json refusal;
    std::optional<Document> next = session_.preview(name, argsOf(argsJson), &refusal);
    if (!next) return writeJson(refusal);
    canvas::SceneOptions options = sceneOptions_;
    options.messages = &pageMessages();
    Json out = scenes_.preview(*next, options);
    out["ok"] = true;
    return writeJson(out);
  }
  // What the Live side panel offers for the current document (views::livePanelModel).
  std::string livePanel() const {
    return writeJson(views::livePanelModel(session_.store().document(), pageMessages()));
  }
  // The static design check of the current document in the page's language:
  // {ok, counts: {error, warning, info}, findings: [{level, code, message, …}]} or {ok: false, error}.
  // The floor view's model of one storey for the page's options (FloorViewOptionsJson).
  std::string floorView(const std::string& optionsJson) const { return writeJson(session_.floorView(argsOf(optionsJson))); }
  // A plan drag's preview: the view of what the command would make, or its refusal.
  std::string floorPreview(const std::string& name, const std::string& argsJson, const std::string& optionsJson) const {
    return writeJson(session_.floorPreview(name, argsOf(argsJson), argsOf(optionsJson)));
  }
  std::string designCheck() const { return writeJson(views::designCheck(session_.store().documentPtr(), pageMessages())); }
  // The inspector's content for the page's selection ([{id, kind}]) with the design check's
  // findings (DesignCheckJson's findings, or null): InspectorJson in tarvel-core.d.ts.
  // The parts list and the single-line diagram of the document being edited (core/wasm/page_outputs.h):
  // the open project is used as it is, never written out and read back.
  std::string specModel(const std::string& optionsJson) const {
    return pageSpecModel(session_.store().document(), jsonOptions(optionsJson));
  }
  emscripten::val specExport(const std::string& optionsJson) const {
    return pageBytes(pageSpecExport(session_.store().document(), jsonOptions(optionsJson)));
  }
  std::string specStickerEdit(const std::string& editJson) const {
    return pageSpecStickerEdit(session_.store().document(), jsonOptions(editJson));
  }
  std::string singleLineDiagram() const { return pageSingleLineDiagram(session_.store().document()); }
  emscripten::val singleLineExport(const std::string& format) const {
    return pageBytes(pageSingleLineExport(session_.store().document(), format));
  }

  std::string inspector(const std::string& selectionJson, const std::string& diagnosticsJson) const {
    JsonParseResult selection = parseJson(selectionJson);
    JsonParseResult diagnostics = parseJson(diagnosticsJson);
    Json model = views::inspectorModel(session_.store().document(), session_.context(), session_.catalog(),
                                       selection.ok ? selection.value : Json::array(),
                                       diagnostics.ok ? diagnostics.value : Json(), pageMessages());
    // A view-only project shows the same rows read-only: every command would meet the lock.
    if (session_.store().locked()) model["locked"] = true;
    return writeJson(model);
  }
  // The design calculation of every circuit, each figure with its formula and inputs (see
  // DesignCalculationsJson in tarvel-core.d.ts).
  std::string designCalculations() const {
    return views::designCalculationsJson(session_.store().documentPtr(), pageMessages());
  }

  // One of the canvas's gesture rules (core/canvas/gesture_calls.h) for the current document; the
  // layout is computed once per document version, not once per pointer move.
  std::string gesture(const std::string& name, const std::string& argsJson) {
    const auto& store = session_.store();
    if (!layoutVersion_ || *layoutVersion_ != store.version()) {
      layoutDocument_ = store.documentPtr();
      layout_ = canvas::layoutOf(*layoutDocument_);
      layoutVersion_ = store.version();
    }
    JsonParseResult parsed = parseJson(argsJson);
    const Json args = parsed.ok ? std::move(parsed.value) : Json();
    // The floor plan editor's rules (core/plan/placement.h) under "plan.".
    if (name.rfind("plan.", 0) == 0) {
      return writeJson(plan::planGesture(*layoutDocument_, std::string_view(name).substr(5), args, &pageMessages()));
    }
    if (name == "drop" || name == "dropStart") {
      return writeJson(canvas::dropCall(*layoutDocument_, layout_, session_.context(), name, args));
    }
    return writeJson(canvas::gestureCall(*layoutDocument_, layout_, sceneOptions_.wireStyle, name, args));
  }

 private:
  editing::Session session_;
  editing::DocumentPtr layoutDocument_;
  canvas::Layout layout_;
  std::optional<std::uint64_t> layoutVersion_;
  canvas::SceneOptions sceneOptions_;
  canvas::SceneCache scenes_;
};

}  // namespace
}  // namespace tarvel::wasm

EMSCRIPTEN_BINDINGS(tarvel_session) {
  using tarvel::wasm::SessionHandle;
  emscripten::class_<SessionHandle>("Session")
      .constructor<>()
      .function("load", &SessionHandle::load)
      .function("relabel", &SessionHandle::relabel)
      .function("keepStartStates", &SessionHandle::keepStartStates)
      .function("apply", &SessionHandle::apply)
      .function("check", &SessionHandle::check)
      .function("quickAdd", &SessionHandle::quickAdd)
      .function("copy", &SessionHandle::copy)
      .function("contextMenu", &SessionHandle::contextMenu)
      .function("undo", &SessionHandle::undo)
      .function("redo", &SessionHandle::redo)
      .function("beginEdit", &SessionHandle::beginEdit)
      .function("endEdit", &SessionHandle::endEdit)
      .function("setLocked", &SessionHandle::setLocked)
      .function("setLastError", &SessionHandle::setLastError)
      .function("clearLastError", &SessionHandle::clearLastError)
      .function("state", &SessionHandle::state)
      .function("document", &SessionHandle::document)
      .function("documentText", &SessionHandle::documentText)
      .function("blocks", &SessionHandle::blocks)
      .function("suggestComb", &SessionHandle::suggestComb)
      .function("setCatalogOverlay", &SessionHandle::setCatalogOverlay)
      .function("setOwnAppliances", &SessionHandle::setOwnAppliances)
      .function("setOwnBlocks", &SessionHandle::setOwnBlocks)
      .function("ownBlocks", &SessionHandle::ownBlocks)
      .function("saveBlock", &SessionHandle::saveBlock)
      .function("ownApplianceForm", &SessionHandle::ownApplianceForm)
      .function("setSceneOptions", &SessionHandle::setSceneOptions)
      .function("scene", &SessionHandle::scene)
      .function("preview", &SessionHandle::preview)
      .function("gesture", &SessionHandle::gesture)
      .function("designCheck", &SessionHandle::designCheck)
      .function("inspector", &SessionHandle::inspector)
      .function("specModel", &SessionHandle::specModel)
      .function("specExport", &SessionHandle::specExport)
      .function("specStickerEdit", &SessionHandle::specStickerEdit)
      .function("singleLineDiagram", &SessionHandle::singleLineDiagram)
      .function("singleLineExport", &SessionHandle::singleLineExport)
      .function("floorView", &SessionHandle::floorView)
      .function("floorPreview", &SessionHandle::floorPreview)
      .function("livePanel", &SessionHandle::livePanel)
      .function("designCalculations", &SessionHandle::designCalculations)
      .class_function("commands", &SessionHandle::commands);
}
