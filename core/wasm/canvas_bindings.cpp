// What the board canvas needs of the core besides the session: the theme's colour tokens.
#include <string>

#include <emscripten/bind.h>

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

}  // namespace
}  // namespace tarvel::wasm

EMSCRIPTEN_BINDINGS(tarvel_canvas) { emscripten::function("canvasTheme", &tarvel::wasm::canvasTheme); }
