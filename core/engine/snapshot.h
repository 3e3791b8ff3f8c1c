// What the editor sees after every advance: the net of every terminal, voltage and sources of every
// net, the state and current of every device, line, source and appliance, diagnostics, the events
// of the advance and the energy meters. Numbers are rounded here and nowhere else.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/diagnostic.h"
#include "engine/engine_state.h"
#include "json/json.h"

namespace tarvel::engine {

// A JSON object's members in the order they are written.
template <class T>
using Entries = std::vector<std::pair<std::string, T>>;

template <class T>
const T* findEntry(const Entries<T>& entries, const std::string& key) {
  for (const auto& e : entries) {
    if (e.first == key) return &e.second;
  }
  return nullptr;
}

struct NetSnapshot {
  std::vector<std::string> energizedBy;
  std::vector<std::string> neutralOf;
  double voltageV = 0;
  std::optional<double> earthV;
  bool earth = false;
};

struct DeviceSnapshot {
  std::string state;
  double currentA = 0;
  double thermal = 0;
  double powerW = 0;
  double voltageV = 0;
  // Members by kind.
  std::optional<DeviceMeter> meter;         // meter: wh, peakW, exportWh
  std::optional<bool> lit;                  // indicator
  std::optional<std::array<bool, 3>> lamps; // three-phase indicator
  std::optional<double> residualMa;         // residual devices
  Json extra;  // transfer switches and relays: their records as members, or null
};

struct LineSnapshot {
  double currentA = 0;
  double voltageDropV = 0;
  double powerW = 0;
  bool shorted = false;
  bool arc = false;
};

struct ApplianceSnapshot {
  bool on = false;
  bool running = false;
  bool powered = false;
  double currentA = 0;
  double voltageV = 0;
  double powerW = 0;
  std::optional<double> leakageMa;
};

struct MetersSnapshot {
  Entries<SourceMeter> sources;
  Entries<ApplianceMeter> appliances;
  Entries<DeviceMeter> devices;  // meter devices
};

struct Snapshot {
  double timeS = 0;
  // Unchanged while the network is the same, so shared between snapshots with their text.
  std::shared_ptr<const Entries<std::string>> terminals;
  std::shared_ptr<const std::string> terminalsJson;
  std::shared_ptr<const Entries<NetSnapshot>> nets;
  std::shared_ptr<const std::string> netsJson;
  Entries<DeviceSnapshot> devices;
  Entries<LineSnapshot> lines;
  Entries<Json> sources;
  Entries<ApplianceSnapshot> appliances;
  std::vector<Diagnostic> diagnostics;
  std::shared_ptr<const std::string> diagnosticsJson;  // their text, shared while they stay the same
  std::vector<Json> events;
  MetersSnapshot meters;
  Entries<bool> switches;
};

// The snapshot as JSON text (what the worker posts and the tool prints).
std::string writeSnapshot(const Snapshot& snapshot);
void appendSnapshot(std::string& out, const Snapshot& snapshot);
// The `terminals` and `nets` members' values, written once for every snapshot that shares them.
std::string writeTerminals(const Entries<std::string>& terminals);
std::string writeNets(const Entries<NetSnapshot>& nets);
// The energy meters as a JSON object.
void appendMeters(std::string& out, const MetersSnapshot& meters);
std::string writeDiagnostics(const std::vector<Diagnostic>& diagnostics);

}  // namespace tarvel::engine
