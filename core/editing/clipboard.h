// Copy, paste and duplicate of devices, appliances and plan points, and removing a whole selection
// in one step. The clipboard is one entry the editor holds for the session (never the system
// clipboard): a JSON value made here and handed back to Paste.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "editing/command.h"
#include "editing/command_table.h"
#include "editing/command_texts.h"
#include "json/json.h"

namespace tarvel::editing {

// One selected element: device, wire, line, appliance, source, busbar, rail, room, fixture, panel
// or opening.
struct SelectionItem {
  std::string id;
  std::string kind;
  bool operator==(const SelectionItem&) const = default;
};

bool isSelectionKind(std::string_view kind);

// Only devices, appliances and plan points can be copied.
bool isCopyableKind(std::string_view kind);

// The clipboard entry for an element: {"kind": "device", "device", "railId"}, {"kind":
// "appliance", "appliance"} or {"kind": "fixture", "fixture", "appliances": [...]}, each record a
// deep copy. None when the kind is not copyable or the element does not exist.
std::optional<Json> clipboardEntry(const Document& document, const SelectionItem& item);

// Where on the floor plan a paste lands: the position (cm) and the storey shown.
struct PlanPlace {
  Point position;
  std::optional<std::string> floorId;
};

// The placing command for a clipboard entry, with new ids, next to `target` when one is given (a
// rail or device for a device, a socket or point for an appliance). A device goes on the target's
// rail, else the rail it was copied from, else any rail with room; it keeps its catalog reference
// and settings but none of its marks or its state. A tampered entry is a bad argument; an entry
// whose product is gone, or with no room left, is refused with the clipboard's message. A plan
// point needs a place on the plan (the floor view gives it): a point of the copied kind on the
// copied one's circuit, with its height, phases, rating and switch position, and the appliances
// that were plugged into it, as one step "Paste point".
BuiltCommand pasteCommand(const Json& entry, const std::optional<SelectionItem>& target,
                          const std::optional<PlanPlace>& planAt, const Document& current,
                          const CommandContext& context);

// The command that removes one element of the kind, or none for a kind without one.
CommandPtr removalCommand(const CommandTexts& texts, const SelectionItem& item);

// Removes the items as one step: wires first, then appliances, fixtures, openings, devices,
// rails, busbars, lines, rooms, panels and sources; each removal checked on the document the
// earlier ones leave, so items already gone with an earlier one drop out. One command kept: that
// command; more: a composite "Delete {n} items"; none: null.
CommandPtr removeSelection(const CommandTexts& texts, const Document& document, const std::vector<SelectionItem>& items);

}  // namespace tarvel::editing
