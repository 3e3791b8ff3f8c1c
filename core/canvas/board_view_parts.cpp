// Shared pieces of the board views (see board_view_parts.h).
#include "canvas/board_view_parts.h"

#include "canvas/text_fit.h"
#include "canvas/theme.h"
#include "engine/snapshot.h"

namespace tarvel::canvas {

// Only the texts and phase settings are copied, so a view's terminals get no live state.
FaceplateContext terminalContextOf(const ViewContext& context) {
  FaceplateContext f;
  f.messages = context.messages;
  f.phaseNaming = context.phaseNaming;
  f.phaseColourStyle = context.phaseColourStyle;
  return f;
}

Node selectionOutline(double x, double y, double width, double height, double radius) {
  Node n = rect(x, y, width, height, radius);
  n.cls("sel-outline").fill("none").stroke(token("accent"), 1.4);
  n.ui();
  return n;
}

Node unlabelledTerminal(const std::string& ref, const std::string& conductor, double x, double y,
                        const FaceplateContext& context) {
  Node n = screwTerminal(ref, conductor, x, y, "", false, 1, context);
  // Only children whose class is exactly "term-label" are removed. The screw and any other
  // children stay.
  std::erase_if(n.children, [](const Node& child) {
    const std::string* c = child.attr("class");
    return c && *c == "term-label";
  });
  return n;
}

Node fittedText(double x, double y, std::string_view content, double width, double size, bool bold,
                std::string_view anchor) {
  const std::string shown = fitLine(content, width, size, bold);
  Node n = text(x, y, shown, size, anchor, bold);
  // The full text becomes a tooltip only when fitLine actually cut it.
  if (shown != content) n.title(content);
  return n;
}

// A missing table, an unknown ref or an unknown net returns false. Only energizedBy counts, so a
// net that is merely a neutral reads as not energised, unlike terminalLive.
bool terminalEnergised(const engine::Snapshot& snapshot, std::string_view ref) {
  if (!snapshot.terminals || !snapshot.nets) return false;
  const std::string key(ref);
  const std::string* net = engine::findEntry(*snapshot.terminals, key);
  if (!net) return false;
  const engine::NetSnapshot* n = engine::findEntry(*snapshot.nets, *net);
  return n && !n->energizedBy.empty();
}

}  // namespace tarvel::canvas
