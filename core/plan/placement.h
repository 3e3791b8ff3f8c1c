// Where the plan editor puts things: the place of a new or dragged point for a click, the circuit a
// new point joins (or the one to create), the circuit picker's default, the new-room, room-move,
// corner and opening drags, and the storey deletion's confirmation. Pure functions of the document;
// the page only follows the pointer and runs the commands these answers name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "document/document.h"
#include "document/document_queries.h"
#include "i18n/messages.h"
#include "json/json.h"
#include "plan/geometry.h"

namespace tarvel::plan {

// Screen pixels and centimetres of the editor's rules.
struct PlacementScale {
  double zoom = 1;  // screen pixels per centimetre
  double px(double pixels) const { return pixels / zoom; }
};

// The default names (storeys) worded in the messages' language; English without catalogues.
DefaultNames planDefaultNames(const i18n::Messages* messages);

// A position rounded to the 10 cm grid.
Point snapToGrid(Point p);

// The rooms of a storey in document order, with a usable polygon.
std::vector<const Room*> roomsOnFloor(const Document& document, std::string_view floorId);

// The room for a position: the remembered one when it is on the storey and the position lies inside
// it or within 3 cm of its wall, else the room nearest within 60 cm.
const Room* roomForPosition(const Document& document, Point p, std::string_view floorId,
                            const std::optional<std::string>& rememberedRoom);

struct PointPlace {
  Point at;
  std::optional<std::string> roomId;
};

// Where a point of that kind goes for a pointer at p (raw plan centimetres): a light inside a room
// at the snapped position; a socket or light switch 2 cm inside the nearest wall of its room, pushed
// off doors and windows. None when the kind's rule finds no place.
std::optional<PointPlace> placeForPoint(const Document& document, std::string_view kind, Point p,
                                        std::string_view floorId, PlacementScale scale,
                                        const std::optional<std::string>& rememberedRoom = std::nullopt);

// The message key of the notice for a kind that found no place.
std::string_view placementNoticeKey(std::string_view kind);

// Whether a circuit's name reads as lighting ("light", "світл", "освіт", in any case).
bool lightingName(std::string_view name);

struct LineChoiceInput {
  std::string kind;
  std::optional<std::string> roomId;
  std::optional<std::string> pickedLine;      // chosen in the picker since the tool was taken
  std::optional<std::string> rememberedLine;  // the kind's last line (session memory, point defaults)
  std::optional<std::string> pickerLine;      // what the picker shows
};

struct NewLine {
  std::string name;
  double crossSectionMm2 = 2.5;
};

// The circuit a new point joins, or the circuit to create for it. Circuits that feed a sub-panel
// never take points.
struct LineChoice {
  std::optional<std::string> lineId;
  std::optional<NewLine> create;
};
LineChoice lineForNewPoint(const Document& document, const LineChoiceInput& input, const i18n::Messages* messages);

// A new circuit for a kind of point: "Lighting {n}" or "Sockets {n}" with 3 cores and 15 m.
NewLine newLineFor(const Document& document, std::string_view kind, const i18n::Messages* messages);

// The circuit picker's line when a point tool is chosen; none offers the new-circuit option.
std::optional<std::string> pickerDefault(const Document& document, std::string_view kind,
                                         const std::optional<std::string>& sessionLine);

// One of the plan editor's rules by name with JSON arguments (shapes in tarvel-core.d.ts,
// PlanGesture…); unknown names answer null.
Json planGesture(const Document& document, std::string_view name, const Json& args, const i18n::Messages* messages);

}  // namespace tarvel::plan
