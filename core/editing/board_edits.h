// Edits of a document in progress that several commands share. They change a working copy in place
// (each command copies the document it is given first): taking a device off the board with
// everything hanging on it, keeping rails sorted, writing out the implicit board list.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

namespace tarvel::editing {

// Moves the wire ends on one owner's terminals: an end whose key the map names moves to the new key,
// or, when the map says none, its wire is deleted. Used when a source or a cable changes its
// conductors (single to three phases, another core count).
using KeyMap = std::vector<std::pair<std::string, std::optional<std::string>>>;
void rewireOwner(Document& document, std::string_view ownerId, const KeyMap& map);

// Deletes fixtures with everything that hangs on them: the appliances plugged into them, their
// place in every switch's `controls` and every wire with an end on them.
void removeFixturesInPlace(Document& document, const std::vector<std::string>& fixtureIds);

// meta.phaseSystem: three exactly when a grid source has three phases.
void updatePhaseSystem(Document& document);

}  // namespace tarvel::editing
