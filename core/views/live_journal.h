// The live journal: each engine event worded as an entry {level, timeS, target, title, detail} in
// the interface language. Events the journal has no rule for (device and appliance changes,
// unknown types) make no entry; a missing field leaves out the part of the text that needs it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "views/live_names.h"

namespace tarvel::views {

struct JournalEntry {
  std::string level;  // info | warning | error
  double timeS = 0;
  std::string target;
  std::string title;
  std::string detail;
};

std::optional<JournalEntry> journalEntry(const Json& event, const LiveNames& names);

// Entries of a list of events, in event order, as JSON [{level, timeS, target, title, detail}].
Json journalJson(const Json& events, const LiveNames& names);

Json journalEntryJson(const JournalEntry& entry);

}  // namespace tarvel::views
