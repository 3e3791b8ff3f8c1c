// The remote of the compact layout: chips for the breakers, appliances, power sources and circuit
// faults, each with its title, sub-line, status and what a press does.
#pragma once

#include "document/document.h"
#include "json/json.h"
#include "views/live_names.h"

namespace tarvel::views {

// {sections: [{id: breakers | appliances | power | fault, title, chips: [{id, title, sub, status,
// tone, press}]}]}, empty sections left out. `press` is {click: {kind, id}} for what the board's
// Live click does, or {command} for an engine command. Tones: danger, muted, live, neutral.
Json liveDeck(const Document& document, const Json& snapshot, const LiveNames& names);

}  // namespace tarvel::views
