// What the floor plan page needs of the core besides the session: the circuit colours, and the
// floor view's model of a document the session does not hold (a saved version shown beside the
// current one). JSON text in, JSON text out (see tarvel-core.d.ts); nothing throws across.
#include <string>

#include <emscripten/bind.h>

#include "document/read_document.h"
#include "plan/floor_view.h"
#include "json/json.h"
#include "wasm/page_messages.h"

namespace tarvel::wasm {
namespace {

// The eight circuit colours in the order lines take them.
std::string planLineColours() {
  Document d;
  Json out = Json::array();
  for (int i = 0; i < 8; ++i) {
    d.lines.push_back(Line{"l" + std::to_string(i), "", Cable{}, {}, {}, Json()});
    out.push_back(std::string(plan::lineColour(d, d.lines.back().id)));
  }
  return writeJson(out);
}

// {ok: true, view} or {ok: false, error} when the text is not a readable project.
std::string planFloorView(const std::string& documentText, const std::string& optionsJson) {
  const ReadResult read = readDocument(std::string_view(documentText));
  if (!read.ok) return writeJson(Json{{"ok", false}, {"error", read.error}});
  JsonParseResult options = parseJson(optionsJson);
  const Json view = plan::floorView(read.document, plan::floorViewOptions(options.ok ? options.value : Json::object()),
                                    &pageMessages());
  return writeJson(Json{{"ok", true}, {"view", view}});
}

}  // namespace
}  // namespace tarvel::wasm

EMSCRIPTEN_BINDINGS(tarvel_plan) {
  emscripten::function("planLineColours", &tarvel::wasm::planLineColours);
  emscripten::function("planFloorView", &tarvel::wasm::planFloorView);
}
