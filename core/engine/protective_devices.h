// What protective devices are and how they release, shared by the live protection, the circuit
// checks and the design calculations: where each curve's instantaneous (magnetic) release sits and
// the heat law of a fuse element, so that what the calculation promises is what the live engine does.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "document/document.h"

namespace tarvel::engine {

// Thermal-magnetic breakers start heating a little above their rating (the conventional
// non-tripping current), fuses further above and much more steeply.
inline constexpr double kBreakerHeatStart = 1.13;
inline constexpr double kFuseHeatStart = 1.25;
inline constexpr double kFuseTimeConstantS = 300;
// A motor-protection breaker's magnetic release, as a multiple of the top of its range.
inline constexpr double kMotorInstantaneous = 13;
inline constexpr double kFuseInstantaneous = 10;

// The upper end of a curve's instantaneous band (B 5, C 10, D 20 × In): from here the breaker is
// sure to trip at once, and the live engine trips it here.
inline double curveMultiple(const std::optional<std::string>& curve) {
  if (curve && *curve == "B") return 5;
  if (curve && *curve == "D") return 20;
  return 10;  // C, the usual curve for final circuits
}

// The lower end of the band (B 3, C 5, D 10 × In): below it the breaker is sure not to trip at
// once, so an upstream breaker stays selective only up to here.
inline double curveLowerMultiple(const std::optional<std::string>& curve) {
  if (curve && *curve == "B") return 3;
  if (curve && *curve == "D") return 10;
  return 5;
}

// The current, as a multiple of the rating, at which a cold fuse clears within `seconds`: its
// heat law clears after 300 / (r⁴ − 1.25⁴) s, and from 10 × In it clears at once.
inline double fuseClearingMultiple(double seconds) {
  if (!(seconds > 0)) return kFuseInstantaneous;
  const double r = std::pow(kFuseTimeConstantS / seconds + std::pow(kFuseHeatStart, 4), 0.25);
  return std::min(r, kFuseInstantaneous);
}

// An RCD, RCBO or AFDD with a residual release.
inline bool isResidualDevice(const DeviceSpec& spec) {
  return spec.kind == "rcd" || spec.kind == "rcbo" || (spec.kind == "afdd" && spec.residualMa.has_value());
}

// A residual device that trips at 30 mA or less: it protects people against a fault to earth.
inline bool isPersonalProtection(const DeviceSpec& spec) {
  const bool residual = spec.kind == "rcd" || spec.kind == "rcbo" || spec.kind == "afdd";
  return residual && spec.residualMa && *spec.residualMa <= 30;
}

}  // namespace tarvel::engine
