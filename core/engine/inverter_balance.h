// How a hybrid inverter splits its work between solar, battery and grid: solar is spent first,
// on the load and then on charging; the rest depends on the operating mode and on whether a
// grid is there to lean on or export into.
#pragma once

#include <string>

namespace tarvel::engine {

struct BalanceInputs {
  std::string mode = "backup";  // backup | self_consumption | grid_tie
  double loadW = 0;             // drawn from its output (0 when the output is off)
  double solarW = 0;            // available on its PV input, within the charger's limit
  double efficiency = 1;        // of the inverter stage
  double chargeLimitW = 0;      // 0 when the bank may not charge
  bool canDischarge = false;
  bool gridPresent = false;
  double exportLimitW = 0;      // infinity when unlimited
};

struct BalanceResult {
  double solarUsedW = 0;
  double batteryW = 0;     // positive discharging
  double gridW = 0;        // drawn from the grid, negative when exporting
  double gridToLoadW = 0;
  double exportW = 0;
};

BalanceResult inverterBalance(const BalanceInputs& in);

}  // namespace tarvel::engine
