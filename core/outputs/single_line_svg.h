// The single-line diagram drawn: standard-like symbols at the laid-out nodes, the edges as
// polylines with junction dots, names and ratings beside each symbol. The style travels inside the
// SVG, so a saved copy looks as the dialog does.
#pragma once

#include <string>

#include "canvas/scene.h"
#include "document/document.h"
#include "i18n/messages.h"
#include "outputs/single_line_graph.h"
#include "outputs/single_line_layout.h"
#include "outputs/single_line_texts.h"

namespace tarvel::outputs {

// The colours the drawing is written in: the interface theme's variables on screen, black on white
// for a copy that leaves the editor.
struct SingleLinePalette {
  std::string ink;
  std::string paper;
};
SingleLinePalette themedSingleLinePalette();
SingleLinePalette printedSingleLinePalette();

// One symbol centred on (0, 0): the supply enters at y = −28 and leaves at y = +28. `stubs` are the
// x offsets where edges enter a box-shaped source beside its usual inputs.
canvas::Node singleLineSymbol(const LaidOutNode& node, const std::vector<double>& stubs = {});

struct SingleLineDrawing {
  SingleLineLayout layout;
  std::vector<canvas::Node> nodes;  // the content of the <svg> element, style first
};

// The diagram of a layout in a palette.
SingleLineDrawing drawSingleLine(const Document& document, SingleLineLayout layout, const i18n::Messages& messages,
                                 const CatalogLookup& catalog, const SingleLinePalette& palette);

// The <svg> element (no XML prolog) of a drawing at its own size.
std::string singleLineSvg(const SingleLineDrawing& drawing);

// Graph, layout and the drawing in the theme's colours, as the dialog shows it.
std::string singleLineDiagramSvg(const Document& document, const i18n::Messages& messages,
                                 const CatalogLookup& catalog);

}  // namespace tarvel::outputs
