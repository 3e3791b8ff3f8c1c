// A cable line's box on the board drawing: its start terminals, name and cable, in Live its current
// and why an appliance has no supply, the panel it feeds, and a row per plan point and appliance.
#include <algorithm>
#include <cmath>

#include "canvas/board_view_parts.h"
#include "canvas/board_view_texts.h"
#include "canvas/board_views.h"
#include "canvas/text_fit.h"
#include "canvas/theme.h"
#include "catalog/catalog.h"
#include "catalog/terminals.h"
#include "document/document_queries.h"
#include "engine/snapshot.h"

namespace tarvel::canvas {
namespace {

// The height of one appliance row's background. A row's middle, at y + 1 + 5.5, is where its
// status dot, its glyph and its drag grip are centred.
constexpr double kRowHeight = 11;

// The name an appliance row shows: its own, else its catalog entry's in the interface language.
std::string applianceName(const Appliance& appliance, const BoardViewTexts& texts) {
  // A name that is present but empty counts as no name. The row then falls through to the catalog
  // entry's display name, and finally to the appliance id, so it never shows blank text.
  if (appliance.name && !appliance.name->empty()) return *appliance.name;
  if (const CatalogEntry* entry = builtinCatalog().find(appliance.catalogRef)) {
    return displayName(*entry, texts.messages().locale());
  }
  return appliance.id;
}

// What an appliance is, for its glyph: from its icon name, else from its catalog reference.
enum class ApplianceGlyph { Plug, Light, Heat, Motor, Screen, Cold, Car, Water };

// The tests run in order and the first match wins, so a hint holding both "lamp" and "heat" is
// drawn as a light. Matching is a plain substring search and is case-sensitive.
ApplianceGlyph glyphOf(const Appliance& appliance) {
  // An icon that is present but empty counts as absent, so the catalog reference is searched
  // instead.
  const std::string& hint = appliance.icon && !appliance.icon->empty() ? *appliance.icon : appliance.catalogRef;
  const auto has = [&](std::string_view word) { return hint.find(word) != std::string::npos; };
  if (has("light") || has("bulb") || has("lamp") || has("incandescent") || has("halogen")) return ApplianceGlyph::Light;
  if (has("fridge") || has("freez") || has("air-cond") || has("conditioner")) return ApplianceGlyph::Cold;
  // Both substrings must be present. A hint like "ev-charger" gives Car, while one holding "ev"
  // without "charg" falls through to the tests below.
  if (has("ev") && has("charg")) return ApplianceGlyph::Car;
  // Within the water group, a pump or washing hint gets the motor glyph and the rest (boiler,
  // water) get the drop. This runs before the general motor test, so a "water-pump" still becomes
  // Motor here.
  if (has("pump") || has("washing") || has("boiler") || has("water")) {
    if (has("pump") || has("washing")) return ApplianceGlyph::Motor;
    return ApplianceGlyph::Water;
  }
  if (has("motor") || has("compressor") || has("fan") || has("welder")) return ApplianceGlyph::Motor;
  if (has("kettle") || has("heat") || has("iron") || has("hob") || has("cooker") || has("oven") ||
      has("microwave") || has("floor")) {
    return ApplianceGlyph::Heat;
  }
  if (has("pc") || has("tv") || has("router") || has("computer") || has("screen")) return ApplianceGlyph::Screen;
  // Any hint that no test above matched is drawn as a plug.
  return ApplianceGlyph::Plug;
}

// A small line drawing of the appliance's kind, 7.5 units across, centred at (cx, cy).
Node applianceIcon(ApplianceGlyph glyph, double cx, double cy) {
  // Every glyph path is drawn around the origin, within about ±3.7, so translating the group to
  // (cx, cy) centres it. The stroke settings on the group apply to every child path.
  Node g = translated(cx, cy);
  g.cls("appliance-icon").set("fill", "none").set("stroke", token("ink-soft")).set("stroke-width", 0.6);
  g.set("stroke-linecap", "round").set("stroke-linejoin", "round");
  switch (glyph) {
    case ApplianceGlyph::Light:
      g.add(path("M-2.2 0.6A2.6 2.6 0 1 1 2.2 0.6L1.3 1.9H-1.3Z"));
      g.add(path("M-1.1 2.9H1.1M-0.8 3.7H0.8"));
      break;
    case ApplianceGlyph::Heat:
      g.add(path("M-2.2 3.4C-3.2 1.9 -1.2 0.8 -2.2 -0.7S-1.2 -2.6 -2.2 -3.6"));
      g.add(path("M0 3.4C-1 1.9 1 0.8 0 -0.7S1 -2.6 0 -3.6"));
      g.add(path("M2.2 3.4C1.2 1.9 3.2 0.8 2.2 -0.7S3.2 -2.6 2.2 -3.6"));
      break;
    case ApplianceGlyph::Motor:
      g.add(circle(0, 0, 3.4));
      g.add(path("M-1.6 1.5V-1.5L0 0.4L1.6 -1.5V1.5"));
      break;
    case ApplianceGlyph::Screen:
      g.add(rect(-3.5, -2.8, 7, 4.6, 0.6));
      g.add(path("M-1.4 3.3H1.4M0 1.8V3.3"));
      break;
    case ApplianceGlyph::Cold:
      g.add(path("M0 -3.6V3.6M-3.1 -1.8L3.1 1.8M-3.1 1.8L3.1 -1.8"));
      break;
    case ApplianceGlyph::Car:
      g.add(path("M-3.6 1.6V-0.2L-2.4 -2.2H2.4L3.6 -0.2V1.6Z"));
      g.add(circle(-2, 2.1, 0.8));
      g.add(circle(2, 2.1, 0.8));
      break;
    case ApplianceGlyph::Water:
      g.add(path("M0 -3.6C1.5 -1.4 2.7 0 2.7 1.2A2.7 2.7 0 0 1 -2.7 1.2C-2.7 0 -1.5 -1.4 0 -3.6Z"));
      break;
    case ApplianceGlyph::Plug:
      g.add(path("M-2.6 -1.2H2.6V0.8A2.6 2.6 0 0 1 -2.6 0.8Z"));
      g.add(path("M-1.2 -1.2V-3.4M1.2 -1.2V-3.4M0 3.4V3.7"));
      break;
  }
  return g;
}

// The text of a plan point's row.
std::string fixtureText(const Fixture& fixture, const BoardViewTexts& texts) {
  std::string label;
  // Lights and switches get a fixed label; every other kind is a socket. A socket with three
  // phases shows its rating in the label, which is 16 A when none is stored. A socket with no
  // phases stored counts as single-phase.
  if (fixture.kind == "light") {
    label = texts.t("panel.line.light");
  } else if (fixture.kind == "switch") {
    label = texts.t("panel.line.switch");
  } else if (fixture.phases.value_or(1) == 3) {
    Json p = Json::object();
    p["a"] = fixture.ratedA.value_or(16);
    label = texts.t("panel.line.socket3", p);
  } else {
    label = texts.t("panel.line.socket");
  }
  // The fixture id is appended, so two points of the same kind on one line still read differently.
  return label + " " + fixture.id;
}

// The default panel name comes from the interface texts before panelsOf is asked. A panel with an
// empty name shows its id, and an id not among the panels is returned unchanged.
std::string panelName(const Document& document, const std::string& id, const BoardViewTexts& texts) {
  DefaultNames names;
  names.panel = texts.t("panel.canvas.panel");
  for (const Panel& p : panelsOf(document, names)) {
    if (p.id == id) return p.name.empty() ? p.id : p.name;
  }
  return id;
}

Node applianceRow(const Appliance& appliance, double y, double width, const ViewContext& context,
                  const BoardViewTexts& texts) {
  // With no live snapshot, or no entry for this appliance, on comes from the stored state and
  // powered is false. Such a row is therefore shown as either on or off.
  const engine::ApplianceSnapshot* live =
      context.live ? engine::findEntry(context.live->appliances, appliance.id) : nullptr;
  const bool on = live ? live->on : appliance.state == "on";
  const bool powered = live && live->powered;

  Node row = group();
  row.cls("appliance-row").set("data-appliance-id", appliance.id);
  row.add(rect(6, y + 1, width - 12, kRowHeight, 2)).cls("row-bg").fill(token("row")).stroke(token("row-edge"), 0.4);
  const double mid = y + 1 + kRowHeight / 2;
  Node& dot = row.add(circle(13, mid, 1.8));
  // The states take precedence in this order: powered is green, then switched on but unpowered is
  // orange, then off.
  dot.cls(powered ? "dot powered" : on ? "dot on" : "dot off");
  dot.fill(powered ? "#2e9a4a" : on ? "#ec8a2c" : token("dead"));
  row.add(applianceIcon(glyphOf(appliance), 20, mid));

  const std::string name = applianceName(appliance, texts);
  // The name gets width − 59 units: it starts at x 26 and must stop short of the right-aligned
  // value, which ends at width − 20.
  Node& n = row.add(fittedText(26, y + 8.5, name, width - 59, 5, false));
  n.fill(token("ink"));
  // Only a powered appliance shows its measured current, to one decimal. Any other appliance shows
  // its rated power, in the softer ink.
  const std::string value = powered ? texts.unit("a", live->currentA, 1) : texts.power(appliance.powerW);
  row.add(text(width - 20, y + 8.5, value, 4.8, "end")).fill(powered ? token("ink") : token("ink-soft"));

  // A handle that says the row can be dragged to another circuit or socket.
  if (context.edit) {
    Node& grip = row.add(group());
    grip.cls("row-grip").fill(token("ink-faint")).ui();
    // Two columns of three small dots, 2 units apart, centred on the row's middle.
    for (double dy : {-2.0, 0.0, 2.0}) {
      grip.add(circle(width - 13.5, mid + dy, 0.55));
      grip.add(circle(width - 11.5, mid + dy, 0.55));
    }
  }
  row.title(name);
  return row;
}

}  // namespace

// box.line must point to a live Line. The group sits at the box's position, so every coordinate
// below is local to the box.
Group lineView(const LineBox& box, const Document& document, const ViewContext& context) {
  const Line& circuit = *box.line;
  const BoardViewTexts texts(context.messages);
  Group g = sceneGroup("line:" + circuit.id, Layer::Lines, box.x, box.y);
  g.data.emplace_back("line-id", circuit.id);

  const double width = box.width;
  const double height = box.height;
  g.nodes.push_back(rect(0, 0, width, height, 4));
  g.nodes.back().cls("line-box").fill(token("box")).stroke(token("box-edge"), 0.8);
  // The selection outline lies 1.5 units outside the box on each side. The drop outline below uses
  // the same geometry, so the two coincide.
  g.nodes.push_back(selectionOutline(-1.5, -1.5, width + 3, height + 3, 5.5));
  // Shown by the page while an appliance is dragged over the line.
  Node drop = rect(-1.5, -1.5, width + 3, height + 3, 5.5);
  drop.cls("drop-outline").fill("none").stroke(token("ok"), 1.2).set("stroke-dasharray", "4 2.5").ui();
  g.nodes.push_back(std::move(drop));

  // Texts start right of the start terminals, and never left of where three would end.
  const double cores = static_cast<double>(lineConductors(circuit.cable.cores).size());
  // With n conductors the text starts at max(3, n)·18 + 6. For example, 1 to 3 conductors give 60
  // and 4 give 78, so the name clears the terminal row drawn across the top.
  const double textX = std::max(3.0, cores) * kModule + 6;
  const double textWidth = width - textX - 4;
  Node& name = g.nodes.emplace_back(text(textX, 9, fitLine(circuit.name, textWidth, 7, true), 7, "start", true));
  name.cls("line-name").fill(token("ink")).title(circuit.name);
  Json cable = Json::object();
  cable["cores"] = circuit.cable.cores;
  cable["mm2"] = circuit.cable.crossSectionMm2;
  cable["m"] = circuit.cable.lengthM;
  g.nodes.push_back(fittedText(textX, 17, texts.t("panel.line.cable", cable), textWidth, 5.5, false));
  g.nodes.back().cls("line-cable").fill(token("ink-soft")).set("data-cable-text", "1");

  g.nodes.push_back(line(4, 26, width - 4, 26));
  g.nodes.back().stroke(token("box-edge"), 0.5);

  if (context.live) {
    const engine::LineSnapshot* live = engine::findEntry(context.live->lines, circuit.id);
    // A line the snapshot has no entry for shows 0 A instead of leaving the current out.
    const std::string current = texts.unit("a", live ? live->currentA : 0, 1);
    g.nodes.push_back(text(width - 5, 32, current, 5.5, "end", true));
    g.nodes.back().cls("line-current").fill(token("ink"));
    if (context.lineWarnings) {
      auto it = context.lineWarnings->find(circuit.id);
      if (it != context.lineWarnings->end()) {
        // The warning gets the width left of the current. That is the box width less the 6 left
        // margin, the 5 right margin, the current text's estimated width at size 5.5, and 4 units
        // of spacing.
        const double room = width - 6 - 5 - textWidthPerUnit(current, true) * 5.5 - 4;
        Node& warn = g.nodes.emplace_back(text(6, 32, fitLine("⚠ " + it->second.shortText, room, 5, true), 5, "start", true));
        warn.cls("line-warning").fill(token("danger")).title(it->second.fullText);
      }
    }
  }

  if (circuit.feeds) {
    Json p = Json::object();
    p["panel"] = panelName(document, *circuit.feeds, texts);
    // The label shows the target panel's display name. Its tooltip uses the same parameters with
    // the longer hint text.
    Node& feeds = g.nodes.emplace_back(text(6, 48, fitLine(texts.t("panel.line.feeds", p), width - 12, 6, true), 6, "start", true));
    feeds.cls("line-feeds").fill(token("accent")).title(texts.t("panel.line.feedsHint", p));
  }

  // Outlet and appliance rows are drawn at the y values already worked out in the LineBox. Each
  // plan point's text comes first, then its appliance rows.
  for (const OutletRow& outlet : box.outlets) {
    const Fixture& fixture = *outlet.fixture;
    g.nodes.push_back(fittedText(6, outlet.y + 8, fixtureText(fixture, texts), width - 12, 5.5, false));
    g.nodes.back().cls("fixture-row").fill(token("ink-soft"));
    for (const ApplianceRow& row : outlet.appliances) {
      g.nodes.push_back(applianceRow(*row.appliance, row.y, width, context, texts));
    }
  }

  const FaceplateContext terminals = terminalContextOf(context);
  for (const EdgeTerminal& t : box.terminals) {
    // Each start terminal is drawn at its own x at height 9. Its id joins the line id and the
    // terminal key, so terminals of different lines never share an id.
    g.nodes.push_back(screwTerminal(circuit.id + ":" + t.key, t.conductor, t.x, 9, "", false, 1, terminals));
  }
  return g;
}

}  // namespace tarvel::canvas
