// The single-line diagram as it leaves the editor: the export copy (black on white, headed with the
// project's name), the SVG file and its name, and the print page on A4 landscape. The file-name
// rule and the print page are the ones every output of the editor uses.
#pragma once

#include <string>
#include <string_view>

#include "document/document.h"
#include "i18n/messages.h"
#include "json/json.h"
#include "outputs/single_line_texts.h"

namespace tarvel::outputs {

// Nothing to draw: no rail holds a device and there is no cable line.
bool singleLineIsEmpty(const Document& document);

// The message `key` with {name} the project's name, its characters \ / : * ? " < > | replaced by
// spaces; "tarvel" when the name is empty. No extension.
std::string outputFileName(const i18n::Messages& messages, std::string_view key, std::string_view projectName);

// An HTML document for the print window: the title (with < and & replaced by spaces), the style
// sheet and the body.
std::string printPage(std::string_view title, std::string_view style, std::string_view body);

// The export copy as a standalone SVG file: the diagram extended 30 units upwards for the heading
// "Single-line diagram: {name}", black on a white background.
std::string singleLineExportSvg(const Document& document, const i18n::Messages& messages,
                                const CatalogLookup& catalog);

// The export copy on A4 landscape pages with 10 mm margins, scaled to fit both the page's width and
// its height, so that a deep diagram is never cut off at the page's foot.
std::string singleLinePrintPage(const Document& document, const i18n::Messages& messages,
                                const CatalogLookup& catalog);

// "{name} — single-line diagram", ready for .svg or a print title.
std::string singleLineFileName(const Document& document, const i18n::Messages& messages);

// {empty, width, height, looseX?, nodes: [...], edges: [...]}: the laid-out model.
Json singleLineModelJson(const Document& document);

}  // namespace tarvel::outputs
