// The live journal and the no-supply explanation as the tool prints them: one entry per line
// ("01:00 error QF1 tripped: overload") with its detail indented below.
#pragma once

#include <iosfwd>

#include "json/json.h"

namespace tarvel::cli {

// Entries as views::journalJson gives them.
void writeJournal(const Json& entries, std::ostream& out);
// Texts as views::noSupplyTexts gives them, one line per circuit: "l1: ⚠ QF1 off", then the hint.
void writeNoSupply(const Json& texts, std::ostream& out);

}  // namespace tarvel::cli
