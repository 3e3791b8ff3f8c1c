// Appliance profiles at a given time.
#include "engine/appliance_profile.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "engine/rounding.h"
#include "json/json.h"

namespace tarvel::engine {
namespace {


double positiveMod(double a, double m) {
  double r = std::fmod(a, m);
  if (r < 0) r += m;
  return r;
}

}  // namespace

bool windowContains(double fromS, double toS, double d) {
  if (fromS <= toS) return d >= fromS - kEps && d < toS - kEps;
  return d >= fromS - kEps || d < toS - kEps;
}

std::uint32_t fnv1a16(const std::string& s) {
  std::uint32_t h = 2166136261u;
  auto mix = [&h](std::uint32_t unit) {
    h ^= unit;
    h *= 16777619u;
  };
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6 && i + 1 < s.size()) {
      cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
      len = 2;
    } else if ((c >> 4) == 0xE && i + 2 < s.size()) {
      cp = ((c & 0x0F) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
           (static_cast<unsigned char>(s[i + 2]) & 0x3F);
      len = 3;
    } else if ((c >> 3) == 0x1E && i + 3 < s.size()) {
      cp = ((c & 0x07) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 12) |
           ((static_cast<unsigned char>(s[i + 2]) & 0x3F) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3F);
      len = 4;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      mix(0xD800 + (cp >> 10));
      mix(0xDC00 + (cp & 0x3FF));
    } else {
      mix(cp);
    }
  }
  return h;
}

double cycleOffsetS(std::optional<double> seed, const Appliance& a) {
  if (!seed || !a.profile || a.profile->type != "cycle") return 0;
  const double period = a.profile->onS.value_or(0) + a.profile->offS.value_or(0);
  if (!(period > 0)) return 0;
  const std::uint32_t h = fnv1a16(formatNumber(*seed) + ":" + a.id);
  return std::floor(static_cast<double>(h) / 4294967296.0 * period);
}

ProfilePoint profileAt(const Appliance& a, double t, double onSinceS, double offset) {
  ProfilePoint p;
  const std::string_view type = a.profile ? std::string_view(a.profile->type) : std::string_view("constant");
  if (type == "cycle") {
    const double onS = a.profile->onS.value_or(0);
    const double offS = a.profile->offS.value_or(0);
    const double period = onS + offS;
    if (onS <= 0 || period <= 0) return p;
    if (offS <= 0) {
      p.running = true;
      p.powerW = a.powerW;
      return p;
    }
    const double phase = positiveMod(t - onSinceS + offset, period);
    p.running = phase < onS - kEps;
    p.powerW = p.running ? a.powerW : 0;
    p.nextChangeS = p.running ? t + (onS - phase) : t + (period - phase);
    return p;
  }
  if (type == "schedule") {
    const double d = positiveMod(t, kDayS);
    const auto& windows = a.profile->windows;
    double next = std::numeric_limits<double>::infinity();
    double first = std::numeric_limits<double>::infinity();
    if (windows) {
      for (const auto& w : *windows) {
        if (!p.running && windowContains(w.fromS, w.toS, d)) {
          p.running = true;
          p.powerW = w.powerW.value_or(a.powerW);
        }
        for (double b : {w.fromS, w.toS}) {
          first = std::min(first, b);
          if (b > d + kEps) next = std::min(next, b);
        }
      }
    }
    if (std::isfinite(next)) p.nextChangeS = t + (next - d);
    else if (std::isfinite(first)) p.nextChangeS = t + (kDayS - d + first);
    return p;
  }
  if (type == "ramp") {
    const double end = onSinceS + a.profile->peakS.value_or(0);
    p.running = true;
    if (t < end - kEps) {
      p.powerW = a.profile->peakW.value_or(a.powerW);
      p.nextChangeS = end;
    } else {
      p.powerW = a.powerW;
    }
    return p;
  }
  p.running = true;
  p.powerW = a.powerW;
  return p;
}

}  // namespace tarvel::engine
