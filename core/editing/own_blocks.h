// The user's own blocks: reading the records the service keeps (they become blocks placed like the
// ready ones, with ids "my." + the record id) and saving a selection of rail devices as such a
// record, with the wires between them and the combs over them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "document/document.h"
#include "editing/block_commands.h"
#include "editing/command.h"
#include "editing/command_texts.h"
#include "json/json.h"

namespace tarvel::editing {

// Own blocks are named "my." + the id of their service record.
inline constexpr std::string_view kOwnBlockPrefix = "my.";
// The most devices a saved block holds.
inline constexpr std::size_t kOwnBlockMaxDevices = 36;

// A service record {id, name, spec: {parts: [{ref, spec, feed?, phaseOrder?}], wires: [{from, to,
// crossSectionMm2?, color?}], combs: [{conductor, terminals, group?}]}} as a block. A part without
// a slug or a spec (or with a feed or phase order that is not one) makes the whole record unusable;
// a wire or comb that names a terminal outside the parts is left out.
std::optional<Block> ownBlockFromRecord(const Json& record);
// Every usable record of a list, in its order; anything that is not a list gives none.
std::vector<Block> ownBlocksFromRecords(const Json& records);

// A selection saved as a block: the record's `spec` ({parts, wires, combs}), or the refusal.
struct SavedBlock {
  CommandResult result = CommandResult::success();
  Json spec;
  std::size_t devices = 0;
  std::size_t wires = 0;
  std::size_t combs = 0;
  double modules = 0;  // the parts' widths side by side
};

// The devices are the selected devices plus every device of a selected rail, in rail order and by
// position on each rail. `selection` is [{id, kind}] as the page keeps it. Nothing to save gives
// catalog.ownBlocks.nothing; more than kOwnBlockMaxDevices devices catalog.ownBlocks.tooMany.
SavedBlock blockFromSelection(const Document& document, const Json& selection, const CommandTexts& texts);

// "3 devices · 4 modules · 2 wires · 1 comb": the counts that are not zero, with their plurals.
std::string ownBlockSummary(const i18n::Messages& messages, std::size_t devices, double modules, std::size_t wires,
                            std::size_t combs);

}  // namespace tarvel::editing
