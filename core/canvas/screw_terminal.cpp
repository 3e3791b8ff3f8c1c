// One screw terminal of the board drawing, shared by devices, sources, lines and terminal bars.
#include "canvas/faceplate.h"
#include "canvas/theme.h"
#include "document/wire_conventions.h"

namespace tarvel::canvas {

// Phase conductors (L or L1, L2, L3) take one of two palettes, chosen by whether the style is
// exactly "legacy". N, PE and the DC poles use the same colour in both styles. Any other conductor
// name gets the colour of a non-legacy L1. "DC−" is matched both with a hyphen and with the
// Unicode minus sign.
std::string conductorColour(std::string_view conductor, std::string_view phaseColourStyle) {
  const bool legacy = phaseColourStyle == "legacy";
  if (conductor == "L" || conductor == "L1") return legacy ? "#e2bd1b" : "#8a5a3c";
  if (conductor == "L2") return legacy ? "#3f9d4a" : "#2a2d33";
  if (conductor == "L3") return legacy ? "#d64545" : "#6b7076";
  if (conductor == "N") return "#2f6fd6";
  if (conductor == "PE") return "#4c9a2a";
  if (conductor == "DC+") return "#c93a3a";
  if (conductor == "DC-" || conductor == "DC−") return "#202227";
  return "#8a5a3c";
}

Node screwTerminal(const std::string& ref, const std::string& conductor, double x, double y,
                   const std::string& label, bool labelAbove, double scale, const FaceplateContext& context) {
  const std::string colour = conductorColour(conductor, context.phaseColourStyle);
  Node root = translated(x, y);
  // A scale other than 1 replaces the plain translation with a translate followed by a scale, so
  // the terminal grows around its own centre.
  if (scale != 1) {
    root.set("transform", "translate(" + number(x) + " " + number(y) + ") scale(" + number(scale) + ")");
  }
  root.cls("term").set("data-ref", ref);
  root.title(ref);
  // The transparent outer circle is a wider, UI-only hit area. The coloured ring shows only as a
  // rim around the smaller screw head.
  root.add(circle(0, 0, 8)).fill("transparent").ui();
  root.add(circle(0, 0, 5.7)).fill(colour);
  root.add(circle(0, 0, 4.6)).cls("screw").fill(token("screw")).stroke(token("screw-edge"), 0.5);
  root.add(path("M-2.6 0H2.6M0 -2.6V2.6")).stroke(token("screw-slot"), 0.9).set("stroke-linecap", "round");
  // An empty label falls back to the conductor's phase name under the context naming, or "L" when
  // no naming is set. When even that is empty, no text is drawn.
  const std::string shown = label.empty() ? phaseLabel(conductor, context.phaseNaming.empty() ? "L" : context.phaseNaming) : label;
  if (!shown.empty()) {
    Node& t = root.add(text(0, labelAbove ? -6.6 : 10.4, shown, 4.4, "middle", true));
    t.fill(colour).cls("term-label");
    t.set("stroke", token("halo")).set("stroke-width", 1.2).set("paint-order", "stroke");
  }
  return root;
}

}  // namespace tarvel::canvas
