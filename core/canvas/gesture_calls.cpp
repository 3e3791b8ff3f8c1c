/*
 * Turns named calls from the canvas, with JSON arguments, into calls of the gesture, drop and
 * viewport routines, and turns their results back into JSON. `gestureCall` dispatches by name,
 * `dropCall` handles palette drops and `fitCall` the view. Nothing here edits the document: each
 * edit comes back as a command object of name and args, or null, for the caller to run. Arguments
 * that are not an object, and unknown names or catalog items, give an `{"error": …}` object. A
 * missing wire, device or terminal mostly gives null instead.
 */
#include "canvas/gesture_calls.h"

#include <cmath>

#include "canvas/faceplate.h"
#include "canvas/gestures.h"
#include "catalog/device_kinds.h"
#include "document/record_json.h"
#include "editing/block_commands.h"

namespace tarvel::canvas {
namespace {

// A missing key, a non-number (for example the string "12") or a non-finite value all give the
// fallback, so every coordinate downstream is a finite number.
double num(const Json& args, const char* key, double fallback = 0) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number()) return fallback;
  const double v = it->get<double>();
  return std::isfinite(v) ? v : fallback;
}

// An empty call becomes JSON null, so replies carry `"command": null` when there is nothing to
// run.
Json commandJson(const CommandCall& call) {
  if (call.empty()) return nullptr;
  return Json{{"name", call.name}, {"args", call.args}};
}

Json rectJson(const Rect& r) { return Json{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}}; }

Json itemsJson(const std::vector<SelectionItem>& items) {
  Json out = Json::array();
  for (const SelectionItem& i : items) out.push_back(Json{{"id", i.id}, {"kind", i.kind}});
  return out;
}

// Reverses `itemsJson`. A non-array gives an empty list, and entries that are not objects are
// skipped.
std::vector<SelectionItem> itemsOf(const Json& list) {
  std::vector<SelectionItem> out;
  if (!list.is_array()) return out;
  for (const Json& i : list) {
    if (!i.is_object()) continue;
    out.push_back({textMember(i, "id"), textMember(i, "kind")});
  }
  return out;
}

Json pointsJson(const std::vector<Pt>& points) {
  Json out = Json::array();
  for (const Pt& p : points) out.push_back(Json{{"x", p.x}, {"y", p.y}});
  return out;
}

