// The worker's side of the engine protocol as JSON text: `load`, `dispatch`, `play` and `pause`
// messages in; `snapshot` and `error` messages out. Used by the WebAssembly facade and the tool,
// so both speak exactly the protocol the editor's engine client expects.
#pragma once

#include <string>
#include <string_view>

#include "engine/engine_runner.h"
#include "json/json.h"

namespace tarvel::engine {

class EngineEndpoint {
 public:
  EngineEndpoint();

  // Handles one message; returns the messages to post, as a JSON array.
  std::string handle(std::string_view messageJson);
  std::string handleMessage(const Json& message);

  // One step of the worker's 50 ms timer; returns the messages to post (a snapshot or nothing).
  std::string timerStep(double elapsedS = kTimerStepS);

  bool timerRunning() const { return runner_.timerRunning(); }
  void dispose() { runner_.dispose(); }
  EngineRunner& runner() { return runner_; }

 private:
  std::string flush();
  void error(const std::string& message);

  EngineRunner runner_;
  std::string out_;
  bool first_ = true;
};

// The message {type: "snapshot", snapshot} as JSON text.
std::string snapshotMessage(const Snapshot& snapshot);

}  // namespace tarvel::engine
