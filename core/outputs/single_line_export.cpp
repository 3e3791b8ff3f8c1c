// Export copy, file name and print page of the single-line diagram.
#include "outputs/single_line_export.h"

#include "canvas/scene.h"
#include "outputs/single_line_graph.h"
#include "outputs/single_line_layout.h"
#include "outputs/single_line_svg.h"

namespace tarvel::outputs {

namespace {

// Height of the heading band. The sheet starts this far above zero and singleLineSvg gets the same
// offset, so the heading at y = -6 falls inside the band.
constexpr double kSldHeadingSpace = 30;

// Runs graph, layout and drawing in turn, each on the previous result and with the printed
// palette, then hands the sheet and the heading to singleLineSvg as extra nodes.
std::string sldExportElement(const Document& document, const i18n::Messages& messages, const CatalogLookup& catalog) {
  const SingleLineDrawing drawing = drawSingleLine(document, singleLineLayout(singleLineGraph(document)), messages,
                                                   catalog, printedSingleLinePalette());
  // A white sheet under everything, the heading in the space above the diagram.
  canvas::Node sheet =
      canvas::rect(0, -kSldHeadingSpace, drawing.layout.width, drawing.layout.height + kSldHeadingSpace);
  sheet.fill("#ffffff");
  // The project name goes into {name} as it is; the character filtering that outputFileName does
  // is not applied here.
  Json p = Json::object();
  p["name"] = document.meta.name;
  canvas::Node heading("text");
  heading.set("x", 28).set("y", -6).set("font-size", 13).set("font-weight", "600").fill("#000000");
  // The cast to unsigned char lets the bytes of multibyte UTF-8 characters (0x80 and up) through.
  // Only bytes below 0x20 are dropped.
  for (char c : messages.t("panel.singleLine.heading", p)) {
    if (static_cast<unsigned char>(c) >= 0x20) heading.text += c;  // XML cannot carry control characters
  }
  return singleLineSvg(drawing, -kSldHeadingSpace, {std::move(sheet), std::move(heading)});
}

}  // namespace

// Sources alone do not count, so a document holding only a grid is empty. A rail holding only
// blanks is not empty, even though blanks never become nodes.
bool singleLineIsEmpty(const Document& document) {
  if (!document.lines.empty()) return false;
  for (const Rail& rail : document.panel.rails) {
    if (!rail.devices.empty()) return false;
  }
  return true;
}

std::string outputFileName(const i18n::Messages& messages, std::string_view key, std::string_view projectName) {
  std::string name(projectName);
  for (char& c : name) {
    // Each listed byte becomes a space, so "a/b" gives "a b". UTF-8 multibyte bytes are never in
    // the set and pass unchanged.
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = ' ';
  }
  // An empty name, a name of only whitespace, or one made up entirely of replaced characters such
  // as "///" falls back to "tarvel".
  if (name.find_first_not_of(" \t\r\n") == std::string::npos) name = "tarvel";
  Json p = Json::object();
  p["name"] = name;
  return messages.t(key, p);
}

std::string printPage(std::string_view title, std::string_view style, std::string_view body) {
  std::string cleanTitle(title);
  for (char& c : cleanTitle) {
    // Only the title is cleaned. The style and body go in verbatim, so callers must pass finished
    // markup.
    if (c == '<' || c == '&') c = ' ';
  }
  std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
  out += cleanTitle;
  out += "</title><style>";
  out += style;
  out += "</style></head><body>";
  out += body;
  out += "</body></html>\n";
  return out;
}

std::string singleLineExportSvg(const Document& document, const i18n::Messages& messages,
                                const CatalogLookup& catalog) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + sldExportElement(document, messages, catalog) + "\n";
}

std::string singleLinePrintPage(const Document& document, const i18n::Messages& messages,
                                const CatalogLookup& catalog) {
  // A4 landscape less two 10 mm margins is 277 × 190 mm; the view box keeps the proportions and
  // meets the narrower of the two, from the top of the page.
  static constexpr std::string_view kStyle =
      "@page{size:A4 landscape;margin:10mm}"
      "html,body{margin:0;padding:0;background:#ffffff}"
      "svg{display:block;width:277mm;height:190mm}";
  // The print window's title is the same text as the export file name.
  return printPage(singleLineFileName(document, messages), kStyle, sldExportElement(document, messages, catalog));
}

std::string singleLineFileName(const Document& document, const i18n::Messages& messages) {
  return outputFileName(messages, "panel.singleLine.file", document.meta.name);
}

Json singleLineModelJson(const Document& document) {
  Json out = singleLineLayoutJson(singleLineLayout(singleLineGraph(document)));
  // "empty" is taken from the document, not the layout: a rail of non-node devices yields zero
  // nodes with empty false.
  out["empty"] = singleLineIsEmpty(document);
  return out;
}

}  // namespace tarvel::outputs
