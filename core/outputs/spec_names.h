// The parts list as the interface shows it: each line's name, quantity text and remark in the
// interface language, and the lines grouped by section and sorted for reading.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "i18n/messages.h"
#include "outputs/spec_items.h"

namespace tarvel::outputs {

// A number in an article's name: at most one decimal, in the interface language.
std::string specNumber(const i18n::Messages& messages, double value);

std::string specLineName(const SpecLine& line, const i18n::Messages& messages);
// "12.5 m", "2 pcs".
std::string specQuantityText(const SpecLine& line, const i18n::Messages& messages);
// A cable line's note about circuits without a length; empty for every other line.
std::string specRemark(const SpecLine& line, const i18n::Messages& messages);

struct SpecRow {
  std::size_t line = 0;  // index into the lines
  std::string name;
  std::string quantity;
  std::string remark;
};

struct SpecGroup {
  SpecSection section = SpecSection::Devices;
  std::string title;
  std::vector<SpecRow> rows;
};

// Consecutive lines of one section as one titled group. Within a group (the panels excepted) rows
// follow the first appearance of their device kind, then their names in the interface language's
// numeric-aware order.
std::vector<SpecGroup> specGroups(const std::vector<SpecLine>& lines, const i18n::Messages& messages);

}  // namespace tarvel::outputs
