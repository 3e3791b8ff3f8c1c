// What the board canvas needs of the core besides the session: the theme's colour tokens.
#include <string>

#include <emscripten/bind.h>

#include "canvas/gesture_calls.h"
#include "canvas/item_face.h"
#include "canvas/theme.h"
#include "editing/block_commands.h"
#include "json/json.h"
#include "wasm/page_catalog.h"
#include "wasm/page_messages.h"

namespace tarvel::wasm {
namespace {

// {light: {name: colour}, dark: {name: colour}}: the page sets them as --tv-<name> variables.
std::string canvasTheme() {
  Json light = Json::object();
  Json dark = Json::object();
  for (const canvas::ThemeToken& t : canvas::themeTokens()) {
    light[std::string(t.name)] = std::string(t.light);
    dark[std::string(t.name)] = std::string(t.dark);
  }
  return writeJson(Json{{"light", light}, {"dark", dark}});
}

// {scene: {width, height}, area: {width, height, leftInset, rightInset}} → {x, y, zoom}.
std::string canvasFit(const std::string& argsJson) {
  JsonParseResult parsed = parseJson(argsJson);
  return writeJson(canvas::fitCall(parsed.ok && parsed.value.is_object() ? parsed.value : Json::object()));
}

// The faceplate of a catalog item, as the palette's thumbnails and the drop ghosts draw it:
// {svg, width, height} in millimetres, or null for an item that is no rail device. A block
// ("block:" and its id) is its parts side by side. Options: {ghost: "ok" | "blocked", thumbnail: bool}.
std::string canvasItemFace(const std::string& slug, const std::string& optionsJson) {
  JsonParseResult parsed = parseJson(optionsJson);
  const Json options = parsed.ok && parsed.value.is_object() ? parsed.value : Json::object();
  std::vector<const CatalogEntry*> parts;
  std::vector<CatalogEntry> ownParts;  // a given block's parts with their own settings
  if (const auto given = options.find("block"); given != options.end()) {
    if (const auto block = editing::readBlock(*given)) {
      for (const auto& item : editing::blockItems(*block, [](const std::string& part) -> std::optional<CatalogEntry> {
             const CatalogEntry* e = pageCatalogEntry(part);
             return e ? std::optional<CatalogEntry>(*e) : std::nullopt;
           })) {
        if (item) ownParts.push_back(*item);
      }
      for (const CatalogEntry& e : ownParts) parts.push_back(&e);
    }
  } else if (slug.rfind(editing::kPaletteBlockPrefix, 0) == 0) {
    const std::string id = slug.substr(editing::kPaletteBlockPrefix.size());
    for (const editing::Block& b : editing::builtinBlocks(editing::CommandTexts(pageMessages()))) {
      if (b.id != id) continue;
      for (const std::string& part : b.parts) parts.push_back(pageCatalogEntry(part));
    }
  } else {
    parts.push_back(pageCatalogEntry(slug));
  }
  canvas::FaceplateContext context;
  context.messages = &pageMessages();
  const std::string ghost = textMember(options, "ghost");
  context.thumbnail = ghost.empty() && options.value("thumbnail", false);
  context.ghost = ghost == "ok" ? canvas::Ghost::Ok : ghost == "blocked" ? canvas::Ghost::Blocked : canvas::Ghost::None;
  std::optional<canvas::ItemFace> face = canvas::itemFace(parts, context);
  if (!face) return "null";
  return writeJson(Json{{"svg", canvas::markup(face->node.children)}, {"width", face->width}, {"height", face->height}});
}

}  // namespace
}  // namespace tarvel::wasm

EMSCRIPTEN_BINDINGS(tarvel_canvas) {
  emscripten::function("canvasTheme", &tarvel::wasm::canvasTheme);
  emscripten::function("canvasFit", &tarvel::wasm::canvasFit);
  emscripten::function("canvasItemFace", &tarvel::wasm::canvasItemFace);
}
