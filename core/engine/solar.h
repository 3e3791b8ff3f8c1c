// Power of a solar string at a sun time: a half sine between sunrise and sunset, sampled at the
// middle of each 5-minute slot, reduced by clouds.
#pragma once

#include "document/document.h"

namespace tarvel::engine {

double solarPowerW(const Source& solar, double sunTimeS, double cloudPercent);

}  // namespace tarvel::engine
