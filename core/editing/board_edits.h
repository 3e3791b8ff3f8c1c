// Edits of a document in progress that several commands share. They change a working copy in place
// (each command copies the document it is given first): taking a device off the board with
// everything hanging on it, keeping rails sorted, writing out the implicit board list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace tarvel::editing {

// Sorts a rail's devices by position; equal positions keep their order.
void sortRailDevices(Rail& rail);

// Takes the device off its rail and then, in this order: deletes every wire with an end on one of
// its terminals, every appliance plugged into it, its terminals from every comb, and finally every
// comb that no longer joins enough terminals (2 for a comb of its own; 1 of its own and 2 across
// its group for a comb of a three-phase group). Terminal bars always stay. Nothing happens when the
// device does not exist. The only way devices leave a document.
void removeDeviceInPlace(Document& document, std::string_view deviceId);

// Removes every device of the rail as above, then the rail itself.
void removeRailInPlace(Document& document, std::string_view railId);

Rail* findRailIn(Document& document, std::string_view railId);
std::size_t railIndex(const Document& document, std::string_view railId);  // npos when absent

// The `panels` list, written out from the one implicit main board when the document has none.
std::vector<Panel>& writeOutPanels(Document& document, const std::string& mainName);

}  // namespace tarvel::editing
