// Reading and checking engine options.
#include "engine/engine_options.h"

#include <cmath>

namespace tarvel::engine {
namespace {

// A value in the text form a script would print it in an error message.
std::string textForm(const Json& v) {
  // Strings come back bare, NaN and infinities in script spelling, other numbers through
  // formatNumber, and arrays or objects as JSON text.
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) {
    const double d = v.get<double>();
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    return formatNumber(d);
  }
  if (v.is_null()) return "null";
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  return writeJson(v);
}

std::string tickError(const std::string& got) { return "tickS must be a finite number \u2265 0.01 s, got " + got; }

}  // namespace

std::optional<std::string> checkSimulationOptions(const SimulationOptions& o) {
  // Rejects NaN, both infinities and any step under 0.01 s; a NaN step reports "got NaN".
  if (!std::isfinite(o.tickS) || o.tickS < 0.01) {
    std::string got = std::isnan(o.tickS) ? "NaN" : std::isinf(o.tickS) ? (o.tickS > 0 ? "Infinity" : "-Infinity") : formatNumber(o.tickS);
    return tickError(got);
  }
  return std::nullopt;
}

OptionsResult readSimulationOptions(const Json& options) {
  OptionsResult r;
  // A non-object, including the empty object passed when a load has no options, is accepted with
  // every default.
  if (!options.is_object()) {
    r.ok = true;
    return r;
  }
  // A null tickS counts as absent, but any other non-number, such as the string "0.1", is refused
  // rather than ignored.
  if (auto it = options.find("tickS"); it != options.end() && !it->is_null()) {
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0.01) {
      r.error = tickError(textForm(*it));
      return r;
    }
    r.options.tickS = it->get<double>();
  }
  // Unlike tickS, a bad thermalK or maxSettleIterations is silently ignored and the default kept.
  if (auto it = options.find("thermalK"); it != options.end() && it->is_number() && std::isfinite(it->get<double>()) &&
                                          it->get<double>() > 0) {
    r.options.thermalK = it->get<double>();
  }
  if (auto it = options.find("maxSettleIterations"); it != options.end() && it->is_number() && it->get<double>() >= 1) {
    // Fractions are floored and the count capped at 1000, so 2.7 becomes 2 and 5000 becomes 1000;
    // values below 1 or NaN keep the default of 10.
    r.options.maxSettleIterations = static_cast<int>(std::min(1000.0, std::floor(it->get<double>())));
  }
  r.ok = true;
  return r;
}

LoadOptionsResult readLoadOptions(const Json& options) {
  LoadOptionsResult r;
  auto sim = readSimulationOptions(options);
  // A refused tickS aborts the whole load with the same error text.
  if (!sim.ok) {
    r.error = sim.error;
    return r;
  }
  r.options.simulation = sim.options;
  if (options.is_object()) {
    // An empty scenarioId is treated as none.
    if (auto it = options.find("scenarioId"); it != options.end() && it->is_string() && !it->get<std::string>().empty()) {
      r.options.scenarioId = it->get<std::string>();
    }
    // Negative atS is kept here, but the runner fast-forwards only when atS is above 0.
    if (auto it = options.find("atS"); it != options.end() && it->is_number() && std::isfinite(it->get<double>())) {
      r.options.atS = it->get<double>();
    }
    if (auto it = options.find("solarTimeS");
        it != options.end() && it->is_number() && std::isfinite(it->get<double>())) {
      r.options.solarTimeS = it->get<double>();
    }
  }
  r.ok = true;
  return r;
}

}  // namespace tarvel::engine
