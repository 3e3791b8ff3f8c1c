// The single-line diagram for the page: the dialog's drawing in the theme's colours, and the files
// it saves or prints (the export copy, the print page, the model) as bytes, in the page's language.
#include <string>

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "document/read_document.h"
#include "json/json.h"
#include "outputs/single_line_export.h"
#include "outputs/single_line_svg.h"
#include "wasm/page_catalog.h"
#include "wasm/page_messages.h"

namespace tarvel::wasm {
namespace {

outputs::CatalogLookup sldPageCatalog() {
  return [](std::string_view slug) { return pageCatalogEntry(slug); };
}

// {ok, empty, width, height, svg, fileName} or {ok: false, error}.
std::string singleLineDiagram(const std::string& documentJson) {
  const ReadResult r = readDocument(std::string_view(documentJson), readerMessages(pageMessages().locale()));
  if (!r.ok) return writeJson(Json{{"ok", false}, {"error", r.error}});
  const outputs::SingleLineDrawing drawing =
      outputs::drawSingleLine(r.document, outputs::singleLineLayout(outputs::singleLineGraph(r.document)),
                              pageMessages(), sldPageCatalog(), outputs::themedSingleLinePalette());
  return writeJson(Json{{"ok", true},
                        {"empty", outputs::singleLineIsEmpty(r.document)},
                        {"width", drawing.layout.width},
                        {"height", drawing.layout.height},
                        {"svg", outputs::singleLineSvg(drawing)},
                        {"fileName", outputs::singleLineFileName(r.document, pageMessages())}});
}

// The bytes of "svg" (the export copy), "html" (the print page) or "json" (the model); an empty
// array for a document the reader refuses or another format.
emscripten::val singleLineExport(const std::string& documentJson, const std::string& format) {
  const ReadResult r = readDocument(std::string_view(documentJson), readerMessages(pageMessages().locale()));
  std::string bytes;
  if (r.ok) {
    if (format == "svg") bytes = outputs::singleLineExportSvg(r.document, pageMessages(), sldPageCatalog());
    else if (format == "html") bytes = outputs::singleLinePrintPage(r.document, pageMessages(), sldPageCatalog());
    else if (format == "json") bytes = writeJson(outputs::singleLineModelJson(r.document), 2) + "\n";
  }
  // Copied out of core memory: a view would go stale at the next allocation that grows it.
  const emscripten::val view(
      emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data())));
  emscripten::val out = emscripten::val::global("Uint8Array").new_(bytes.size());
  out.call<void>("set", view);
  return out;
}

}  // namespace
}  // namespace tarvel::wasm

EMSCRIPTEN_BINDINGS(tarvel_single_line) {
  emscripten::function("singleLineDiagram", &tarvel::wasm::singleLineDiagram);
  emscripten::function("singleLineExport", &tarvel::wasm::singleLineExport);
}
