// The canvas's gesture rules: hit tests, the marquee, device, group, bar and rail-grip drags, palette
// drops and wiring targets, each answering with what the page draws and the command a release runs.
#include "canvas/gestures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "catalog/device_kinds.h"
#include "catalog/terminals.h"
#include "document/document_queries.h"
#include "editing/comb_commands.h"
#include "editing/command_texts.h"
#include "editing/device_commands.h"
#include "editing/source_commands.h"

namespace tarvel::canvas {
namespace {

// Edges count as inside: a point exactly on the right or bottom border still hits, so two boxes
// that share a border both claim it and the earlier test in the caller wins.
bool gestureInside(const Rect& r, double x, double y) {
  return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

// Closed intervals on both axes, so rectangles that only touch along an edge or at a corner still
// count as meeting.
bool gestureMeets(const Rect& a, const Rect& b) {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// Snaps to the nearest multiple of 9, e.g. 13 gives 13/9 ≈ 1.44, rounded to 1, so 9; 14 gives
// about 1.56, rounded to 2, so 18.
double gestureRound9(double v) { return roundHalfUp(v / 9) * 9; }

// The device's box spans from its module position along the rail, moduleWidth(spec) modules wide,
// at the rail's top and kDeviceHeight tall.
Rect gestureDeviceRect(const RailBox& rail, const Device& device) {
  return {rail.x + device.position * kModule, rail.y, moduleWidth(device.spec) * kModule, kDeviceHeight};
}

// Linear search returning the first rail box with that id; nullptr when the layout has no box for
// the rail, which callers treat as a gesture that does nothing.
const RailBox* railBoxOf(const Layout& layout, std::string_view railId) {
  for (const auto& r : layout.rails) {
    if (r.rail->id == railId) return &r;
  }
  return nullptr;
}

// The last place a device `width` modules wide may start on a rail (whole modules only).
double gestureLastStart(const Rail& rail, double width) { return std::max(0.0, std::floor(rail.modules - width)); }

// The area a comb covers: its teeth's terminal points and a little around them.
std::optional<Rect> gestureCombRect(const Busbar& comb, const TerminalPoints& points) {
  // A comb without a terminal list has no area and cannot be picked.
  if (!comb.terminals) return std::nullopt;
  // Starts from an empty box (+∞ low corner, −∞ high corner) so the first found point sets all
  // four bounds.
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const auto& ref : *comb.terminals) {
    auto it = points.find(ref);
    // Teeth whose terminal has no drawn point are skipped rather than failing the whole comb.
    if (it == points.end()) continue;
    x0 = std::min(x0, it->second.x);
    x1 = std::max(x1, it->second.x);
    y0 = std::min(y0, it->second.y);
    y1 = std::max(y1, it->second.y);
  }
  // Still inverted only when no tooth had a point, so the comb then has no area.
  if (x0 > x1) return std::nullopt;
  // Pads 9 left and right and 13 above and below, e.g. points from x 100 to 154 at y 50 give {91,
  // 37, 72, 26}.
  return Rect{x0 - 9, y0 - 13, x1 - x0 + 18, y1 - y0 + 26};
}

Json gesturePoint(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// The command's arguments: the item's reference fields, then the rest.
Json withItem(const Json& itemArg, Json args) {
  // A non-object item argument adds nothing; for an object, each field of the item replaces any
  // argument of the same name.
  if (itemArg.is_object()) {
    for (const auto& [k, v] : itemArg.items()) args[k] = v;
  }
  return args;
}

// The shift that lines a moved terminal up with the fixed end of one of its wires, when one lies
// within 9 units of where the plain shift puts it (the nearest wins).
double alignedShift(const Document& document, const Layout& layout, const std::unordered_set<std::string>& moving,
                    double dx) {
  // With no wire close enough the plain shift is returned unchanged.
  double best = dx;
  double bestDistance = 9;
  bool found = false;
  for (const auto& w : document.wires) {
    const bool fromMoves = moving.count(w.from) != 0, toMoves = moving.count(w.to) != 0;
    // Only wires with exactly one moving end matter; a wire moving whole or staying whole keeps
    // its shape.
    if (fromMoves == toMoves) continue;
    const auto mine = layout.terminals.find(fromMoves ? w.from : w.to);
    const auto other = layout.terminals.find(fromMoves ? w.to : w.from);
    if (mine == layout.terminals.end() || other == layout.terminals.end()) continue;
    // Distance between the fixed end and where the moving end lands after the plain shift, e.g.
    // mine at 100, other at 205, dx 99 gives |205 − 199| = 6.
    const double gap = std::abs(other->second.x - (mine->second.x + dx));
    // The first candidate may sit exactly 9 away; after that only a strictly closer one replaces
    // it, so among equal gaps the earliest wire wins.
    if (gap < bestDistance || (!found && gap <= bestDistance)) {
      // The exact difference, not a 9-grid value, so the moved terminal lands on the fixed end's
      // x: 105 in the example above.
      best = other->second.x - mine->second.x;
      bestDistance = gap;
      found = true;
    }
  }
  return best;
}

// Each pin's reference uses the bar's id and a key of its conductor, a dot and the pin number,
// matching the keys other code looks up.
void addBusPins(const BusBox& box, std::unordered_set<std::string>& refs) {
  for (const auto& pin : box.pins) {
    refs.insert(terminalRef(box.bus->id, box.bus->conductor + "." + std::to_string(pin.pin)));
  }
}

// Where an appliance would go: the socket device or the line box under the point.
struct ApplianceTarget {
  // The item the page highlights under the pointer, shown even when no appliance can go there.
  SelectionItem target;
  std::string fixtureId;  // empty when the line has no socket point
};

// Socket devices are tested first, so a socket drawn over a line box takes the drop; the target's
// fixture is the socket device's own id.
std::optional<ApplianceTarget> applianceTargetAt(const Document& document, const Layout& layout, double x, double y) {
  for (const auto& rail : layout.rails) {
    for (const auto& dev : rail.rail->devices) {
      if (dev.spec.kind == "socket" && gestureInside(gestureDeviceRect(rail, dev), x, y)) {
        return ApplianceTarget{{dev.id, "device"}, dev.id};
      }
    }
  }
  for (const auto& box : layout.lines) {
    if (!gestureInside({box.x, box.y, box.width, box.height}, x, y)) continue;
    // The first line box containing the point wins; its fixture is the first outlet fixture of
    // that line in document order.
    ApplianceTarget t{{box.line->id, "line"}, {}};
    for (const auto& f : document.fixtures) {
      if (f.lineId == box.line->id && f.kind == "outlet") {
        t.fixtureId = f.id;
        break;
      }
    }
    return t;
  }
  return std::nullopt;
}

}  // namespace

// ---- hit tests ----

Pick pickAt(const Document& document, const Layout& layout, double x, double y, WireStyle style) {
  // The order of these loops is the pick priority: appliance rows, devices, combs, bars, lines,
  // sources, wires, rail titles, panel heads; the first hit returns.
  for (const auto& box : layout.lines) {
    for (const auto& outlet : box.outlets) {
      for (const auto& row : outlet.appliances) {
        // Each appliance row is a strip inset 6 from both sides of its line box and 13 tall,
        // measured from the row's y offset.
        if (gestureInside({box.x + 6, box.y + row.y, box.width - 12, 13}, x, y)) {
          return {"appliance", {row.appliance->id, "appliance"}};
        }
      }
    }
  }
  for (const auto& rail : layout.rails) {
    for (const auto& dev : rail.rail->devices) {
      if (gestureInside(gestureDeviceRect(rail, dev), x, y)) return {"device", {dev.id, "device"}};
    }
  }
  for (const auto& bar : document.panel.busbars) {
    if (bar.kind != "comb") continue;
    if (const auto r = gestureCombRect(bar, layout.terminals); r && gestureInside(*r, x, y)) return {"comb", {bar.id, "busbar"}};
  }
  for (const auto& box : layout.buses) {
    if (gestureInside({box.x, box.y, box.width, box.height}, x, y)) return {"bus", {box.bus->id, "busbar"}};
  }
  for (const auto& box : layout.lines) {
    if (gestureInside({box.x, box.y, box.width, box.height}, x, y)) return {"line", {box.line->id, "line"}};
  }
  for (const auto& box : layout.sources) {
    if (gestureInside({box.x, box.y, box.width, box.height}, x, y)) return {"source", {box.source->id, "source"}};
  }
  // The wire's hit stroke is 9 wide.
  for (const auto& w : document.wires) {
    // 4.5 is half the 9-wide stroke, so a pointer anywhere on the drawn hit stroke takes the wire.
    if (traceDistance(wireTrace(w, layout.terminals, style), {x, y}) <= 4.5) return {"wire", {w.id, "wire"}};
  }
  // A rail is taken by its title above the device area, a panel by its frame's head.
  for (const auto& rail : layout.rails) {
    // The title strip is the 22 units directly above the rail's top edge.
    if (gestureInside({rail.x, rail.y - 22, rail.width, 22}, x, y)) return {"rail", {rail.rail->id, "rail"}};
  }
  for (const auto& frame : layout.frames) {
    if (gestureInside({frame.x, frame.y, frame.width, 32}, x, y)) return {"panel", {frame.id, "panel"}};
  }
  // An empty Pick when nothing lies under the point.
  return {};
}

std::optional<std::string> nearestTerminal(const TerminalPoints& points, double x, double y, double radiusUnits) {
  const TerminalPoint* best = nullptr;
  // The radius is inclusive: a terminal exactly on it can be found, but only if nothing nearer
  // exists.
  double bestDistance = radiusUnits;
  for (const auto& [ref, p] : points) {
    const double d = std::hypot(p.x - x, p.y - y);
    // Ties after the first keep the earlier terminal in the map's iteration order.
    if (d < bestDistance || (!best && d <= bestDistance)) {
      best = &p;
      bestDistance = d;
    }
  }
  if (!best) return std::nullopt;
  // Answers the point's own ref field rather than the map key.
  return best->ref;
}

// ---- marquee ----

std::vector<SelectionItem> marqueeSelect(const Document& document, const Layout& layout, const Rect& drawn) {
  Rect r = drawn;
  // A marquee dragged leftward or upward arrives with a negative size; e.g. x 100 and width −40
  // becomes x 60 and width 40.
  if (r.width < 0) {
    r.x += r.width;
    r.width = -r.width;
  }
  if (r.height < 0) {
    r.y += r.height;
    r.height = -r.height;
  }
  // Devices, bars, lines and sources are taken when they merely touch the marquee; combs,
  // appliances, rails and panels are never taken this way.
  std::vector<SelectionItem> out;
  for (const auto& rail : layout.rails) {
    for (const auto& dev : rail.rail->devices) {
      if (gestureMeets(gestureDeviceRect(rail, dev), r)) out.push_back({dev.id, "device"});
    }
  }
  for (const auto& b : layout.buses) {
    if (gestureMeets({b.x, b.y, b.width, b.height}, r)) out.push_back({b.bus->id, "busbar"});
  }
  for (const auto& l : layout.lines) {
    if (gestureMeets({l.x, l.y, l.width, l.height}, r)) out.push_back({l.line->id, "line"});
  }
  for (const auto& s : layout.sources) {
    if (gestureMeets({s.x, s.y, s.width, s.height}, r)) out.push_back({s.source->id, "source"});
  }
  // A wire is taken only whole: both of its ends inside.
  for (const auto& w : document.wires) {
    const auto a = layout.terminals.find(w.from);
    const auto b = layout.terminals.find(w.to);
    // A wire with an end that has no drawn point cannot be marqueed.
    if (a == layout.terminals.end() || b == layout.terminals.end()) continue;
    if (gestureInside(r, a->second.x, a->second.y) && gestureInside(r, b->second.x, b->second.y)) {
      out.push_back({w.id, "wire"});
    }
  }
  return out;
}

// ---- device drag ----

std::optional<double> deviceGrabOffset(const Document& document, const Layout& layout, std::string_view deviceId,
                                       double x) {
  const auto where = findDevice(document, deviceId);
  if (!where) return std::nullopt;
  const RailBox* rail = railBoxOf(layout, where->rail->id);
  if (!rail) return std::nullopt;
  // The offset in modules between the pointer and the device's left end, fractional, e.g. 1.5 when
  // pressed a module and a half inside; deviceDrag subtracts it so the device does not jump to the
  // pointer.
  return (x - rail->x) / kModule - where->device->position;
}

DeviceDrag deviceDrag(const Document& document, const Layout& layout, std::string_view deviceId, double grabOffset,
                      double x, double y) {
  DeviceDrag drag;
  const auto where = findDevice(document, deviceId);
  // The target rail is whichever rail nearestRail finds within 30 of the pointer, which may differ
  // from the device's own rail.
  const RailBox* rail = nearestRail(layout.rails, x, y, 30);
  // Without the device or a nearby rail the drag shows nothing and carries no command.
  if (!where || !rail) return drag;
  const Device& device = *where->device;
  const double width = moduleWidth(device.spec);
  drag.shown = true;
  drag.railId = rail->rail->id;
  // Rounded to a whole module, then clamped so the device stays on the rail; e.g. a 12-module rail
  // and a 2.5-module device allow starts 0 to floor(9.5) = 9.
  drag.position = std::clamp(roundHalfUp((x - rail->x) / kModule - grabOffset), 0.0, gestureLastStart(*rail->rail, width));
  // Passing the device's own id lets it overlap its current place without counting as a collision.
  drag.ok = fitsOnRail(*rail->rail, width, drag.position, device.id);
  drag.same = rail->rail->id == where->rail->id && drag.position == device.position;
  drag.ghost = {rail->x + drag.position * kModule, rail->y, width * kModule, kDeviceHeight};
  // Dropping back where it started is neither a move nor a refusal: no command and no refusal key.
  if (drag.same) return drag;
  if (drag.ok) {
    drag.command = {"MoveDevice", {{"deviceId", device.id}, {"railId", drag.railId}, {"position", drag.position}}};
  } else {
    // Only a blocked move on a different spot carries a refusal for the page to word.
    drag.refusalKey = "panel.noRoom";
  }
  return drag;
}

// ---- group move and bus drag ----

GroupMove groupMove(const Document& document, const Layout& layout, const std::vector<SelectionItem>& items, double dx,
                    double dy) {
  GroupMove move;
  std::vector<const Device*> devices;
  std::vector<const RailBox*> deviceRails;
  std::vector<const BusBox*> buses;
  std::vector<const LineBox*> lines;
  std::vector<const SourceBox*> sources;
  std::vector<const PanelFrame*> panels;
  // Items of other kinds and ids the document or layout lacks are dropped silently; a duplicated
  // item is collected twice.
  for (const auto& item : items) {
    if (item.kind == "device") {
      const auto where = findDevice(document, item.id);
      const RailBox* rail = where ? railBoxOf(layout, where->rail->id) : nullptr;
      if (rail) {
        devices.push_back(where->device);
        deviceRails.push_back(rail);
      }
    } else if (item.kind == "busbar") {
      for (const auto& b : layout.buses) {
        if (b.bus->id == item.id) buses.push_back(&b);
      }
    } else if (item.kind == "line") {
      for (const auto& l : layout.lines) {
        if (l.line->id == item.id) lines.push_back(&l);
      }
    } else if (item.kind == "source") {
      for (const auto& s : layout.sources) {
        if (s.source->id == item.id) sources.push_back(&s);
      }
    } else if (item.kind == "panel") {
      for (const auto& f : layout.frames) {
        if (f.id == item.id) panels.push_back(&f);
      }
    }
  }

  // Devices move in whole modules only, so a small pointer shift rounds to 0 and leaves them in
  // place.
  move.modules = devices.empty() ? 0 : roundHalfUp(dx / kModule);
  move.dx = gestureRound9(dx);
  move.dy = gestureRound9(dy);
  const bool anyBox = !buses.empty() || !lines.empty() || !sources.empty() || !panels.empty();
  // The wire-alignment snap only applies to a pure box move; with any device in the selection
  // boxes move by the plain 9-grid shift.
  if (devices.empty() && anyBox) {
    // Terminals that travel with the moved boxes: bar pins, line starts, source terminals, and a
    // moved panel's inputs and the devices on its rails.
    std::unordered_set<std::string> moving;
    for (const auto* b : buses) addBusPins(*b, moving);
    for (const auto* l : lines) {
      for (const auto& t : l->terminals) moving.insert(terminalRef(l->line->id, t.key));
    }
    for (const auto* s : sources) {
      for (const auto& t : s->terminals) moving.insert(terminalRef(s->source->id, t.key));
    }
    for (const auto* f : panels) {
      for (const auto& in : f->inputs) moving.insert(in.ref);
      // Devices on a moved panel's rails travel with it, so their terminals are treated as moving
      // too and their wires stay as they are.
      for (const auto& r : layout.rails) {
        if (r.panelId != f->id) continue;
        for (const auto& dev : r.rail->devices) {
          for (const auto& t : deviceTerminals(dev)) moving.insert(t.ref);
        }
      }
    }
    move.dx = alignedShift(document, layout, moving, move.dx);
  }

  Json args = Json::object();
  for (std::size_t i = 0; i < devices.size(); ++i) {
    // Each device stays on its own rail; its new position is not clamped or checked for room here.
    DeviceShift shift{devices[i]->id, deviceRails[i]->rail->id, devices[i]->position + move.modules};
    // Keyed by id, so a duplicated item yields one entry in the command but two in move.devices.
    args["devices"][shift.id] = {{"railId", shift.railId}, {"position", shift.position}};
    move.devices.push_back(std::move(shift));
  }
  auto addBox = [&](const std::string& id, const char* kind, const char* key, double x, double y) {
    // Boxes get the grid-rounded (or aligned) shift, added to their current place rather than
    // snapped absolutely.
    BoxShift shift{id, kind, x + move.dx, y + move.dy};
    args[key][id] = gesturePoint(shift.x, shift.y);
    move.boxes.push_back(std::move(shift));
  };
  for (const auto* b : buses) addBox(b->bus->id, "busbar", "buses", b->x, b->y);
  for (const auto* l : lines) addBox(l->line->id, "line", "lines", l->x, l->y);
  for (const auto* s : sources) addBox(s->source->id, "source", "sources", s->x, s->y);
  for (const auto* f : panels) addBox(f->id, "panel", "panels", f->x, f->y);

  // A selection that moved nothing (devices shifted 0 modules, boxes by 0, 0) carries no command.
  move.changed = (!devices.empty() && move.modules != 0) || (anyBox && (move.dx != 0 || move.dy != 0));
  if (move.changed) move.command = {"MoveGroup", {{"move", std::move(args)}}};
  return move;
}

BusDrag busDrag(const Document& document, const Layout& layout, std::string_view busId, double dx, double dy) {
  BusDrag drag;
  const BusBox* box = nullptr;
  for (const auto& b : layout.buses) {
    // With duplicate bar ids the last box wins.
    if (b.bus->id == busId) box = &b;
  }
  if (!box) return drag;
  std::unordered_set<std::string> moving;
  addBusPins(*box, moving);
  // The delta is rounded, not the position: a bar whose automatic place is off the 9-grid does not
  // jump when the pointer barely moved.
  drag.x = box->x + alignedShift(document, layout, moving, gestureRound9(dx));
  drag.y = box->y + gestureRound9(dy);
  drag.changed = drag.x != box->x || drag.y != box->y;
  if (drag.changed) drag.command = {"MoveBusbar", {{"busId", box->bus->id}, {"position", gesturePoint(drag.x, drag.y)}}};
  return drag;
}

// ---- rail grips ----

RailChange railResize(const Document& document, const Layout& layout, std::string_view railId, double x) {
  (void)document;
  RailChange change;
  const RailBox* box = railBoxOf(layout, railId);
  if (!box) return change;
  const Rail& rail = *box->rail;
  // Never shorter than its devices reach (a fractional end needs the whole module).
  double end = 0;
  for (const auto& dev : rail.devices) end = std::max(end, dev.position + moduleWidth(dev.spec));
  // At least 4 modules, and at least the furthest device end rounded up; e.g. a device ending at
  // 10.5 gives a minimum of 11.
  change.min = std::max(4.0, std::ceil(end));
  change.max = 72;
  // The upper bound is raised to the minimum when devices already reach past 72, which keeps
  // clamp's bounds in order; the pointer is read 10 units right of the rail's left edge.
  change.value = std::clamp(roundHalfUp((x - box->x - 10) / kModule), change.min, std::max(change.min, change.max));
  // Compared with the stored length, so dragging back to the current size is no change.
  change.changed = change.value != rail.modules;
  if (change.changed) {
    change.command = {"UpdateRail", {{"railId", rail.id}, {"patch", {{"modules", change.value}}}}};
  }
  return change;
}

RailChange railGap(const Document& document, std::string_view railId, double startGap, double dy) {
  RailChange change;
  const Rail* rail = findRail(document, railId);
  if (!rail) return change;
  change.min = 0;
  change.max = 600;
  // E.g. a start gap of 27 dragged by 20 gives 47, snapped to 45, then kept within 0 to 600.
  change.value = std::clamp(gestureRound9(startGap + dy), change.min, change.max);
  // A rail with no stored gap counts as 0, so a drag ending at 0 changes nothing.
  change.changed = change.value != rail->schemeGap.value_or(0);
  if (change.changed) {
    change.command = {"UpdateRail", {{"railId", rail->id}, {"patch", {{"schemeGap", change.value}}}}};
  }
  return change;
}

// ---- palette drops ----

Drop dropDevice(const Document& document, const Layout& layout, const CatalogEntry& item, const Json& itemArg, double x,
                double y) {
  (void)document;
  Drop drop;
  const auto spec = editing::railDeviceSpec(item);
  // Items that are not rail devices give an empty drop: nothing shown, no command.
  if (!spec) return drop;
  const double width = moduleWidth(*spec);
  const auto hit = railHit(layout.rails, x, y, width);
  if (!hit) return drop;
  const Rail& rail = *hit->rail->rail;
  drop.shown = true;
  drop.railId = rail.id;
  // railHit's position is kept within the last whole-module start, as for device drags.
  drop.position = std::clamp(hit->position, 0.0, gestureLastStart(rail, width));
  // No device is excluded here, since the new device overlaps nothing of its own.
  drop.ok = fitsOnRail(rail, width, drop.position);
  drop.ghosts.push_back({hit->rail->x + drop.position * kModule, hit->rail->y, width * kModule, kDeviceHeight});
  // The item's reference fields are merged in, and would replace railId or position if they
  // carried those names.
  if (drop.ok) drop.command = {"PlaceDevice", withItem(itemArg, {{"railId", rail.id}, {"position", drop.position}})};
  return drop;
}

std::vector<double> blockWidths(const std::vector<std::optional<CatalogEntry>>& items) {
  std::vector<double> widths;
  for (const auto& item : items) {
    const auto spec = item ? editing::railDeviceSpec(*item) : std::nullopt;
    // Missing entries and non-rail items count as width 0, which marks the block incomplete in
    // dropBlock.
    widths.push_back(spec ? moduleWidth(*spec) : 0);
  }
  return widths;
}

Drop dropBlock(const Document& document, const Layout& layout, const Json& blockArg, const std::vector<double>& widths,
               double x, double y) {
  (void)document;
  Drop drop;
  double total = 0;
  // An empty block or one with any zero-width part is never placeable, though its ghosts still
  // show.
  bool complete = !widths.empty();
  for (double w : widths) {
    total += w;
    complete = complete && w > 0;
  }
  const auto hit = railHit(layout.rails, x, y, total);
  if (!hit) return drop;
  const Rail& rail = *hit->rail->rail;
  drop.shown = true;
  drop.railId = rail.id;
  drop.position = std::clamp(hit->position, 0.0, gestureLastStart(rail, total));
  drop.ok = complete && fitsOnRail(rail, total, drop.position);
  // The ghosts are laid side by side from the drop position, e.g. widths 1, 2, 1 at position 3
  // start at 3, 4 and 6 over a total of 4.
  double at = drop.position;
  for (double w : widths) {
    drop.ghosts.push_back({hit->rail->x + at * kModule, hit->rail->y, w * kModule, kDeviceHeight});
    at += w;
  }
  if (drop.ok) drop.command = {"PlaceBlock", withItem(blockArg, {{"railId", rail.id}, {"position", drop.position}})};
  return drop;
}

Drop dropAppliance(const Document& document, const Layout& layout, const Json& itemArg, double x, double y) {
  Drop drop;
  const auto target = applianceTargetAt(document, layout, x, y);
  if (!target) return drop;
  drop.shown = true;
  drop.target = target->target;
  // A line without an outlet fixture is still highlighted but refuses the appliance.
  drop.ok = !target->fixtureId.empty();
  if (drop.ok) drop.command = {"PlugAppliance", withItem(itemArg, {{"fixtureId", target->fixtureId}})};
  return drop;
}

Drop dragAppliance(const Document& document, const Layout& layout, std::string_view applianceId, double x, double y) {
  Drop drop;
  const auto appliance = std::find_if(document.appliances.begin(), document.appliances.end(),
                                      [&](const Appliance& a) { return a.id == applianceId; });
  const auto target = applianceTargetAt(document, layout, x, y);
  if (appliance == document.appliances.end() || !target) return drop;
  drop.shown = true;
  drop.target = target->target;
  // Dropping onto the fixture the appliance already uses is not a move.
  drop.ok = !target->fixtureId.empty() && target->fixtureId != appliance->fixtureId;
  if (drop.ok) {
    drop.command = {"MoveAppliance", {{"applianceId", appliance->id}, {"fixtureId", target->fixtureId}}};
  }
  return drop;
}

Drop dropComb(const Document& document, const Layout& layout, const CatalogEntry& item, const Json& itemArg, double x,
              double y) {
  Drop drop;
  const auto shape = editing::combShape(item);
  if (!shape) return drop;
  // The comb's pin count is used as its width in modules when finding the rail.
  const auto hit = railHit(layout.rails, x, y, shape->pins);
  if (!hit) return drop;
  const RailBox& box = *hit->rail;
  const Rail& rail = *box.rail;
  drop.shown = true;
  drop.railId = rail.id;
  // Unlike devices, the last start is not floored, so a comb may stop at a fractional position on
  // a rail with a fractional length.
  drop.position = std::clamp(hit->position, 0.0, std::max(0.0, rail.modules - shape->pins));
  // The side comes from how far below the rail's top the pointer is: more than 45 means bottom.
  drop.side = y - box.y > 45 ? "bottom" : "top";
  // Laid over outputs only, the comb is drawn under the devices.
  const auto teeth = editing::selectCombTeeth(document, rail, *shape, drop.position);
  bool anyTooth = false, allOutputs = true;
  for (const auto& group : teeth) {
    for (const auto& ref : group.terminals) {
      const std::string key = parseTerminalRef(ref).key;
      anyTooth = true;
      // A tooth counts as an output when its terminal key ends in ".out".
      allOutputs = allOutputs && key.size() >= 4 && key.compare(key.size() - 4, 4, ".out") == 0;
    }
  }
  // A comb with no teeth at all is not treated as outputs only.
  const bool outputsOnly = anyTooth && allOutputs;
  // The ghost is a 6-tall strip, drawn 98 below the rail top over outputs, otherwise 4 above it.
  drop.ghosts.push_back({box.x + drop.position * kModule, outputsOnly ? box.y + 98 : box.y - 4, shape->pins * kModule, 6});
  // The real PlaceComb command is built and validated against the document, so ok follows exactly
  // what the command would accept on release.
  const editing::PlaceComb trial(editing::CommandTexts(), item, rail.id, drop.position, std::nullopt, drop.side);
  drop.ok = trial.validate(document).ok;
  if (drop.ok) {
    drop.command = {"PlaceComb",
                    withItem(itemArg, {{"railId", rail.id}, {"position", drop.position}, {"side", drop.side}})};
  }
  return drop;
}

Drop dropBox(std::string_view kind, const Json& itemArg, const SceneSize& size, double x, double y) {
  Drop drop;
  drop.shown = true;
  drop.ok = true;
  // The ghost is centred on the pointer, e.g. a 144 by 56 box at (200, 100) starts at (128, 72),
  // and that corner is the command's position.
  const Rect ghost{x - size.width / 2, y - size.height / 2, size.width, size.height};
  drop.ghosts.push_back(ghost);
  // Any kind other than "source" adds a busbar.
  const char* name = kind == "source" ? "AddSource" : "AddBusbar";
  drop.command = {name, withItem(itemArg, {{"at", gesturePoint(ghost.x, ghost.y)}})};
  return drop;
}

SceneSize paletteItemSize(const Document& document, const CatalogEntry& item, const editing::CommandTexts& texts) {
  if (item.kind == "busbar") {
    const Json* pins = specField(item, "pins");
    // Missing, non-numeric or below-1 pin counts fall back to 6; others are floored and capped at
    // 64, e.g. 12 pins give 20 + 156 + 4 = 180 wide and 18 tall.
    const double n = pins && pins->is_number() && pins->get<double>() >= 1 ? std::floor(pins->get<double>()) : 6;
    return {20 + std::min(n, 64.0) * 13 + 4, 18};
  }
  // Other items are sized by adding a trial source at the origin to a copy of the document and
  // measuring the box its layout gives the new id.
  const editing::AddSource trial(texts, item, Point{0, 0, Json()});
  if (trial.validate(document).ok) {
    const Document next = trial.apply(document);
    const auto id = trial.idFor(document);
    for (const auto& box : sourceBoxes(next)) {
      if (id && box.source->id == *id) return {box.width, box.height};
    }
  }
  // Used when the trial source is refused or its box is not found.
  return {144, 56};
}

// ---- wiring ----

std::vector<std::string> wiringTargets(const Document& document, std::string_view fromRef) {
  const TerminalRegistry registry = terminalRegistry(document);
  std::vector<std::string> out;
  // An unknown start terminal has no targets.
  if (!registry.find(fromRef)) return out;
  for (const auto& t : registry.all()) {
    // Every other terminal in the registry gets a full connection check, so the cost grows with
    // the terminal count.
    if (t.ref != fromRef && checkConnect(document, registry, fromRef, t.ref).ok) out.push_back(t.ref);
  }
  return out;
}

std::optional<std::string> barPinSide(const TerminalPoints& points, std::string_view ref, double y) {
  const auto it = points.find(ref);
  // Only two-sided bar pins get a side; other ends leave it to the command.
  if (it == points.end() || !it->second.twoSided) return std::nullopt;
  // A pointer above the pin picks top; level with it or below picks bottom.
  return std::string(y < it->second.y ? "top" : "bottom");
}

CommandCall connectWire(const TerminalPoints& points, std::string_view from, std::string_view to, double pointerY) {
  CommandCall call{"ConnectWire", {{"from", from}, {"to", to}}};
  // Only the `to` end gets a side option; the starting end gets none here.
  if (const auto side = barPinSide(points, to, pointerY)) call.args["options"] = {{"sides", {{"to", *side}}}};
  return call;
}

}  // namespace tarvel::canvas
