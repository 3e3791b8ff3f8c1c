// What the board canvas needs of the core besides the session: the theme's colour tokens.
#include <string>

#include <emscripten/bind.h>

#include "canvas/gesture_calls.h"
#include "canvas/theme.h"
#include "json/json.h"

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

}  // namespace
}  // namespace tarvel::wasm

EMSCRIPTEN_BINDINGS(tarvel_canvas) {
  emscripten::function("canvasTheme", &tarvel::wasm::canvasTheme);
  emscripten::function("canvasFit", &tarvel::wasm::canvasFit);
}
