// The engine's view of the catalog's terminal lists (core/catalog/terminals.h), with conductors
// turned into the engine's enum.
#include "engine/terminal_access.h"

#include "catalog/device_kinds.h"
#include "catalog/terminals.h"

namespace tarvel::engine {

// Converts each catalog descriptor in the catalog's order; `top` is true only when the side is
// exactly "top", so any other side value, an empty one included, counts as a bottom terminal.
std::vector<DeviceTerminal> deviceTerminalsOf(const Device& device) {
  std::vector<DeviceTerminal> out;
  for (const TerminalDescriptor& t : deviceTerminals(device)) {
    out.push_back({t.key, conductorFromName(t.conductor), t.side == "top"});
  }
  return out;
}

// Yields -1 when the catalog gives the key no phase, such as a neutral or a key the device lacks.
int devicePhaseOf(const Device& device, std::string_view key) {
  const auto phase = terminalPhase(device, key);
  return phase ? phaseIndexOf(*phase) : -1;
}

std::vector<SourceTerminal> sourceTerminalsOf(const Source& source) {
  std::vector<SourceTerminal> out;
  for (const OwnedTerminal& t : sourceTerminals(source)) out.push_back({t.key, conductorFromName(t.conductor)});
  return out;
}

std::vector<std::string> sourcePhasesOf(const Source& source) { return sourcePhases(source); }

// Only the cable's core count is passed to the catalog, so two lines with equal core counts get
// the same conductor list.
std::vector<Conductor> lineConductorsOf(const Line& line) {
  std::vector<Conductor> out;
  for (const std::string& c : lineConductors(line.cable.cores)) out.push_back(conductorFromName(c));
  return out;
}

}  // namespace tarvel::engine
