// Phasors of AC currents. Load currents are summed as complex numbers along their paths so that
// balanced three-phase loads cancel in a shared neutral and an export cancels part of an import.
#pragma once

#include <algorithm>
#include <cmath>

namespace tarvel::engine {

inline constexpr double kPi = 3.14159265358979323846;

struct Phasor {
  double re = 0;
  double im = 0;

  Phasor& operator+=(const Phasor& o) {
    re += o.re;
    im += o.im;
    return *this;
  }
  Phasor operator*(double k) const { return {re * k, im * k}; }
  double magnitude() const { return std::sqrt(re * re + im * im); }
};

// Phase k (0, 1, 2 for L1, L2, L3) lags L1 by 2πk/3; a load at power factor pf lags its own
// voltage by arccos(pf). The result is in the common frame of L1.
inline Phasor phasorAt(double magnitude, double powerFactor, int phase) {
  const double pf = std::clamp(powerFactor, -1.0, 1.0);
  const double angle = -std::acos(pf) - 2 * kPi * phase / 3;
  return {magnitude * std::cos(angle), magnitude * std::sin(angle)};
}

inline Phasor rotateToPhase(const Phasor& p, int phase) {
  const double a = -2 * kPi * phase / 3;
  const double c = std::cos(a), s = std::sin(a);
  return {p.re * c - p.im * s, p.re * s + p.im * c};
}

// Magnitude of the sum of three in-phase magnitudes set 120° apart: the current left in a shared
// neutral (or the residual current an RCD sees) from three unequal phase currents.
inline double residualOf(double a, double b, double c) {
  return std::sqrt(std::max(0.0, a * a + b * b + c * c - a * b - b * c - c * a));
}

}  // namespace tarvel::engine
