// Why an appliance has no supply: for every line with an appliance switched on but unpowered, the
// reasons as codes (computed beside the engine, from its network and state), and their wording in
// the interface language (computed where the page shows them).
#pragma once

#include "engine/simulation.h"
#include "json/json.h"
#include "views/live_names.h"

namespace tarvel::views {

// {lineId: {appliance, reasons: [{code, device?, position?, s?, v?, source?, mode?, id?}]}} for each
// line whose first appliance that is on but unpowered can be explained. Codes: switch, phases,
// unwired, lowVoltage, neutral, blown, tripped, off, zero, position, normallyClosed, coil,
// schedule, restore, priority, waiting, relayOpen, source, noVoltage.
Json noSupplyCodes(const engine::Simulation& sim);

// {lineId: {short, full, hint}}: "⚠ " and the short texts joined by " · "; the full texts joined by
// "; "; the tooltip "No supply: …". Reasons with an unknown code show the code.
Json noSupplyTexts(const Json& codes, const LiveNames& names);

}  // namespace tarvel::views
