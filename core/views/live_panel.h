// The Live side panel as the page shows it: what it offers for a board (the grids whose voltage can
// be set, the sun, the appliances that can leak, the lines that can be shorted, the sources a surge
// can strike) and its readings after every snapshot (clock, leaks, faults, the panels' power).
#pragma once

#include "document/document.h"
#include "engine/snapshot.h"
#include "i18n/messages.h"
#include "json/json.h"

namespace tarvel::views {

// {grids: [{id, title, phases, nominalV}], solar: [id], appliances: [{id, name}],
//  lines: [{id, name}], surgeTargets: [{id, name}], voltage: {min, max, step, presets, normal:
//  [low, high]}, leakMa: [..], surges: [{ka, cause}]}. Grids are titled "Grid voltage", or "Input
// {n} voltage" when the board has several; lines feeding another panel cannot be faulted here.
Json livePanelModel(const Document& document, const i18n::Messages& messages);

// {timeS, clock, available: {sourceId: bool}, leaking: [{id, ma}], faults: {lineId: "short"|"arc"},
//  solarNow, cloudPercent}: the readings of one snapshot. `solarNow` ("The panels give 1.2
// kW now") and `cloudPercent` (of the first string) are null without solar strings.
Json livePanelReadings(const Document& document, const engine::Snapshot& snapshot, const i18n::Messages& messages);

// The simulation clock: h:mm:ss, or mm:ss below an hour; negative times read as zero.
std::string liveClockText(double timeS);

}  // namespace tarvel::views
