// Options of a Simulation and of a load: the simulated step and the bounds of the settle loop,
// refused as a value when they cannot run.
#pragma once

#include <optional>
#include <string>

#include "json/json.h"

namespace tarvel::engine {

struct SimulationOptions {
  double tickS = 0.1;            // the simulated step
  double thermalK = 180;         // thermal time constant of breakers and thermal relays, seconds
  int maxSettleIterations = 10;  // passes of the settle loop within one tick
};

struct OptionsResult {
  bool ok = false;
  SimulationOptions options;
  std::string error;  // the engine's error text when refused
};

// Reads `tickS`, `thermalK` and `maxSettleIterations` from a JSON object (other keys are ignored;
// absent ones keep their defaults) and checks them.
OptionsResult readSimulationOptions(const Json& options);

// The engine's refusal of an options value, or none when it can run.
std::optional<std::string> checkSimulationOptions(const SimulationOptions& options);

// The options of one `load` message: which scenario to replay and how far to fast-forward.
struct LoadOptions {
  std::optional<std::string> scenarioId;
  double atS = 0;
  // The sun's time of day at time 0, set before the fast-forward: seeking to t then equals
  // playing to t.
  std::optional<double> solarTimeS;
  SimulationOptions simulation;
};

struct LoadOptionsResult {
  bool ok = false;
  LoadOptions options;
  std::string error;
};

LoadOptionsResult readLoadOptions(const Json& options);

}  // namespace tarvel::engine
