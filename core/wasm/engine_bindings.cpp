// The live engine for the web client's worker: an `Engine` that takes protocol messages as JSON
// text and answers with the messages to post (a JSON array). Nothing throws across the boundary.
#include <string>

#include <emscripten/bind.h>

#include "engine/engine_endpoint.h"

namespace {

class Engine {
 public:
  // Handles one `load`, `dispatch`, `play` or `pause` message.
  std::string handle(const std::string& messageJson) { return endpoint_.handle(std::string_view(messageJson)); }
  // One step of the worker's timer, `elapsedS` real seconds after the last.
  std::string timerStep(double elapsedS) { return endpoint_.timerStep(elapsedS); }
  bool timerRunning() const { return endpoint_.timerRunning(); }
  void dispose() { endpoint_.dispose(); }

 private:
  tarvel::engine::EngineEndpoint endpoint_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(tarvel_engine) {
  emscripten::class_<Engine>("Engine")
      .constructor<>()
      .function("handle", &Engine::handle)
      .function("timerStep", &Engine::timerStep)
      .function("timerRunning", &Engine::timerRunning)
      .function("dispose", &Engine::dispose);
}
