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
#include "wasm/page_outputs.h"
#include "wasm/page_messages.h"

namespace tarvel::wasm {
namespace {

outputs::CatalogLookup sldPageCatalog() {
  return [](std::string_view slug) { return pageCatalogEntry(slug); };
}

}  // namespace

std::string pageSingleLineDiagram(const Document& document) {
  const outputs::SingleLineDrawing drawing =
      outputs::drawSingleLine(document, outputs::singleLineLayout(outputs::singleLineGraph(document)), pageMessages(),
                              sldPageCatalog(), outputs::themedSingleLinePalette());
  return writeJson(Json{{"ok", true},
                        {"empty", outputs::singleLineIsEmpty(document)},
                        {"width", drawing.layout.width},
                        {"height", drawing.layout.height},
                        {"svg", outputs::singleLineSvg(drawing)},
                        {"fileName", outputs::singleLineFileName(document, pageMessages())}});
}

std::string pageSingleLineExport(const Document& document, const std::string& format) {
  if (format == "svg") return outputs::singleLineExportSvg(document, pageMessages(), sldPageCatalog());
  if (format == "html") return outputs::singleLinePrintPage(document, pageMessages(), sldPageCatalog());
  if (format == "json") return writeJson(outputs::singleLineModelJson(document), 2) + "\n";
  return {};
}

namespace {

// {ok, empty, width, height, svg, fileName} or {ok: false, error}.
std::string singleLineDiagram(const std::string& documentJson) {
  const ReadResult r = readDocument(std::string_view(documentJson), readerMessages(pageMessages().locale()));
  if (!r.ok) return writeJson(Json{{"ok", false}, {"error", r.error}});
  return pageSingleLineDiagram(r.document);
}

// The bytes of "svg" (the export copy), "html" (the print page) or "json" (the model); an empty
// array for a document the reader refuses or another format.
emscripten::val singleLineExport(const std::string& documentJson, const std::string& format) {
  const ReadResult r = readDocument(std::string_view(documentJson), readerMessages(pageMessages().locale()));
  return pageBytes(r.ok ? pageSingleLineExport(r.document, format) : std::string());
}

}  // namespace
}  // namespace tarvel::wasm

EMSCRIPTEN_BINDINGS(tarvel_single_line) {
  emscripten::function("singleLineDiagram", &tarvel::wasm::singleLineDiagram);
  emscripten::function("singleLineExport", &tarvel::wasm::singleLineExport);
}
