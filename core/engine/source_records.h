// Source state records: their starting values from the document and what a station's record
// means for its output in the next solve.
#pragma once

#include <string>

#include "document/document.h"
#include "engine/engine_state.h"

namespace tarvel::engine {

bool isStationType(const std::string& type);  // power_station, inverter, stabilizer

int sourcePhaseCount(const Source& source);

// The terminal that carries a source's own earth (PE, ac_out.PE, ac.PE); empty when it has none.
std::string earthTerminalKey(const Source& source);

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

// Efficiency of a station's inverter stage (`inverterEfficiency`) and of a stabilizer or grid-tie
// inverter (`efficiency`); 1 when not above 0.
double inverterEfficiencyOf(const Source& source);
double efficiencyOf(const Source& source);

// A battery's energy content in Wh: its voltage times its capacity.
double batteryWh(const Source& battery);

// Litres per hour a generator burns at a load: idle consumption plus the load's share of the rise
// to full load, the share counted up to 120 %.
double fuelRateLPerH(const Source& generator, double powerW);

}  // namespace tarvel::engine