// A linear scan that returns the first wire with the id, or null.
const Wire* wireOf(const Document& document, std::string_view id) {
  for (const Wire& w : document.wires) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

// The two ends of a wire on the drawing, or none when a terminal has no point.
std::optional<std::pair<WireEnd, WireEnd>> endsOf(const Layout& layout, const Wire& wire) {
  auto from = layout.terminals.find(wire.from);
  auto to = layout.terminals.find(wire.to);
  if (from == layout.terminals.end() || to == layout.terminals.end()) return std::nullopt;
  return wireEnds(from->second, to->second, wire);
}

Json railChangeJson(const RailChange& c) {
  return Json{{"changed", c.changed}, {"value", c.value}, {"command", commandJson(c.command)}};
}

// The route of a wire being drawn, from its start terminal to a floating end under the pointer:
// the end leaves downwards when the pointer is above the start, else upwards.
Json wirePreview(const Layout& layout, WireStyle style, const Json& args) {
  auto from = layout.terminals.find(textMember(args, "from"));
  if (from == layout.terminals.end()) return nullptr;
  TerminalPoint end;
  end.ref = "";
  end.x = num(args, "x");
  end.y = num(args, "y");
  end.side = end.y < from->second.y ? "bottom" : "top";
  Wire wire;
  auto [a, b] = wireEnds(from->second, end, wire);
  const std::string d = style == WireStyle::Curve ? curvePath(a, b, {}) : roundedPath(orthogonalRoute(a, b, {}));
  // Dashed in the colour of what it carries: brown for any phase, blue for N, green for PE.
  const std::string& c = from->second.conductor;
  // Every conductor other than N and PE is coloured as "L", always in the "modern" scheme.
  const std::string stroke = conductorColour(c == "N" || c == "PE" ? c : "L", "modern");
  return Json{{"d", d}, {"conductor", c}, {"stroke", stroke}};
}

// Starts a drag on the handle from `handle` (−1 when absent) at the grab point x, y. It snaps the
// pointer at px, py between the wire ends, recomputes the corners and routes them into points. The
// reply holds the points, the new path and a RouteWire command that would store them.
Json bendDrag(const Document& document, const Layout& layout, WireStyle style, const Json& args) {
  const Wire* wire = wireOf(document, textMember(args, "wireId"));
  const auto ends = wire ? endsOf(layout, *wire) : std::nullopt;
  if (!ends) return nullptr;
  const auto& [a, b] = *ends;
  const int handle = static_cast<int>(num(args, "handle", -1));
  const BendDrag drag = startBendDrag(*wire, layout.terminals, style, handle, {num(args, "x"), num(args, "y")});
  const Pt at = snapBend({num(args, "px"), num(args, "py")}, a, b);
  const std::vector<Pt> points = routePoints(dragBend(drag, a, b, style, at), a, b, style);
  Wire moved = *wire;
  // `emplace` replaces any old waypoints with an empty list, so the copy's path is drawn only from
  // the new points.
  moved.waypoints.emplace();
  for (const Pt& p : points) moved.waypoints->push_back(Point{p.x, p.y, {}});
  // An empty "d" is returned when the moved wire has no path.
  const std::optional<std::string> d = wirePath(moved, layout.terminals, style);
  return Json{{"points", pointsJson(points)},
              {"d", d.value_or("")},
              {"command", Json{{"name", "RouteWire"}, {"args", {{"wireId", wire->id}, {"waypoints", pointsJson(points)}}}}}};
}

// Drops one bend corner and reroutes through the rest: with three handles, handle 1 keeps corners
// 0 and 2. A missing or out-of-range handle gives null and no command.
Json removeBend(const Document& document, const Layout& layout, WireStyle style, const Json& args) {
  const Wire* wire = wireOf(document, textMember(args, "wireId"));
  const auto ends = wire ? endsOf(layout, *wire) : std::nullopt;
  if (!ends) return nullptr;
  const auto& [a, b] = *ends;
  std::vector<Pt> corners = bendHandles(*wire, layout.terminals, style);
  const int handle = static_cast<int>(num(args, "handle", -1));
  if (handle < 0 || handle >= static_cast<int>(corners.size())) return nullptr;
  corners.erase(corners.begin() + handle);
  const std::vector<Pt> points = routePoints(corners, a, b, style);
  return Json{{"command", Json{{"name", "RouteWire"}, {"args", {{"wireId", wire->id}, {"waypoints", pointsJson(points)}}}}}};
}

Json dropJson(const Drop& d) {
  Json ghosts = Json::array();
  for (const Rect& r : d.ghosts) ghosts.push_back(rectJson(r));
  return Json{{"shown", d.shown},
              {"ok", d.ok},
              {"railId", d.railId},
              {"position", d.position},
              {"side", d.side},
              {"ghosts", std::move(ghosts)},
              {"target", Json{{"id", d.target.id}, {"kind", d.target.kind}}},
              {"command", commandJson(d.command)}};
}

// Only items starting with the palette block prefix are blocks; the text after the prefix is the
// block id to look up.
std::optional<editing::Block> blockOf(const editing::CommandContext& context, std::string_view item) {
  if (item.rfind(editing::kPaletteBlockPrefix, 0) != 0) return std::nullopt;
  return editing::findBlock(context, item.substr(editing::kPaletteBlockPrefix.size()));
}

// Scans rails in order, then their devices, and returns the first match or null.
const Device* deviceOf(const Document& document, std::string_view id) {
  for (const Rail& r : document.panel.rails) {
    for (const Device& d : r.devices) {
      if (d.id == id) return &d;
    }
  }
  return nullptr;
}

// The inspector field a double-click asks to focus: for a device the first of its settings the
// list names that it has (the second marking line puts residual current, curve and test class
// first), then any of its settings; for a line the cable's cross-section when the cable text was
// hit, else its name. None leaves the choice to the inspector (sources: their first field).
Json focusField(const Document& document, const Json& args) {
  const std::string kind = textMember(args, "kind");
  const std::string id = textMember(args, "id");
  // For a line, a click that hit the cable text asks for the cross-section; anything else asks for
  // the name.
  if (kind == "line") return args.value("cable", false) ? "cable.crossSectionMm2" : "name";
  if (kind != "device") return nullptr;
  const Device* device = deviceOf(document, id);
  if (!device) return nullptr;
  const Json spec = recordToJson(device->spec);
  std::vector<std::string> order;
  if (args.value("marking", false)) order = {"residualMa", "curve", "testClass"};
  // The order is the marking fields (when asked for), then ratedA, uMinV, thresholdA, coilMinV and
  // maxKa. A spec with curve and ratedA set gives "spec.curve" for a marking click and
  // "spec.ratedA" otherwise.
  for (const char* f : {"ratedA", "uMinV", "thresholdA", "coilMinV", "maxKa"}) order.emplace_back(f);
  for (const std::string& f : order) {
    if (spec.contains(f) && !spec[f].is_null()) return "spec." + f;
  }
  // The fallback takes the first non-null key other than "kind", in the JSON object's own
  // iteration order.
  for (const auto& [key, value] : spec.items()) {
    if (key != "kind" && !value.is_null()) return "spec." + key;
  }
  return nullptr;
}

}  // namespace

