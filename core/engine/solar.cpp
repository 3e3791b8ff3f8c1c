// Solar string output over the day.
#include "engine/solar.h"

#include <algorithm>
#include <cmath>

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

}  // namespace tarvel::engine
