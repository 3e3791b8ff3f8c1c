// Symbols, edges, junction dots and texts of the single-line diagram.
#include "outputs/single_line_svg.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "canvas/theme.h"

namespace tarvel::outputs {

namespace {

using canvas::Node;
using canvas::number;

// Radius of the filled dots drawn where a branch leaves the inside of a shared horizontal bus.
constexpr double kSldDotRadius = 2.2;
// Vertical distance between successive text lines of a node.
constexpr double kSldTextStep = 12;
// Baseline of the first text line under a leaf line, clear of its arrow tip at y = 22, so the
// lines fall at 40, 52, 64 and so on.
constexpr double kSldLeafTextTop = 40;

// Classes of the embedded style: s stroked symbol with a paper fill, o stroked open shape, k dashed
// mechanical link, f filled in ink, w wire, n name line, m muted line, g glyph inside a symbol.
std::string sldStyle(const SingleLinePalette& palette) {
  // Every rule is prefixed with the palette's class, so it only reaches inside an element of that
  // class. The first rule sets `color` to the ink, and every other rule strokes or fills with
  // currentColor, so ink is set in one place.
  const std::string s = "." + palette.scope;
  return s + "{color:" + palette.ink + "}" +
         s + " .s," + s + " .o," + s + " .k{stroke:currentColor;stroke-width:1.3;stroke-linecap:round;"
         "stroke-linejoin:round}" +
         s + " .s{fill:" + palette.paper + "}" +
         s + " .o," + s + " .k{fill:none}" +
         s + " .k{stroke-dasharray:2 2}" +
         s + " .f{fill:currentColor;stroke:none}" +
         s + " .w{fill:none;stroke:currentColor;stroke-width:1.4;stroke-linecap:round;stroke-linejoin:round}" +
         s + " text{fill:currentColor;stroke:none;font-size:10px}" +
         s + " .n{font-size:10.5px;font-weight:600}" +
         s + " .m{opacity:0.72}" +
         s + " .g{font-size:9px;font-weight:600}" +
         s + " .i{font-style:italic}";
}

// Defaults to the "o" class: stroked, with no fill.
Node sldPath(std::string_view d, std::string_view cls = "o") {
  Node n = canvas::path(d);
  n.cls(cls);
  return n;
}

// Project text may hold control characters that XML cannot carry at all: they are dropped (line
// breaks stay, for tooltips).
std::string sldPrintable(std::string_view text) {
  // Bytes of 0x80 and above pass the test, so multi-byte UTF-8 text survives. Only the bytes below
  // 0x20 other than newline and tab are removed.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 || c == '\n' || c == '\t') out += c;
  }
  return out;
}

// "start" is the SVG default, so the anchor attribute is written only for other values; an empty
// class writes no class attribute.
Node sldText(double x, double y, std::string_view content, std::string_view cls, std::string_view anchor = "start") {
  Node n("text");
  n.set("x", x).set("y", y);
  if (anchor != "start") n.set("text-anchor", anchor);
  if (!cls.empty()) n.cls(cls);
  n.text = sldPrintable(content);
  return n;
}

// The switching contact: supply down to the fixed contact at y = −10, the blade from (0, 10)
// open to the left, the output from the blade's pivot down.
constexpr std::string_view kSldContact = "M0 -28 V-10 M0 10 L-9 -8 M0 10 V28";

void sldContact(Node& g) { g.add(sldPath(kSldContact)); }

// The dashed path runs from the core's left end up to (−4.5, 1), a point on the open blade drawn
// by kSldContact, so the core reads as linked to the contact.
void sldResidualCore(Node& g) {
  Node core("ellipse");
  core.set("cx", 0.0).set("cy", 19).set("rx", 7).set("ry", 3).cls("o");
  g.add(std::move(core));
  g.add(sldPath("M-7 19 H-13 V1 H-4.5", "k"));
}

// A small box beside the contact holding the quantity the relay watches, linked to the blade.
void sldWatcher(Node& g, std::string_view glyph) {
  sldContact(g);
  // The box spans x −28…−16, and its glyph is centred at −22. The dashed link starts at the box's
  // right edge and stops at the blade.
  g.add(canvas::rect(-28, -6, 12, 12)).cls("s");
  g.add(sldText(-22, 3.2, glyph, "g", "middle"));
  g.add(sldPath("M-16 0 H-4.5", "k"));
}

// Box-shaped converters: a diagonal with the two kinds of current on either side.
void sldConverter(Node& g, std::string_view upper, const std::vector<double>& leads) {
  std::string d;
  for (double x : leads) d += "M" + number(x) + " -28 V-12 ";
  d += "M0 12 V28";
  g.add(sldPath(d));
  g.add(canvas::rect(-16, -12, 32, 24)).cls("s");
  g.add(sldPath("M-16 12 L16 -12"));
  if (upper == "=") g.add(sldPath("M-12 -7 H-5 M-12 -4 H-5"));
  else g.add(sldPath("M-13 -5 q1.75 -3 3.5 0 t3.5 0"));
  g.add(sldPath("M5 6 q1.75 -3 3.5 0 t3.5 0"));
}

// Keeps the base offsets first and appends only extras not already present, compared exactly. For
// example, base {0, 12} with extras {12, −30} gives {0, 12, −30}.
std::vector<double> sldWithLeads(std::vector<double> base, const std::vector<double>& extra) {
  for (double x : extra) {
    if (std::find(base.begin(), base.end(), x) == base.end()) base.push_back(x);
  }
  return base;
}

// The x where a node's texts start, right of its widest part. A changeover puts its "II" input at
// x = 12, so its texts start at 26; a converter box ends at 16, so its texts start at 22.
double sldSideOffset(std::string_view type) {
  if (type == "changeover") return 26;
  if (type == "current_relay") return 24;
  if (type == "power_station" || type == "inverter" || type == "pv_inverter" || type == "stabilizer") return 22;
  if (type == "battery") return 20;
  if (type == "grid" || type == "generator") return 18;
  if (type == "meter") return 16;
  return 14;
}

// Edges of four points that leave one start at one bend level share a horizontal bus: a dot marks
// every branch that leaves it between its two ends.
void sldJunctionDots(const SingleLineLayout& layout, Node& out) {
  // minX and maxX span every end x and also the start x; `ends` holds only the end x values.
  struct SldBus {
    double minX;
    double maxX;
    std::set<double> ends;
  };
  // Keyed exactly by the start x and the bend height, so only edges leaving the same point at the
  // same level share a bus.
  std::map<std::pair<double, double>, SldBus> buses;
  for (const LaidOutEdge& e : layout.edges) {
    if (e.points.size() != 4) continue;
    const double startX = e.points[0].x;
    const double bend = e.points[1].y;
    const double endX = e.points[3].x;
    // A new bus starts as the single point at the start x, so the bus always covers its start.
    auto [it, added] = buses.try_emplace({startX, bend}, SldBus{startX, startX, {}});
    it->second.minX = std::min(it->second.minX, endX);
    it->second.maxX = std::max(it->second.maxX, endX);
    it->second.ends.insert(endX);
  }
  for (const auto& [key, bus] : buses) {
    for (double x : bus.ends) {
      // The strict comparison leaves out the two outermost ends, where the bus turns a corner.
      // With a start at 100 and ends at 0, 100 and 200, only x = 100 gets a dot.
      if (x > bus.minX && x < bus.maxX) out.add(canvas::circle(x, key.second, kSldDotRadius)).cls("f");
    }
  }
}

}  // namespace

