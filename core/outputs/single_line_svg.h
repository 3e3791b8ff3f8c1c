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
// for a copy that leaves the editor. Each palette scopes its embedded style by its own class, so a
// page holding both drawings keeps each in its colours.
struct SingleLinePalette {
  std::string ink;
  std::string paper;
  std::string scope;  // the class of the <svg> element its style applies to
};
SingleLinePalette themedSingleLinePalette();
SingleLinePalette printedSingleLinePalette();

// One symbol centred on (0, 0): the supply enters at y = −28 and leaves at y = +28. `leads` are the
// x offsets where edges enter a box-shaped source beside its usual inputs.
canvas::Node singleLineSymbol(const LaidOutNode& node, const std::vector<double>& leads = {});

struct SingleLineDrawing {
  SingleLineLayout layout;
  std::vector<canvas::Node> nodes;  // the content of the <svg> element, style first
  std::string scope;                // the palette's class for the <svg> element
};

// The diagram of a layout in a palette.
SingleLineDrawing drawSingleLine(const Document& document, SingleLineLayout layout, const i18n::Messages& messages,
                                 const CatalogLookup& catalog, const SingleLinePalette& palette);

// The <svg> element (no XML prolog) of a drawing: its view box starts `top` units above the diagram
// (0 or less) and `under` is drawn beneath the diagram, after the style.
std::string singleLineSvg(const SingleLineDrawing& drawing, double top = 0,
                          const std::vector<canvas::Node>& under = {});

// Graph, layout and the drawing in the theme's colours, as the dialog shows it.
std::string singleLineDiagramSvg(const Document& document, const i18n::Messages& messages,
                                 const CatalogLookup& catalog);

}  // namespace tarvel::outputs
