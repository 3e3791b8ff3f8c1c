// What the board canvas needs of the core besides the session: the theme's colour tokens.
#include <string>

#include <emscripten/bind.h>

#include "canvas/faceplate.h"
#include "canvas/gesture_calls.h"
#include "canvas/layout.h"
#include "canvas/theme.h"
#include "catalog/device_kinds.h"
#include "editing/device_commands.h"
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
// {svg, width, height} in millimetres, or null for an item that is no rail device. Options:
// {ghost: "ok" | "blocked", thumbnail: bool}.
std::string canvasItemFace(const std::string& slug, const std::string& optionsJson) {
  const CatalogEntry* entry = pageCatalogEntry(slug);
  std::optional<DeviceSpec> spec = entry ? editing::railDeviceSpec(*entry) : std::nullopt;
  if (!spec) return "null";
  JsonParseResult parsed = parseJson(optionsJson);
  const Json options = parsed.ok && parsed.value.is_object() ? parsed.value : Json::object();
  Device device;
  device.id = "preview";
  device.catalogRef = entry->slug;
  device.spec = *spec;
  device.state = std::string(newDeviceState(spec->kind));
  canvas::FaceplateContext context;
  context.messages = &pageMessages();
  context.thumbnail = textMember(options, "ghost").empty() && options.value("thumbnail", false);
  const std::string ghost = textMember(options, "ghost");
  context.ghost = ghost == "ok" ? canvas::Ghost::Ok : ghost == "blocked" ? canvas::Ghost::Blocked : canvas::Ghost::None;
  return writeJson(Json{{"svg", canvas::markup({canvas::deviceFaceplate(device, context)})},
                        {"width", moduleWidth(*spec) * canvas::kModule},
                        {"height", canvas::kDeviceHeight}});
}

}  // namespace
}  // namespace tarvel::wasm

EMSCRIPTEN_BINDINGS(tarvel_canvas) {
  emscripten::function("canvasTheme", &tarvel::wasm::canvasTheme);
  emscripten::function("canvasFit", &tarvel::wasm::canvasFit);
  emscripten::function("canvasItemFace", &tarvel::wasm::canvasItemFace);
}