// The two palettes scope their styles by different classes, so a themed drawing and a printed
// drawing can sit on one page.
SingleLinePalette themedSingleLinePalette() { return {canvas::token("ink"), canvas::token("box"), "tv-sld"}; }
SingleLinePalette printedSingleLinePalette() { return {"#000000", "#ffffff", "tv-sld-paper"}; }

// Chooses the drawing by the node's type; unknown types fall back to the plain contact. Only the
// converter types use `leads`.
Node singleLineSymbol(const LaidOutNode& node, const std::vector<double>& leads) {
  Node g = canvas::group();
  const std::string& type = node.node.type;
  // The cross sits on the fixed contact at y = −10. An rcbo adds the residual core below, and an
  // afdd adds a zigzag on the left.
  if (type == "breaker" || type == "rcbo" || type == "afdd") {
    sldContact(g);
    g.add(sldPath("M-3.5 -13.5 L3.5 -6.5 M3.5 -13.5 L-3.5 -6.5"));
    if (type == "rcbo") sldResidualCore(g);
    if (type == "afdd") g.add(sldPath("M-20 -12 L-22 -8 L-18 -4 L-22 0 L-18 4 L-20 8"));
  } else if (type == "rcd") {
    sldContact(g);
    sldResidualCore(g);
  } else if (type == "isolator") {
    sldContact(g);
    g.add(sldPath("M-4 -10 H4"));
  } else if (type == "contactor") {
    sldContact(g);
    g.add(sldPath("M-4 -10 A4 4 0 0 0 4 -10"));
  } else if (type == "fuse") {
    g.add(sldPath("M0 -28 V28"));
    g.add(canvas::rect(-5, -12, 10, 24)).cls("s");
    g.add(sldPath("M0 -12 V12"));
  } else if (type == "spd") {
    g.add(sldPath("M0 -28 V-10 M0 10 V18 M-8 18 H8 M-5 22 H5 M-2 26 H2"));
    g.add(canvas::rect(-6, -10, 12, 20)).cls("s");
    g.add(sldPath("M-3.5 6 L3.5 -6 M3.5 -6 L0.6 -4.6 M3.5 -6 L3.6 -2.8"));
  } else if (type == "changeover") {
    // Drawn for I on the left; a mirrored changeover flips the drawing and its labels swap sides.
    Node shape = canvas::group();
    // The symbol is centred on x = 0, so scale(−1 1) swaps left and right in place. The labels
    // stay outside the flipped group, so they are not mirrored; instead their positions and
    // anchors are swapped by hand.
    if (node.mirrored) shape.set("transform", "scale(-1 1)");
    shape.add(sldPath("M-12 -28 V-10 M12 -28 V-10 M0 10 L-10 -8 M0 10 V28"));
    g.add(std::move(shape));
    g.add(sldText(node.mirrored ? 16 : -16, -16, "I", "g", node.mirrored ? "start" : "end"));
    g.add(sldText(node.mirrored ? -16 : 16, -16, "II", "g", node.mirrored ? "end" : "start"));
  } else if (type == "voltage_relay" || type == "phase_relay" || type == "phase_selector") {
    sldWatcher(g, "U");
  } else if (type == "time_relay") {
    sldWatcher(g, "t");
  } else if (type == "current_relay") {
    g.add(sldPath("M0 -28 V28 M12 -28 V28"));
    g.add(canvas::rect(-7, -10, 26, 20)).cls("s");
    g.add(sldPath("M0 -10 V10 M12 -10 V10"));
    g.add(sldText(6, 3.2, "I>", "g", "middle"));
  } else if (type == "meter") {
    g.add(sldPath("M0 -28 V-11 M0 11 V28"));
    g.add(canvas::rect(-11, -11, 22, 22)).cls("s");
    g.add(sldText(0, 3.2, "Wh", "g", "middle"));
  } else if (type == "current_transformer") {
    g.add(sldPath("M0 -28 V28"));
    Node ring = canvas::circle(0, 0, 9);
    ring.cls("o");
    g.add(std::move(ring));
  } else if (type == "socket") {
    g.add(sldPath("M0 -28 V0"));
    g.add(sldPath("M-10 0 A10 10 0 0 0 10 0 Z", "s"));
  } else if (type == "grid" || type == "generator") {
    g.add(sldPath("M0 8 V28"));
    g.add(canvas::circle(0, -6, 14)).cls("s");
    // A generator shows "G", a grid with more than one phase shows "3~", and any other grid shows
    // "~".
    const std::string_view glyph = type == "generator" ? "G" : node.node.phases > 1 ? "3~" : "~";
    g.add(sldText(0, -2.5, glyph, "g", "middle"));
  } else if (type == "solar") {
    g.add(sldPath("M0 10 V28"));
    g.add(canvas::rect(-14, -10, 28, 20)).cls("s");
    // Strokes at x = ±4.67 split the 28-wide panel into thirds, and the horizontal stroke halves
    // it. The two short strokes at the top left are rays.
    g.add(sldPath("M-14 0 H14 M-4.67 -10 V10 M4.67 -10 V10 M-22 -20 L-17 -15 M-14 -24 L-12 -16"));
  } else if (type == "power_station" || type == "pv_inverter") {
    sldConverter(g, "=", sldWithLeads({0}, leads));
  } else if (type == "inverter") {
    // An inverter always has inputs at x = 0 and x = 12. A lead at either offset adds nothing,
    // because sldWithLeads drops duplicates.
    sldConverter(g, "=", sldWithLeads({0, 12}, leads));
  } else if (type == "stabilizer") {
    sldConverter(g, "~", sldWithLeads({0}, leads));
  } else if (type == "battery") {
    g.add(sldPath("M0 -28 V-4 M-12 -4 H12 M-6 4 H6 M0 4 V28 M-20 -11 H-14 M-17 -14 V-8"));
  } else if (type == "line") {
    // A leaf line stops at an arrow tip at y = 22 instead of continuing to the outgoing terminal.
    if (node.leaf) g.add(sldPath("M0 -28 V22 M-5 17 L0 22 L5 17"));
    else g.add(sldPath("M0 -28 V28"));
  } else {
    // Thermal relays and whatever else switches the circuit: the plain contact.
    sldContact(g);
  }
  // Three short strokes across the incoming line mark three phases (the grid says 3~ instead); a
  // changeover has two incoming lines and marks both.
  if (node.node.phases > 1 && type != "grid") {
    std::string d;
    // Each stroke runs from (x−3, y) to (x+3, y−4). A changeover gets three strokes on each input
    // at x = ±12, six in all. The offsets are symmetric, so mirroring does not move them.
    for (double x : type == "changeover" ? std::vector<double>{-12, 12} : std::vector<double>{0}) {
      for (double y : {-19.0, -16.0, -13.0}) {
        d += "M" + number(x - 3) + " " + number(y) + " L" + number(x + 3) + " " + number(y - 4) + " ";
      }
    }
    // The loops always add at least one stroke, so `d` ends in a space, and only that space is
    // removed.
    d.pop_back();
    g.add(sldPath(d));
  }
  return g;
}

