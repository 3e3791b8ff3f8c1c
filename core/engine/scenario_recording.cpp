// Turning dispatched commands into scenario events, and the length of a scenario's timeline.
#include "engine/scenario_recording.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace tarvel::engine {
namespace {

bool oneOf(const std::string& type, std::initializer_list<std::string_view> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

std::optional<ScenarioEvent> recordedEvent(const EngineCommand& c, double timeS, const std::string& deviceState) {
  ScenarioEvent e;
  e.atS = std::floor(timeS * 10 + 0.5) / 10;
  e.target = c.target;
  if (c.type == "device.toggle") {
    // Replayed as the state the toggle produced, so that a replay from another state ends the same.
    std::string to;
    if (deviceState == "on" || deviceState == "tripped") to = "off";
    else if (deviceState == "off") to = "on";
    else return std::nullopt;
    e.type = "device.set";
    e.value = to;
    return e;
  }
  e.type = c.type;
  if (oneOf(c.type, {"device.set", "appliance.set", "source.availability", "station.soc", "source.voltage"})) {
    if (!c.value.is_null()) e.value = c.value;
    e.phase = c.phase;
    return e;
  }
  if (oneOf(c.type, {"fault.leakage", "source.surge", "fuel.refill", "switch.set", "solar.clouds"})) {
    if (!c.value.is_null()) e.value = c.value;
    return e;
  }
  if (oneOf(c.type, {"device.reset", "fault.short", "fault.arc", "fault.clear", "rcd.test", "generator.start",
                     "generator.stop"})) {
    return e;
  }
  return std::nullopt;  // transfer.mode, solar.time and anything unknown
}

double scenarioTimelineS(const std::vector<ScenarioEvent>& events, double nowS) {
  double last = 0;
  for (const ScenarioEvent& e : events) last = std::max(last, e.atS);
  const double span = std::max({last + 10, std::ceil(last * 1.25), 30.0});
  return std::max(span, nowS);
}

}  // namespace tarvel::engine
