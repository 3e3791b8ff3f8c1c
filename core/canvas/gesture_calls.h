// The canvas's gesture rules by name with JSON arguments, as the page calls them while a pointer
// moves: one entry point for the WebAssembly facade, answered for one document and its layout.
//
//   pick           {x, y}                        → {target, item: {id, kind}}
//   nearestTerminal {x, y, radius}               → ref | null
//   marquee        {x, y, width, height}         → [{id, kind}]
//   grabOffset     {deviceId, x}                 → modules | null
//   deviceDrag     {deviceId, grab, x, y}        → {shown, ok, same, ghost: {x, y, width, height},
//                                                   command: {name, args} | null, refusalKey?}
//   groupMove      {items: [{id, kind}], dx, dy} → {changed, command}
//   busDrag        {busId, dx, dy}               → {changed, command}
//   railResize     {railId, x}                   → {changed, value, command}
//   railGapOf      {railId}                      → the rail's scheme gap
//   railGap        {railId, startGap, dy}        → {changed, value, command}
//   wiringTargets  {from}                        → [ref]
//   connect        {from, to, y}                 → {name, args}
//   wirePreview    {from, x, y}                  → {d, conductor, stroke}: the route to a floating end
//   wireEnds       {wireId}                      → {from: {x, y, ref}, to: {x, y, ref}} | null
//   bendHandles    {wireId}                      → [{x, y}]
//   bendDrag       {wireId, handle, x, y, px, py} → {points, d, command}: handle −1 presses the path
//                                                   at (x, y); (px, py) is where the pointer is now
//   removeBend     {wireId, handle}              → {command}
//   fit            {scene: {width, height}, area: {width, height, leftInset, rightInset}} → {x, y, zoom}
//   focusField     {kind, id, marking?, cable?}  → the inspector field a double-click focuses
//                                                   ("spec.ratedA", "cable.crossSectionMm2", "name") | null
//
// Catalog items dragged from the palette (dropCall): `item` is a catalog slug or "block:" and a
// block id.
//   dropStart      {item}                        → {kind, size: {width, height}} | {error}: once per drag
//   drop           {item, x, y, size?}           → {shown, ok, railId, position, side, ghosts: [rect],
//                                                   target: {id, kind}, command}
//
// Unknown names and unreadable arguments answer {error}.
#pragma once

#include <string_view>

#include "canvas/layout.h"
#include "editing/command_table.h"
#include "canvas/wire_route.h"
#include "document/document.h"
#include "json/json.h"

namespace tarvel::canvas {

Json gestureCall(const Document& document, const Layout& layout, WireStyle style, std::string_view name,
                 const Json& args);

// The fitted view for a scene size in an area (needs no document).
Json fitCall(const Json& args);

// The palette's drop rules; `context` finds catalog items and words the built-in blocks.
Json dropCall(const Document& document, const Layout& layout, const editing::CommandContext& context,
              std::string_view name, const Json& args);

}  // namespace tarvel::canvas
