// The worker-side driver of a Simulation: load, dispatch, play, pause, and the 50 ms step that
// turns elapsed real time into whole ticks of simulated time. It owns no timer: its driver (a Web
// Worker, a thread in the tool, a test) calls timerStep while timerRunning() says so.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "document/document.h"
#include "engine/engine_command.h"
#include "engine/engine_options.h"
#include "engine/simulation.h"

namespace tarvel::engine {

inline constexpr double kTimerStepS = 0.05;  // real seconds between timer steps
inline constexpr double kStepS = 0.1;        // simulated seconds the clock moves in

class EngineRunner {
 public:
  // Called with the Simulation whose snapshot is to be posted.
  using Emit = std::function<void(const Simulation&)>;

  explicit EngineRunner(Emit emit) : emit_(std::move(emit)) {}

  // Builds a new Simulation (replacing the current one), loads the scenario when one is named,
  // then emits the result of advancing by `atS` when it is above 0, else the initial snapshot.
  // A running clock keeps running on the new Simulation. Refusals come back as the error text.
  std::optional<std::string> load(std::shared_ptr<const Document> document, const LoadOptions& options);

  // Queues the command; while paused, advances one step at once so that a click is answered.
  void dispatch(EngineCommand command);

  // Stores the speed (simulated seconds per real second) and starts the clock.
  void play(double speed);
  void pause();

  // One timer step: owes `elapsedS` × speed simulated seconds and runs the whole ticks owed.
  void timerStep(double elapsedS = kTimerStepS);

  // Pauses and drops the Simulation.
  void dispose();

  bool timerRunning() const { return timerRunning_; }
  double speed() const { return speed_; }
  double carryS() const { return carryS_; }
  Simulation* simulation() { return sim_.get(); }
  const Simulation* simulation() const { return sim_.get(); }

 private:
  Emit emit_;
  std::unique_ptr<Simulation> sim_;
  bool timerRunning_ = false;
  double speed_ = 1;
  double carryS_ = 0;
};

}  // namespace tarvel::engine
