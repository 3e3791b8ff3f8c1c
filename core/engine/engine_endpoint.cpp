// Engine protocol messages over a runner.
#include "engine/engine_endpoint.h"

#include <cmath>

#include "document/read_document.h"

namespace tarvel::engine {

std::string snapshotMessage(const Snapshot& snapshot) {
  std::string out = "{\"type\":\"snapshot\",\"snapshot\":";
  appendSnapshot(out, snapshot);
  out += '}';
  return out;
}

EngineEndpoint::EngineEndpoint()
    : runner_([this](const Simulation& sim) {
        // Each snapshot the runner emits is appended with a comma before every message but the
        // first since the last flush; error follows the same rule, so flush can wrap the buffer in
        // brackets to form a JSON array.
        out_ += first_ ? "" : ",";
        first_ = false;
        out_ += "{\"type\":\"snapshot\",\"snapshot\":";
        appendSnapshot(out_, sim.snapshot());
        out_ += '}';
      }) {}

void EngineEndpoint::error(const std::string& message) {
  out_ += first_ ? "" : ",";
  first_ = false;
  Json m = Json::object();
  m["type"] = "error";
  m["message"] = message;
  appendJson(out_, m);
}

std::string EngineEndpoint::flush() {
  // An empty buffer yields "[]"; clearing and resetting first_ makes the next reply start a fresh
  // array.
  std::string result = "[" + out_ + "]";
  out_.clear();
  first_ = true;
  return result;
}

std::string EngineEndpoint::handle(std::string_view messageJson) {
  auto parsed = parseJson(messageJson);
  // Text that fails to parse gets a one-error reply and leaves the runner untouched.
  if (!parsed.ok) {
    error("The engine message is not JSON");
    return flush();
  }
  return handleMessage(parsed.value);
}

std::string EngineEndpoint::handleMessage(const Json& message) {
  // A missing or non-string type leaves this empty, which falls to the final branch, so any
  // unrecognised message pauses the clock.
  std::string type;
  if (message.is_object()) {
    if (auto t = message.find("type"); t != message.end() && t->is_string()) type = t->get<std::string>();
  }
  if (type == "load") {
    // Options are checked before the document is read, and either refusal returns before
    // runner_.load, so the current simulation keeps running.
    auto options = readLoadOptions(message.contains("options") ? message["options"] : Json::object());
    if (!options.ok) {
      error(options.error);
      return flush();
    }
    ReadResult read = readDocument(message.contains("doc") ? message["doc"] : Json());
    if (!read.ok) {
      error(read.error);
      return flush();
    }
    auto doc = std::make_shared<const Document>(std::move(read.document));
    if (auto failure = runner_.load(std::move(doc), options.options)) error(*failure);
  } else if (type == "dispatch") {
    // A command without a string type is dropped silently, with no error message.
    if (auto command = readEngineCommand(message.contains("command") ? message["command"] : Json())) {
      runner_.dispatch(std::move(*command));
    }
  } else if (type == "play") {
    // Without a numeric speed the runner's stored speed is reused, so play after pause resumes at
    // the old rate.
    double speed = runner_.speed();
    if (auto s = message.find("speed"); s != message.end() && s->is_number()) speed = s->get<double>();
    runner_.play(speed);
  } else {
    runner_.pause();
  }
  return flush();
}

std::string EngineEndpoint::timerStep(double elapsedS) {
  runner_.timerStep(elapsedS);
  return flush();
}

}  // namespace tarvel::engine
