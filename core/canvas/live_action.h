// What a click in Live does: the engine commands a click on a device, a source, an appliance or a
// light switch sends, and the position to remember as the one Live starts from. The canvas, the
// remote, the floor plan and the context menu all ask this one rule.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "engine/engine_command.h"
#include "json/json.h"

namespace tarvel::engine {
struct Snapshot;
}

namespace tarvel::canvas {

struct LiveClick {
  std::string kind;  // device | source | appliance | switch (a light-switch fixture)
  std::string id;
  bool testButton = false;  // on the test button of an RCD, RCBO or AFDD
};

// One entry for SetStartStates: the map (devices, appliances, switches), the id and the value.
struct StartStateEntry {
  std::string map;
  std::string id;
  std::string value;

  bool operator==(const StartStateEntry&) const = default;
};

struct LiveAction {
  // In the order to dispatch them. Usually one; taking an automatic changeover into manual mode
  // is two (manual mode, then position I). Empty when the click does nothing.
  std::vector<engine::EngineCommand> commands;
  std::optional<StartStateEntry> startState;
};

// The live facts come from the snapshot (a device's state and transfer record, a source's
// availability and mode, an appliance's on, a switch's position); what the snapshot does not hold
// yet is taken from the document. An id the document does not hold does nothing.
LiveAction liveAction(const Document& document, const engine::Snapshot& snapshot, const LiveClick& click);

// The same for the WebAssembly facade. In: {kind, id, testButton?}. Out: {commands: [{type,
// target, value?}], startState: {map, id, value} | null}. A click that cannot be read does nothing.
Json liveActionJson(const Document& document, const engine::Snapshot& snapshot, const Json& click);

}  // namespace tarvel::canvas