SingleLineDrawing drawSingleLine(const Document& document, SingleLineLayout layout, const i18n::Messages& messages,
                                 const CatalogLookup& catalog, const SingleLinePalette& palette) {
  // Nodes are pushed in a fixed order: the style, then the wires with their dots, then the loose
  // caption if there is one, then one group per node. singleLineSvg depends on the style being
  // first.
  SingleLineDrawing drawing;
  Node style("style");
  style.text = sldStyle(palette);
  drawing.nodes.push_back(std::move(style));

  Node wires = canvas::group();
  // The keys are views into strings inside `layout`. `layout` is moved into the result only at the
  // end, after the last lookup.
  std::unordered_map<std::string_view, std::vector<double>> leads;  // entry offsets by target id
  for (const LaidOutEdge& e : layout.edges) {
    // An edge with fewer than two points draws nothing and adds no lead.
    if (e.points.size() < 2) continue;
    std::string points;
    for (const SldPoint& p : e.points) {
      if (!points.empty()) points += ' ';
      points += number(p.x) + "," + number(p.y);
    }
    Node& polyline = wires.add(Node("polyline"));
    polyline.set("points", points).cls("w");
  }
  // Box-shaped sources show a short lead wherever an edge enters them.
  std::unordered_map<std::string_view, const LaidOutNode*> byId;
  for (const LaidOutNode& n : layout.nodes) byId.emplace(n.node.id, &n);
  for (const LaidOutEdge& e : layout.edges) {
    if (e.points.size() < 2) continue;
    auto it = byId.find(e.edge.to);
    // A lead is the x of an edge's last point relative to its target's centre. An edge ending at
    // 472 on a target centred at 460 gives 12. Edges whose target id is not among the nodes are
    // skipped.
    if (it != byId.end()) leads[e.edge.to].push_back(e.points.back().x - it->second->x);
  }
  sldJunctionDots(layout, wires);
  drawing.nodes.push_back(std::move(wires));

  // The caption sits 8 units inside the loose column, at y = 16, above the first row at kSldTopY.
  if (layout.looseX) {
    drawing.nodes.push_back(sldText(*layout.looseX + 8, 16, messages.t("panel.singleLine.loose"), "m i"));
  }

  // The text book indexes the document once and is then asked once for each node.
  const SingleLineTextBook book(document, messages, catalog);
  for (const LaidOutNode& n : layout.nodes) {
    // The group is moved to the node's centre, so a symbol drawn around (0, 0) lands in place.
    Node g = canvas::translated(n.x, n.y);
    const SingleLineTexts texts = book.texts(n.node);
    if (!texts.tooltip.empty()) g.title(sldPrintable(texts.tooltip));
    auto lead = leads.find(n.node.id);
    g.add(singleLineSymbol(n, lead == leads.end() ? std::vector<double>{} : lead->second));
    const bool below = n.node.kind == "line" && n.leaf;
    const double side = sldSideOffset(n.node.type);
    for (std::size_t i = 0; i < texts.lines.size(); ++i) {
      const std::string_view cls = i == 0 ? "n" : "m";
      if (below) g.add(sldText(0, kSldLeafTextTop + kSldTextStep * i, texts.lines[i], cls, "middle"));
      else g.add(sldText(side, -6 + kSldTextStep * i, texts.lines[i], cls));
    }
    drawing.nodes.push_back(std::move(g));
  }
  // The layout is moved in last, after the leads and byId maps that view into it are no longer
  // used.
  drawing.layout = std::move(layout);
  drawing.scope = palette.scope;
  return drawing;
}

