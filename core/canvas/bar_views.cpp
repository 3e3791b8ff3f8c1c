// Terminal bars, comb busbars and panel frames on the board drawing.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "canvas/board_view_parts.h"
#include "canvas/board_view_texts.h"
#include "canvas/board_views.h"
#include "canvas/text_fit.h"
#include "canvas/theme.h"
#include "document/document_queries.h"
#include "document/wire_conventions.h"
#include "engine/snapshot.h"

namespace tarvel::canvas {
namespace {

// ---- terminal bars ----

struct BarColours {
  // Both colours point at string literals, so the views stay valid after barColours returns.
  std::string_view fill;
  std::string_view stroke;
};

// The bar's own plastic: blue for N, green for PE, brown-beige for a phase. L2 and L3 bars, rare
// as they are, get the tint of their conductor colour.
BarColours barColours(std::string_view conductor) {
  // Matching is exact: L1, or any conductor name not listed here, falls through to the brown-beige
  // phase colours at the end.
  if (conductor == "N") return {"#dce8fb", "#3b7be0"};
  if (conductor == "PE") return {"#e4f2d4", "#6fa62f"};
  if (conductor == "L2") return {"#e2e3e6", "#2a2d33"};
  if (conductor == "L3") return {"#eceef0", "#6b7076"};
  return {"#f1e2d6", "#8a5a3c"};
}

// ---- combs ----

constexpr double kCombBarHeight = 4;
// Each phase's comb sits one step further from the terminals than the one before it, which stacks
// the bars of a group: L1 at 0, L2 at 6, L3 at 12.
constexpr double kCombTierStep = 6;
constexpr std::string_view kCopper = "#c27c3e";
constexpr std::string_view kCopperEdge = "#8e5424";

// The tier is the conductor's index among L1, L2 and L3. N, PE and any other name share tier 0
// with L1.
int combTier(std::string_view conductor) {
  static constexpr std::array<std::string_view, 3> kPhases = {"L1", "L2", "L3"};
  for (std::size_t i = 0; i < kPhases.size(); ++i) {
    if (kPhases[i] == conductor) return static_cast<int>(i);
  }
  return 0;
}

// ---- frames ----

constexpr double kFrameHeadHeight = 32;
constexpr double kFrameTitleSize = 13;

// The title cut with "…" until it fits `width` at the title's size.
std::string frameTitleFitted(const std::string& title, double width) {
  // Width is estimated as the bold per-unit width times the 13-unit title size. No glyphs are
  // measured.
  const auto fits = [&](const std::string& s) { return textWidthPerUnit(s, true) * kFrameTitleSize <= width; };
  if (fits(title)) return title;
  // Shorter cuts are tried from the full character count down to 2, and the first one that fits is
  // kept, so the result is the longest fitting cut. If none fits, the one-character cut is
  // returned whatever its width.
  for (std::size_t n = charCount(title); n > 1; --n) {
    std::string cut = ellipsize(title, n);
    if (fits(cut)) return cut;
  }
  return ellipsize(title, 1);
}

}  // namespace

// One group at the box origin holds the bar, its selection outline, the conductor tag and one
// unlabelled terminal per pin. The document is not read.
Group busView(const BusBox& box, const Document& /*document*/, const ViewContext& context) {
  const Busbar& bus = *box.bus;
  Group g = sceneGroup("bus:" + bus.id, Layer::Bars, box.x, box.y);
  g.data.emplace_back("bus-id", bus.id);

  const BarColours colours = barColours(bus.conductor);
  const double width = box.width;
  // A box height of zero or less falls back to 18.
  const double height = box.height > 0 ? box.height : 18;
  g.nodes.push_back(rect(0, 0, width, height, 3));
  g.nodes.back().cls("bus-bar").fill(colours.fill).stroke(colours.stroke, 0.9);
  g.nodes.push_back(selectionOutline(-2, -2, width + 4, height + 4, 4.5));

  // The white tag at the left naming the conductor.
  const std::string name = phaseLabel(bus.conductor, context.phaseNaming.empty() ? "L" : context.phaseNaming);
  // The tag is 16 wide and inset 2 from the bar's edge, so its centre is x = 10, where the name is
  // anchored.
  g.nodes.push_back(rect(2, 2, 16, height - 4, 1.5));
  g.nodes.back().cls("bus-tag").fill("#ffffff").stroke(colours.stroke, 0.5);
  // The size is capped at 6.5. The baseline at height/2 + 0.36·size roughly centres the glyphs:
  // with height 18 and size 6.5 it lies at 11.34.
  const double size = std::min(6.5, fitSize(name, 13, 6.5, true));
  g.nodes.push_back(text(10, height / 2 + size * 0.36, name, size, "middle", true));
  g.nodes.back().fill(colours.stroke);

  const FaceplateContext terminals = terminalContextOf(context);
  for (const BusPin& pin : box.pins) {
    // The ref is the bus id, a colon, the conductor, a dot and the formatted pin, e.g. bus b1 on N
    // gives "b1:N." followed by the pin.
    const std::string ref = bus.id + ":" + bus.conductor + "." + formatNumber(pin.pin);
    g.nodes.push_back(unlabelledTerminal(ref, bus.conductor, pin.x, height / 2, terminals));
  }
  return g;
}

std::optional<Group> combView(const Busbar& comb, const Document& document, const TerminalPoints& points,
                              const ViewContext& context) {
  // A comb of a three-phase group is laid over the points of the whole group, so that its bars
  // run the same length one above the other.
  std::vector<const TerminalPoint*> span;
  // Only refs found in the layout's points are added. Unresolved refs are skipped without error.
  const auto collect = [&](const Busbar& b) {
    if (!b.terminals) return;
    for (const std::string& ref : *b.terminals) {
      auto it = points.find(ref);
      if (it != points.end()) span.push_back(&it->second);
    }
  };
  // A grouped comb gathers the points of every comb in the same group, and of the comb whose id is
  // the group value, itself included. That is why the bars of a group share one left and right.
  if (comb.group) {
    for (const Busbar& b : document.panel.busbars) {
      if (b.kind == "comb" && (b.group == comb.group || b.id == *comb.group)) collect(b);
    }
  } else {
    collect(comb);
  }
  // With fewer than two resolved points there is no span to draw, so the comb is omitted.
  if (span.size() < 2) return std::nullopt;

  // The extremes start at the opposite limits so the first point sets all four.
  double left = std::numeric_limits<double>::max();
  double right = std::numeric_limits<double>::lowest();
  double highest = std::numeric_limits<double>::max();
  double lowest = std::numeric_limits<double>::lowest();
  bool allBottom = true;
  for (const TerminalPoint* p : span) {
    left = std::min(left, p->x);
    right = std::max(right, p->x);
    highest = std::min(highest, p->y);
    lowest = std::max(lowest, p->y);
    // The comb goes below the terminals only when every point is on the bottom side. Any other
    // side puts it above.
    if (p->side != "bottom") allBottom = false;
  }
  const double offset = combTier(comb.conductor) * kCombTierStep;
  // With all points on the bottom, L2 and lowest y 200, barY = 200 + 8 + 6 = 214. Otherwise, with
  // highest y 100, barY = 100 − 12 − 6 = 82, and the 4-tall bar ends at 86.
  const double barY = allBottom ? lowest + 8 + offset : highest - 12 - offset;
  const double barX = left - 5;
  // The bar overhangs the outermost points by 5 on each side.
  const double barWidth = right - left + 10;

  Group g = sceneGroup("comb:" + comb.id, Layer::Combs, barX, barY);
  g.data.emplace_back("comb-id", comb.id);
  if (comb.group) g.data.emplace_back("comb-group", *comb.group);

  const BoardViewTexts texts(context.messages);
  const std::string naming = context.phaseNaming.empty() ? "L" : context.phaseNaming;
  // The tooltip lists only this comb's own terminals, not those of its whole group.
  std::string joined;
  if (comb.terminals) {
    for (const std::string& ref : *comb.terminals) {
      if (!joined.empty()) joined += ", ";
      joined += ref;
    }
  }
  Json params = Json::object();
  params["id"] = comb.id;
  params["conductor"] = phaseLabel(comb.conductor, naming);
  params["terminals"] = joined;

  Node root = group();
  root.title(texts.t("panel.comb", params));

  // Teeth first, so that the bar covers their ends.
  if (comb.terminals) {
    // Only this comb's terminals get teeth, although its bar spans the whole group.
    for (const std::string& ref : *comb.terminals) {
      auto it = points.find(ref);
      if (it == points.end()) continue;
      const TerminalPoint& p = it->second;
      const double x = p.x - barX;
      const double y = p.y - barY;
      // Below the terminals, y is negative and the tooth runs from the terminal to the bar's top
      // (0). Above them, it runs from the bar's bottom edge to the terminal. min and fabs make the
      // rect positive either way: y = 18 gives a tooth from 4 to 18, 14 tall.
      const double from = allBottom ? y : kCombBarHeight;
      const double to = allBottom ? 0 : y;
      Node& tooth = root.add(rect(x - 1, std::min(from, to), 2, std::fabs(to - from)));
      tooth.cls("comb-tooth").fill(kCopper).stroke(kCopperEdge, 0.25);
      root.add(circle(x, y, 1.6)).fill(kCopper).stroke(kCopperEdge, 0.3);
    }
  }

  // Liveness is read from the comb's first listed terminal only, and through terminalEnergised, so
  // a neutral net does not count.
  const bool live = context.live && comb.terminals && !comb.terminals->empty() &&
                    terminalEnergised(*context.live, comb.terminals->front());
  Node& bar = root.add(rect(0, 0, barWidth, kCombBarHeight, 1));
  bar.cls(live ? "comb-bar live" : "comb-bar");
  bar.fill(conductorColour(comb.conductor, context.phaseColourStyle));
  if (live) bar.stroke(token("danger"), 0.9);
  else bar.stroke(kCopperEdge, 0.4);

  // Only grouped combs name their phase, to the right of the bar end. The halo stroke is painted
  // under the fill to keep the name readable over wires.
  if (comb.group) {
    Node& name = root.add(text(barWidth + 2.5, kCombBarHeight / 2 + 1.6, phaseLabel(comb.conductor, naming), 4.4, "start", true));
    name.fill(conductorColour(comb.conductor, context.phaseColourStyle));
    name.set("stroke", token("halo")).set("stroke-width", 1).set("paint-order", "stroke");
  }
  root.add(selectionOutline(-1.5, -1.5, barWidth + 3, kCombBarHeight + 3, 2));
  // A transparent strip 10 tall centred on the 4-tall bar gives the pointer a wider target.
  root.add(rect(0, kCombBarHeight / 2 - 5, barWidth, 10)).cls("comb-hit").fill("transparent").ui();
  g.nodes.push_back(std::move(root));
  return g;
}

// The panel starts as a default named after the frame id with kind "sub". It is replaced by the
// entry from panelsOf with the same id, and the last match wins.
Group frameView(const PanelFrame& frame, const Document& document, const ViewContext& context) {
  const BoardViewTexts texts(context.messages);
  DefaultNames names;
  // panelsOf receives the localised default panel name for panels that lack one.
  names.panel = texts.t("panel.canvas.panel");
  Panel panel;
  panel.id = frame.id;
  panel.name = frame.id;
  panel.kind = "sub";
  for (const Panel& p : panelsOf(document, names)) {
    if (p.id == frame.id) panel = p;
  }
  const bool facade = panel.kind == "facade";

  Group g = sceneGroup("frame:" + frame.id, Layer::Frames, frame.x, frame.y);

  // The dashed frame and the separate accent outline share one geometry. Only the outline is
  // marked as UI, shown while the frame is selected.
  g.nodes.push_back(rect(0, 0, frame.width, frame.height, 8));
  g.nodes.back()
      .cls(facade ? "panel-frame facade" : "panel-frame")
      .fill("none")
      .stroke(token(facade ? "frame-facade" : "frame"), 1.2)
      .set("stroke-dasharray", "7 4");
  Node outline = rect(0, 0, frame.width, frame.height, 8);
  outline.cls("sel-outline").fill("none").stroke(token("accent"), 1.6);
  outline.ui();
  g.nodes.push_back(std::move(outline));

  // The head: title, kind, and the grab area in edit mode.
  const std::string title = panel.name.empty() ? panel.id : panel.name;
  // The title may not reach the first input's label. With width 300 and the first input at x 150,
  // room = min(258, 128) = 128, and the title is fitted to 116.
  double room = frame.width - 42;
  if (!frame.inputs.empty()) room = std::min(room, frame.inputs.front().x - 22);
  const std::string shown = frameTitleFitted(title, room - 12);
  Node head = group();
  head.cls("frame-head");
  // In edit mode the head gets a transparent grab area, the panel id and a select hint. Outside
  // edit mode a tooltip appears only when the title was cut.
  if (context.edit) {
    head.set("data-panel-id", frame.id);
    head.add(rect(0, 0, frame.width, kFrameHeadHeight, 8)).fill("transparent").ui();
    head.title(title + " · " + texts.t("panel.frame.select"));
  } else if (shown != title) {
    head.title(title);
  }
  head.add(text(12, 18, shown, kFrameTitleSize, "start", true)).fill(token("ink"));
  const std::string kindKey = "panel.frame.kinds." + panel.kind;
  // The kind is localised when the catalogue has a key for it, otherwise written as stored.
  head.add(text(12, 30, texts.has(kindKey) ? texts.t(kindKey) : panel.kind, 6))
      .fill(token(facade ? "frame-facade" : "ink-faint"));
  g.nodes.push_back(std::move(head));

  // Inputs: the far ends of the feeding lines, each line named once over its first core.
  const FaceplateContext terminals = terminalContextOf(context);
  // A line's name is written only when the line id differs from the previous input's, so
  // consecutive cores share one name. A line whose inputs are not adjacent is named again.
  std::string lastLine;
  for (const FrameInput& input : frame.inputs) {
    if (input.lineId != lastLine) {
      lastLine = input.lineId;
      std::string lineName = input.lineId;
      for (const Line& l : document.lines) {
        // The last line with a matching id wins. Without a match, the name stays the id.
        if (l.id == input.lineId) lineName = l.name;
      }
      Json p = Json::object();
      p["name"] = lineName;
      g.nodes.push_back(text(input.x - 12, 13, texts.t("panel.frame.from", p), 5.5));
      g.nodes.back().cls("frame-from").fill(token("ink-soft"));
    }
    // The inputs' terminals sit at y 24 inside the head band, under their line names at y 13.
    g.nodes.push_back(screwTerminal(input.ref, input.conductor, input.x, 24, "", false, 1, terminals));
  }
  return g;
}

}  // namespace tarvel::canvas
