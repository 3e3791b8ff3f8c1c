// Recording live actions as a scenario: each dispatched command becomes a timed event that, when
// replayed, leaves the simulated world as the action did.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "engine/engine_command.h"

namespace tarvel::engine {

// The event a dispatched command is stored as, at the snapshot time `timeS` rounded to 0.1 s, or
// none for commands that are not recorded (and for a toggle that would change nothing).
// `deviceState` is the target device's state in the current snapshot (empty when not a device).
std::optional<ScenarioEvent> recordedEvent(const EngineCommand& command, double timeS, const std::string& deviceState);

// How long a scenario's timeline runs: max(last atS + 10, last atS × 1.25 rounded up, 30) seconds,
// and at least the current time.
double scenarioTimelineS(const std::vector<ScenarioEvent>& events, double nowS);

}  // namespace tarvel::engine
