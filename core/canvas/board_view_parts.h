// Pieces the board views share: the selection outline, terminals in the views' context, text
// nodes fitted to one line, and what the snapshot says about a terminal's net.
#pragma once

#include <string>
#include <string_view>

#include "canvas/board_views.h"
#include "canvas/faceplate.h"
#include "canvas/scene.h"

namespace tarvel::canvas {


// The faceplate context a view's terminals are drawn in (phase naming and colour style).
FaceplateContext terminalContextOf(const ViewContext& context);

// The accent outline the page shows only while the item is selected; never exported.
Node selectionOutline(double x, double y, double width, double height, double radius);

// A screw terminal without its label (terminal bar pins, whose conductor the bar's tag names).
Node unlabelledTerminal(const std::string& ref, const std::string& conductor, double x, double y,
                        const FaceplateContext& context);

// A one-line text cut to `width` by the character rule, with the whole text as tooltip when cut.
Node fittedText(double x, double y, std::string_view content, double width, double size, bool bold,
                std::string_view anchor = "start");

// Whether the net of a terminal is energised by a source in the snapshot.
bool terminalEnergised(const engine::Snapshot& snapshot, std::string_view ref);

}  // namespace tarvel::canvas
