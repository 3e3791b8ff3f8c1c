// The scenario timeline's model: how long the track runs, a mark per distinct event time with its
// tone and tooltip, and the line under the track (current time, the next event or the recording).
#pragma once

#include <string>
#include <vector>

#include "document/document.h"
#include "json/json.h"
#include "views/live_names.h"

namespace tarvel::views {

// What a scenario event does, in words ("Short circuit: Kitchen (l1)", "Grid: voltage lost").
std::string scenarioEventText(const ScenarioEvent& event, const LiveNames& names);

// {lengthS, fill (0..1), marks: [{atS, at (0..1), tone: danger | warning | neutral, passed, tooltip}],
//  now, status, length}: `status` is the recording count while recording, else the next event or
// "all passed". Events are those of the selected scenario or of the recording.
Json timelineModel(const std::vector<ScenarioEvent>& events, double nowS, bool recording, const LiveNames& names);

}  // namespace tarvel::views
