// The label of an undo step as the user reads it: element ids replaced by names from the document
// the command was run on (QF3 for device qf3, «Kitchen» for a rail named Kitchen, nothing for a
// wire), then the sentence tidied.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "editing/command_texts.h"

namespace tarvel::editing {

// What a label needs of its document: the ids that occur in it, each with what names it. Kept
// with an undo step instead of the document itself; the words (the grid's, a source type's, the
// main board's) are looked up when the label is shown, in the language of that moment.
struct LabelName {
  enum class Kind { Rail, Device, Bar, Comb, Named, Panel, Grid, Source, Unnamed };
  std::string id;
  Kind kind = Kind::Unnamed;
  std::string text;  // rail, room, line, board, scenario or variant name; bar conductor; source type
  std::size_t index = 0;  // rails: 1-based position, shown when the rail has no name
  bool hasName = true;    // false for a rail without a name and the implicit main board
};
using LabelNames = std::vector<LabelName>;

// The names of the ids of `named` that occur in `label`. Where kinds share an id, the first in the
// order rails, devices, busbars, rooms, lines, boards, scenarios, variants, sources, wires,
// appliances, fixtures keeps it.
LabelNames labelNames(std::string_view label, const Document& named);

std::string displayLabel(std::string_view label, const LabelNames& names, const CommandTexts& texts);
std::string displayLabel(std::string_view label, const Document& named, const CommandTexts& texts);

}  // namespace tarvel::editing
