// Source state records: their starting values from the document and what a station's record
// means for its output in the next solve.
#pragma once

#include <string>

#include "document/document.h"
#include "engine/engine_state.h"

namespace tarvel::engine {

bool isStationType(const std::string& type);  // power_station, inverter, stabilizer

int sourcePhaseCount(const Source& source);

GeneratorRecord initialGeneratorRecord(const Source& source);
StationRecord initialStationRecord(const Source& source);
BatteryRecord initialBatteryRecord(const Source& source);

struct StationOutput {
  bool outputOn = false;
  bool passthrough = false;
  double chargingW = 0;
  // inverters only
  std::string inverterMode;  // self_consumption | backup | grid_tie
  bool canCharge = false;
  bool canDischarge = false;
};

StationOutput stationOutputOf(const Source& source, const StationRecord& record);

// A generator's fuel burn at an output power.
double generatorFuelRateLPerH(const Source& generator, double powerW);

}  // namespace tarvel::engine
