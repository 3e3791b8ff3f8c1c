// Rounding of engine numbers for snapshots and events, with the half-up rule of a browser's
// Math.round so that both builds and the web client show the same digits.
#pragma once

#include <cmath>

namespace tarvel::engine {

// Tolerance for every comparison of times and thresholds.
inline constexpr double kEps = 1e-9;

// Seconds in a day: profiles and time relays repeat daily.
inline constexpr double kDayS = 86400;

inline double roundTo(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  double f = 1;
  for (int i = 0; i < decimals; ++i) f *= 10;
  double r = std::floor(value * f + 0.5) / f;
  return r == 0 ? 0.0 : r;  // no "-0" in snapshots
}

inline double r1(double v) { return roundTo(v, 1); }
inline double r2(double v) { return roundTo(v, 2); }
inline double r3(double v) { return roundTo(v, 3); }

}  // namespace tarvel::engine
