// The engine's view of the catalog's terminal lists: keys, conductors and sides of every device,
// source and line, taken from core/catalog so that the editor and the engine name terminals alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "engine/conductor.h"

namespace tarvel::engine {

struct DeviceTerminal {
  std::string key;
  Conductor conductor = Conductor::None;  // after the device's phase order
  bool top = false;
};

std::vector<DeviceTerminal> deviceTerminalsOf(const Device& device);

// Phase of a terminal key on a device (L1 0, L2 1, L3 2, after phase order), -1 when it has none.
int devicePhaseOf(const Device& device, std::string_view key);

struct SourceTerminal {
  std::string key;
  Conductor conductor = Conductor::None;
};

std::vector<SourceTerminal> sourceTerminalsOf(const Source& source);

// L, or L1 L2 L3 for a three-phase source.
std::vector<std::string> sourcePhasesOf(const Source& source);

// The conductors of a line's cable, in core order.
std::vector<Conductor> lineConductorsOf(const Line& line);

}  // namespace tarvel::engine
