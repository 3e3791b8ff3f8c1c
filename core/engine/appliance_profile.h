// Appliance operating profiles: a thermostat cycle, a daily schedule, a start-up ramp, or constant.
#pragma once

#include <optional>
#include <string>

#include "document/document.h"

namespace tarvel::engine {

struct ProfilePoint {
  bool running = false;
  double powerW = 0;
  std::optional<double> nextChangeS;
};

// The profile of an appliance switched on at onSinceS, at time t.
ProfilePoint profileAt(const Appliance& appliance, double t, double onSinceS, double cycleOffsetS);

// The shift of a thermostat cycle that a scenario seed gives an appliance: the same on every run,
// different between appliances, so that fridges do not all start together.
double cycleOffsetS(std::optional<double> seed, const Appliance& appliance);

// Whether a time of day lies in a window [fromS, toS), a window with fromS > toS wrapping past
// midnight.
bool windowContains(double fromS, double toS, double timeOfDayS);

// 32-bit FNV-1a over the UTF-16 code units of a text.
std::uint32_t fnv1a16(const std::string& utf8);

}  // namespace tarvel::engine
