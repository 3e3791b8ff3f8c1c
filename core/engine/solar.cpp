// Solar string output over the day.
#include "engine/solar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/phasor.h"
#include "engine/rounding.h"

namespace tarvel::engine {

double solarPowerW(const Source& s, double t, double cloudPercent) {
  if (!s.spec) return 0;
  const double sunrise = s.spec->sunriseS.value_or(0);
  const double sunset = s.spec->sunsetS.value_or(0);
  const double peak = s.spec->peakW.value_or(0);
  if (!(sunset > sunrise) || !(peak > 0)) return 0;
  // Power changes in 5-minute steps, so a long run can skip between them.
  const double slot = (std::floor(t / 300 + kEps) + 0.5) * 300;
  double day = std::fmod(slot, 86400.0);
  if (day < 0) day += 86400;
  if (!(day > sunrise && day < sunset)) return 0;
  const double p = peak * std::sin(kPi * (day - sunrise) / (sunset - sunrise));
  return p * (1 - std::clamp(cloudPercent, 0.0, 100.0) / 100);
}

double nextSolarChangeS(const Source& s, double t) {
  if (!s.spec) return std::numeric_limits<double>::infinity();
  const double sunrise = s.spec->sunriseS.value_or(0);
  const double sunset = s.spec->sunsetS.value_or(0);
  if (!(sunset > sunrise) || !(s.spec->peakW.value_or(0) > 0)) return std::numeric_limits<double>::infinity();
  const double slot = std::floor(t / 300 + kEps) * 300;
  double day = std::fmod(slot, 86400.0);
  if (day < 0) day += 86400;
  const double sunriseSlot = std::floor(sunrise / 300 + kEps) * 300;
  const double sunsetSlot = std::floor(sunset / 300 + kEps) * 300;
  // Between the slot after sunset and the sunrise slot every slot gives nothing.
  if (day >= sunsetSlot + 300 || day < sunriseSlot) {
    double next = slot - day + sunriseSlot;
    if (next <= t + kEps) next += 86400;
    return next;
  }
  return slot + 300;
}

}  // namespace tarvel::engine
