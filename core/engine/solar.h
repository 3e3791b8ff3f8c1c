// Power of a solar string at a sun time: a half sine between sunrise and sunset, sampled at the
// middle of each 5-minute slot, reduced by clouds.
#pragma once

#include "document/document.h"

namespace tarvel::engine {

double solarPowerW(const Source& solar, double sunTimeS, double cloudPercent);

// The sun time at which the string's power can next change: the next 5-minute boundary, or at
// night the start of the sunrise slot. Infinity for a string that never gives power.
double nextSolarChangeS(const Source& solar, double sunTimeS);

}  // namespace tarvel::engine
