// The floor view's model: for one storey, everything the plan page draws and lists, worked out from
// the document (rooms with their areas and label corners, door and window spans, points in their
// circuits' colours, boards, switch links, the highlighted circuit's route and riser, the selected
// room's wall labels, the legend, the points not yet on the plan, the box to fit), and the input of
// the 3D plan. The page only renders it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "document/document.h"
#include "i18n/messages.h"
#include "json/json.h"

namespace tarvel::plan {

// The eight circuit colours; a circuit takes the one at its index in the line list modulo 8, and a
// point whose circuit is missing the last one.
std::string_view lineColour(const Document& document, std::string_view lineId);

struct FloorViewOptions {
  std::optional<std::string> floorId;  // a storey that no longer exists falls back to the first
  double zoom = 0.6;                   // screen pixels per centimetre: marks keep their pixel size
  std::optional<std::string> highlightedLine;
  std::optional<std::string> selectedRoom;
  bool edit = true;
};

// Reads {floorId?, zoom?, highlightedLine?, selectedRoom?, mode?: "edit"|"live"}; anything else is
// left at its default.
FloorViewOptions floorViewOptions(const Json& options);

// The model as JSON (shape in web/src/core/tarvel-core.d.ts, FloorViewJson). Texts come from
// `messages` in its current language; without catalogues they are their keys.
Json floorView(const Document& document, const FloorViewOptions& options, const i18n::Messages* messages);

}  // namespace tarvel::plan
