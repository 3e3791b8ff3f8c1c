// The mutable state of a Simulation: switching positions, relay and source records, appliances,
// faults, pending commands and the scenario schedule. Everything is indexed like the network plan
// (devices in rail order, sources, lines and fixtures in document order) and appliances in
// document order.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_command.h"
#include "json/json.h"

namespace tarvel::engine {

struct ThermalRecord {
  double h = 0;  // heat, 0..1; 1 trips
  std::optional<double> overSinceS;
};

// Voltage relays, phase relays, phase selectors and the auxiliary relays.
struct RelayRecord {
  bool closed = false;
  bool evaluated = false;  // auxiliary relays and selectors: set silently on their first evaluation
  std::optional<double> restoreAtS;
  std::optional<double> voltageV;
  std::optional<std::array<double, 3>> phaseVoltages;
  int activePhase = -1;  // phase selectors
  int pendingPhase = -1;
  bool allLost = false;
};

struct TransferPending {
  std::string to;
  double dueS = 0;
  std::string reason;
};

// Automatic transfer switches.
struct TransferRecord {
  double voltageI = 0;
  double voltageII = 0;
  std::optional<TransferPending> pending;
  bool manual = false;
  std::optional<double> generatorStopAtS;
};

struct GeneratorRecord {
  std::string mode = "stopped";  // stopped | starting | running | overload | out_of_fuel
  double fuelL = 0;
  std::optional<double> runningAtS;
  std::optional<double> overRatedSinceS;
};

// Power stations, hybrid inverters and stabilizers.
struct StationRecord {
  std::string mode;
  double socPercent = 0;
  std::optional<double> overRatedSinceS;
  std::optional<double> restoreAtS;  // stabilizer
  bool dcOk = false;                 // inverter: its battery bank is usable
};

struct BatteryRecord {
  double socPercent = 0;
  bool bmsOff = false;
  std::optional<double> overSinceS;
};

// One switched-on appliance.
struct ApplianceRun {
  bool inrush = false;
  double inrushUntilS = 0;
  double onSinceS = 0;
  bool running = false;
  double powerW = 0;
  std::optional<double> nextChangeS;
  bool profiled = false;  // the profile was evaluated since it was switched on
};

struct ScheduledCommand {
  double atS = 0;
  EngineCommand command;
};

struct SourceMeter {
  double wh = 0;
  double peakW = 0;
  std::optional<double> exportWh;
  std::optional<double> pvWh;
  std::optional<double> fuelUsedL;
  std::optional<double> inputWh;
};

struct ApplianceMeter {
  double wh = 0;
  double peakW = 0;
  double unpoweredS = 0;
};

struct DeviceMeter {
  double wh = 0;
  double peakW = 0;
  std::optional<double> exportWh;
};

// Energy counted since the Simulation was built; never reset.
struct Meters {
  std::vector<SourceMeter> sources;        // per source
  std::vector<ApplianceMeter> appliances;  // per appliance
  std::vector<DeviceMeter> devices;        // per device; only `meter` devices are reported
};

struct EngineState {
  double timeS = 0;

  std::vector<std::string> deviceStates;
  std::vector<std::optional<ThermalRecord>> thermal;
  std::vector<std::optional<RelayRecord>> relays;
  std::vector<std::optional<TransferRecord>> transfers;

  std::vector<char> sourceAvailable;  // per source; only grids read it
  std::map<std::string, double> voltageOverrides;  // by source id or `<sourceId>#<phase>`
  std::vector<std::optional<GeneratorRecord>> generators;
  std::vector<std::optional<StationRecord>> stations;
  std::vector<std::optional<BatteryRecord>> batteries;
  std::vector<double> cloudPercent;  // per source; solar only
  double sunOffsetS = 0;

  std::vector<std::optional<ApplianceRun>> appliances;  // switched on when present
  std::vector<double> leakageMa;                         // per appliance, 0 when none
  std::vector<char> shortedLines;
  std::vector<char> arcLines;
  std::vector<char> switchOff;   // per fixture
  std::vector<char> testPressed;  // per device

  std::vector<EngineCommand> pending;
  std::vector<ScheduledCommand> schedule;
  std::size_t nextScheduled = 0;
  std::optional<double> seed;

  std::vector<Json> events;
  Meters meters;

  // Bumped whenever something a topology depends on changes (device states, relay contacts,
  // shorts, light switches, selected phases); the topology is rebuilt only then.
  std::uint64_t topologyVersion = 1;
};

}  // namespace tarvel::engine
