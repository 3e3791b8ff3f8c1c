// An engine command: what the editor (or a scenario) asks the simulated world to do.
#pragma once

#include <optional>
#include <string>

#include "json/json.h"

namespace tarvel::engine {

struct EngineCommand {
  std::string type;    // device.toggle, appliance.set, fault.short, ...
  std::string target;  // id of a device, source, line, appliance or fixture
  Json value = nullptr;  // null when absent
  std::optional<std::string> phase = std::nullopt;
};

// A command from its plain record; none when it has no string `type`. A missing target is empty
// (such a command names nothing and is ignored when applied).
std::optional<EngineCommand> readEngineCommand(const Json& record);

Json engineCommandJson(const EngineCommand& command);

}  // namespace tarvel::engine
