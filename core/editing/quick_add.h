// Adding a palette item by a double click or a tap: which command the item asks for and with which
// arguments, chosen from the document and the selection, or why nothing can be added. And, after
// the command ran, which devices it placed, for the note that flashes them and offers Undo.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "editing/command.h"
#include "editing/command_table.h"
#include "json/json.h"

namespace tarvel::editing {

struct QuickAdd {
  std::string command;  // a command of the command table; empty when refused
  Json args = Json::object();
  CommandResult refusal;  // ok unless refused: catalog.errors.* or a missing catalog item
};

// The command a double click on `slug` runs. `selection` is the page's selection, [{id, kind}] in
// order (the last one primary); anything else reads as nothing selected.
//   appliance:   PlugAppliance into the first outlet of the selected line, else of the selected
//                appliance's line, else of the first line (catalog.errors.noCircuit without one);
//   terminal bar / source: AddBusbar / AddSource where they place themselves;
//   comb:        PlaceComb at the first place it joins two terminals, starting at the selected
//                device (catalog.errors.noCombPlace);
//   rail device: PlaceDevice on the first rail with a free run (catalog.errors.noRoom);
//   block:       PlaceBlock on the first rail with a free run of its width (catalog.errors.noBlockRoom).
QuickAdd quickAdd(const Document& document, std::string_view slug, const Json& selection, const CommandContext& context);

// The devices a placing added: those new on the first rail (in document order) that received any,
// with the rail's id and what it is called (its name, else its id). None when no rail got a device.
struct PlacedDevices {
  std::vector<std::string> ids;
  std::string railId;
  std::string railLabel;
};
std::optional<PlacedDevices> placedDevices(const Document& before, const Document& after);

}  // namespace tarvel::editing