std::string singleLineSvg(const SingleLineDrawing& drawing, double top, const std::vector<Node>& under) {
  const double w = drawing.layout.width;
  // A negative `top` grows the view box upward. For example, top −40 with a layout height of 500
  // gives the view box "0 −40 w 540".
  const double h = drawing.layout.height - top;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"" + drawing.scope + "\" width=\"" +
                    number(w) + "\" height=\"" + number(h) + "\" viewBox=\"0 " + number(top) + " " + number(w) + " " +
                    number(h) +
                    "\" preserveAspectRatio=\"xMidYMin meet\" font-family=\"Liberation Sans, Arial, Helvetica, "
                    "sans-serif\">";
  // Theme values are not resolved, so the palette's ink and paper strings go into the style
  // exactly as given.
  const canvas::MarkupOptions options{.interactive = false, .resolveTheme = false};
  // The style first, then what lies under the drawing, then the drawing.
  if (!drawing.nodes.empty()) canvas::appendMarkup(out, drawing.nodes.front(), options);
  for (const Node& n : under) canvas::appendMarkup(out, n, options);
  for (std::size_t i = 1; i < drawing.nodes.size(); ++i) canvas::appendMarkup(out, drawing.nodes[i], options);
  out += "</svg>";
  return out;
}

std::string singleLineDiagramSvg(const Document& document, const i18n::Messages& messages,
                                 const CatalogLookup& catalog) {
  // Runs the full pipeline: graph, layout, drawing in the themed palette, then markup with no
  // offset and nothing underneath.
  return singleLineSvg(drawSingleLine(document, singleLineLayout(singleLineGraph(document)), messages, catalog,
                                      themedSingleLinePalette()));
}

}  // namespace tarvel::outputs