// A block item answers "dropStart" with just its kind. Any other call drops the block, using the
// widths of its parts; parts that cannot be found, or every part when there is no `findItem`,
// count as absent. Catalog items answer "dropStart" with their kind and palette size. Other calls
// route by kind: appliance, comb, busbar or source boxes, and everything else as a device.
Json dropCall(const Document& document, const Layout& layout, const editing::CommandContext& context,
              std::string_view name, const Json& args) {
  if (!args.is_object()) return Json{{"error", "the arguments are not an object"}};
  const std::string item = textMember(args, "item");
  const double x = num(args, "x");
  const double y = num(args, "y");
  if (auto block = blockOf(context, item)) {
    std::vector<std::optional<CatalogEntry>> parts;
    for (const std::string& slug : block->parts) parts.push_back(context.findItem ? context.findItem(slug) : std::nullopt);
    if (name == "dropStart") return Json{{"kind", "block"}};
    return dropJson(dropBlock(document, layout, Json{{"blockId", block->id}}, blockWidths(parts), x, y));
  }
  const std::optional<CatalogEntry> entry = context.findItem ? context.findItem(item) : std::nullopt;
  // This error also covers a context without a `findItem` lookup.
  if (!entry) return Json{{"error", "no catalog item " + item}};
  const Json itemArg = Json{{"slug", entry->slug}};
  if (name == "dropStart") {
    const SceneSize size = paletteItemSize(document, *entry, context.texts);
    return Json{{"kind", entry->kind}, {"size", Json{{"width", size.width}, {"height", size.height}}}};
  }
  if (entry->kind == "appliance") return dropJson(dropAppliance(document, layout, itemArg, x, y));
  if (entry->kind == "comb") return dropJson(dropComb(document, layout, *entry, itemArg, x, y));
  if (entry->kind == "busbar" || isSourceEntryKind(entry->kind)) {
    const Json& size = args.contains("size") ? args["size"] : Json::object();
    // Boxes take their size from `args.size`, defaulting to 144 × 56, and busbars and every source
    // kind share one box drop.
    return dropJson(dropBox(entry->kind == "busbar" ? "busbar" : "source", itemArg,
                            {num(size, "width", 144), num(size, "height", 56)}, x, y));
  }
  return dropJson(dropDevice(document, layout, *entry, itemArg, x, y));
}

Json fitCall(const Json& args) {
  const Json& scene = args.contains("scene") ? args["scene"] : Json::object();
  const Json& area = args.contains("area") ? args["area"] : Json::object();
  // A missing scene defaults to 404 × 340; a missing area reads as all zeros.
  const Viewport v = fitView({num(scene, "width", 404), num(scene, "height", 340)},
                             {num(area, "width"), num(area, "height"), num(area, "leftInset"), num(area, "rightInset")});
  return Json{{"x", v.x}, {"y", v.y}, {"zoom", v.zoom}};
}

