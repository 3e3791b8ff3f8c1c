// The canvas's gesture rules as pure functions over a document and its layout: what lies under a
// point, what a marquee takes, where a dragged device, bar, group or rail grip lands and which
// command a release runs, what a catalog item dropped from the palette would place, and which
// terminals a new wire may end at. The page calls them while a pointer moves, so none of them copies
// the document except the trials named as such (call those once per gesture).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/layout.h"
#include "canvas/wire_route.h"
#include "catalog/catalog_entry.h"
#include "document/document.h"
#include "json/json.h"

namespace tarvel::editing {
class CommandTexts;
struct Block;
}

namespace tarvel::canvas {

// A command to run on release: its name in the command table and its arguments. An empty name means
// the release runs nothing.
struct CommandCall {
  std::string name;
  Json args = Json::object();

  bool empty() const { return name.empty(); }
};

// One selection entry: kind device, wire, line, appliance, source, busbar (terminal bars and combs),
// rail or panel.
struct SelectionItem {
  std::string id;
  std::string kind;
  bool operator==(const SelectionItem&) const = default;
};

// ---- hit tests ----

// The item under a drawing point, looked up in the canvas's order: appliance, device, comb,
// terminal bar, line, source, wire, rail, panel. `target` names which of these was hit (comb and bus
// both select as kind busbar); empty when nothing is there.
struct Pick {
  std::string target;
  SelectionItem item;
};
Pick pickAt(const Document& document, const Layout& layout, double x, double y,
            WireStyle style = WireStyle::Orthogonal);

// The terminal nearest to (x, y) within `radiusUnits` (touch and pen: 22 screen pixels / zoom).
std::optional<std::string> nearestTerminal(const TerminalPoints& points, double x, double y, double radiusUnits);

// ---- marquee ----

// Devices, terminal bars, lines and sources whose boxes meet the rectangle and wires whose two end
// points lie inside it, in that order. Rails, panels and combs are never taken. The rectangle may
// have been drawn in any direction (negative width or height).
std::vector<SelectionItem> marqueeSelect(const Document& document, const Layout& layout, const Rect& rect);

// ---- device drag ----

// The grab offset kept during a drag, in modules: (pointer x − rail x) / 18 − position.
std::optional<double> deviceGrabOffset(const Document& document, const Layout& layout, std::string_view deviceId,
                                       double x);

struct DeviceDrag {
  bool shown = false;  // a rail is near: the ghost is drawn (and release means something)
  std::string railId;
  double position = 0;
  bool ok = false;     // fits there, the device itself ignored
  bool same = false;   // its own rail and position: release only selects it
  Rect ghost;          // where the ghost is drawn
  CommandCall command;       // MoveDevice when shown, ok and not same
  std::string refusalKey;    // panel.noRoom when shown and not ok
};
DeviceDrag deviceDrag(const Document& document, const Layout& layout, std::string_view deviceId, double grabOffset,
                      double x, double y);

// ---- group move and bus drag ----

struct DeviceShift {
  std::string id;
  std::string railId;
  double position = 0;  // the new position
};
struct BoxShift {
  std::string id;
  std::string kind;  // busbar, line, source, panel
  double x = 0;      // the new origin
  double y = 0;
};
struct GroupMove {
  double modules = 0;  // devices' shift along their rails
  double dx = 0;       // boxes' shift, after rounding and the wire-alignment snap
  double dy = 0;
  std::vector<DeviceShift> devices;
  std::vector<BoxShift> boxes;
  bool changed = false;  // some shift is not zero: release runs the command
  CommandCall command;   // MoveGroup (also the preview: apply it to a copy)
};
// `items` may hold any selection kinds; devices, terminal bars (not combs), lines, sources and panels
// move, the rest stay.
GroupMove groupMove(const Document& document, const Layout& layout, const std::vector<SelectionItem>& items, double dx,
                    double dy);

// The bar's origin plus the pointer delta in 9-unit steps, with the wire-alignment snap.
struct BusDrag {
  double x = 0;  // the bar's new position
  double y = 0;
  bool changed = false;
  CommandCall command;  // MoveBusbar with the position, unless unchanged
};
BusDrag busDrag(const Document& document, const Layout& layout, std::string_view busId, double dx, double dy);

// ---- rail grips ----

struct RailChange {
  double value = 0;     // modules or gap
  double min = 0;
  double max = 0;
  bool changed = false;
  CommandCall command;  // UpdateRail, only on a change
};
// The length under the pointer, within [max(4, end of the last device), 72].
RailChange railResize(const Document& document, const Layout& layout, std::string_view railId, double x);
// The gap from the value at the press plus the vertical pointer delta, in 9-unit steps within [0, 600].
RailChange railGap(const Document& document, std::string_view railId, double startGap, double dy);

// ---- palette drops ----

// `itemArg` is how the command is to find the item: {"slug": …} or {"item": {…}}; its fields are
// copied into the command's arguments.
struct Drop {
  bool shown = false;  // the ghost is drawn
  bool ok = false;
  std::string railId;
  double position = 0;
  std::string side;          // combs: top | bottom
  std::vector<Rect> ghosts;  // devices of a block side by side; one rect otherwise
  SelectionItem target;      // appliances: the line or socket device marked as drop target
  CommandCall command;       // empty when the drop would do nothing
};

// A device: centred on the pointer, clamped onto the nearest rail, checked with the fits test.
Drop dropDevice(const Document& document, const Layout& layout, const CatalogEntry& item, const Json& itemArg, double x,
                double y);
// A block: its parts side by side from the hit position, clamped so the whole run fits.
// `widths` are the parts' widths in modules (0 for a part the catalog lacks: then never ok).
// `blockArg` is {"blockId": …} or {"block": {…}}.
Drop dropBlock(const Document& document, const Layout& layout, const Json& blockArg, const std::vector<double>& widths,
               double x, double y);
// The parts' widths of a block whose items were looked up (the trial runs no command).
std::vector<double> blockWidths(const std::vector<std::optional<CatalogEntry>>& items);
// An appliance: into the socket device or the line box under the pointer (the line's first outlet).
Drop dropAppliance(const Document& document, const Layout& layout, const Json& itemArg, double x, double y);
// An appliance row dragged onto another line or socket device: MoveAppliance.
Drop dragAppliance(const Document& document, const Layout& layout, std::string_view applianceId, double x, double y);
// A comb: on the nearest rail, top or bottom by the pointer's height, ok when it joins two terminals.
Drop dropComb(const Document& document, const Layout& layout, const CatalogEntry& item, const Json& itemArg, double x,
              double y);
// A terminal bar or source: anywhere, centred on the pointer. `size` from paletteItemSize.
Drop dropBox(std::string_view kind, const Json& itemArg, const SceneSize& size, double x, double y);

// The size of a palette item on the drawing: a bar from its pins (default 6), a source by a trial
// of AddSource on a copy of the document (144 × 56 when that fails). Call once per drag.
SceneSize paletteItemSize(const Document& document, const CatalogEntry& item, const editing::CommandTexts& texts);

// ---- wiring ----

// Every terminal that ConnectWire would accept from `fromRef`, in terminal-list order.
std::vector<std::string> wiringTargets(const Document& document, std::string_view fromRef);
// The side a wire takes at a terminal bar pin when released at pointer height y: top when above the
// pin's centre, else bottom. None for other terminals.
std::optional<std::string> barPinSide(const TerminalPoints& points, std::string_view ref, double y);
// ConnectWire's arguments, with sides.to when the end is a bar pin.
CommandCall connectWire(const TerminalPoints& points, std::string_view from, std::string_view to, double pointerY);

}  // namespace tarvel::canvas
