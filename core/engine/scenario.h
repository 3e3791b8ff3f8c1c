// Scenarios: the timed events stored in a document, expanded into a schedule of engine commands.
#pragma once

#include <vector>

#include "document/document.h"
#include "engine/engine_state.h"

namespace tarvel::engine {

// The scenario's events as commands sorted by time (stable for equal times). Outage schedules
// expand into availability switches; types that are not commands are skipped.
std::vector<ScheduledCommand> expandScenario(const Scenario& scenario);

}  // namespace tarvel::engine