Json gestureCall(const Document& document, const Layout& layout, WireStyle style, std::string_view name,
                 const Json& args) {
  if (!args.is_object()) return Json{{"error", "the arguments are not an object"}};
  if (name == "pick") {
    const Pick p = pickAt(document, layout, num(args, "x"), num(args, "y"), style);
    return Json{{"target", p.target}, {"item", Json{{"id", p.item.id}, {"kind", p.item.kind}}}};
  }
  if (name == "nearestTerminal") {
    // The search radius defaults to 22 when the call gives none.
    auto ref = nearestTerminal(layout.terminals, num(args, "x"), num(args, "y"), num(args, "radius", 22));
    return ref ? Json(*ref) : Json(nullptr);
  }
  if (name == "marquee") {
    return itemsJson(marqueeSelect(document, layout, {num(args, "x"), num(args, "y"), num(args, "width"), num(args, "height")}));
  }
  if (name == "grabOffset") {
    auto g = deviceGrabOffset(document, layout, textMember(args, "deviceId"), num(args, "x"));
    return g ? Json(*g) : Json(nullptr);
  }
  if (name == "deviceDrag") {
    const DeviceDrag d = deviceDrag(document, layout, textMember(args, "deviceId"), num(args, "grab"), num(args, "x"), num(args, "y"));
    Json out{{"shown", d.shown}, {"ok", d.ok}, {"same", d.same}, {"railId", d.railId}, {"position", d.position},
             {"ghost", rectJson(d.ghost)}, {"command", commandJson(d.command)}};
    // `refusalKey` is added only when the drag was refused for a named reason.
    if (!d.refusalKey.empty()) out["refusalKey"] = d.refusalKey;
    return out;
  }
  if (name == "groupMove") {
    // A missing items list becomes an empty one, so a group move without items moves nothing.
    const GroupMove g = groupMove(document, layout, itemsOf(args.value("items", Json::array())), num(args, "dx"), num(args, "dy"));
    return Json{{"changed", g.changed}, {"command", commandJson(g.command)}};
  }
  if (name == "busDrag") {
    const BusDrag b = busDrag(document, layout, textMember(args, "busId"), num(args, "dx"), num(args, "dy"));
    return Json{{"changed", b.changed}, {"command", commandJson(b.command)}};
  }
  if (name == "railResize") return railChangeJson(railResize(document, layout, textMember(args, "railId"), num(args, "x")));
  // Gives the gap of the rail with the id, 0 when that rail has no gap and 0 when no laid-out rail
  // matches.
  if (name == "railGapOf") {
    for (const RailBox& r : layout.rails) {
      if (r.rail->id == textMember(args, "railId")) return r.rail->schemeGap.value_or(0);
    }
    return 0;
  }
  if (name == "railGap") return railChangeJson(railGap(document, textMember(args, "railId"), num(args, "startGap"), num(args, "dy")));
  if (name == "wiringTargets") {
    Json out = Json::array();
    for (const std::string& ref : wiringTargets(document, textMember(args, "from"))) out.push_back(ref);
    return out;
  }
  // An empty connection comes back as null through `commandJson`.
  if (name == "connect") return commandJson(connectWire(layout.terminals, textMember(args, "from"), textMember(args, "to"), num(args, "y")));
  if (name == "wirePreview") return wirePreview(layout, style, args);
  if (name == "wireEnds") {
    const Wire* wire = wireOf(document, textMember(args, "wireId"));
    if (!wire) return nullptr;
    auto from = layout.terminals.find(wire->from);
    auto to = layout.terminals.find(wire->to);
    if (from == layout.terminals.end() || to == layout.terminals.end()) return nullptr;
    return Json{{"from", Json{{"x", from->second.x}, {"y", from->second.y}, {"ref", wire->from}}},
                {"to", Json{{"x", to->second.x}, {"y", to->second.y}, {"ref", wire->to}}}};
  }
  if (name == "bendHandles") {
    const Wire* wire = wireOf(document, textMember(args, "wireId"));
    // An unknown wire gives an empty handle list rather than null, so callers can always iterate
    // the reply.
    return wire ? pointsJson(bendHandles(*wire, layout.terminals, style)) : Json::array();
  }
  if (name == "bendDrag") return bendDrag(document, layout, style, args);
  if (name == "removeBend") return removeBend(document, layout, style, args);
  if (name == "fit") return fitCall(args);
  if (name == "focusField") return focusField(document, args);
  // Any name not matched above ends here.
  return Json{{"error", "unknown gesture " + std::string(name)}};
}

}  // namespace tarvel::canvas
