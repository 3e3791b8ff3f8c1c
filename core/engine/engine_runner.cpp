// The runner's clock: real time owed as simulated seconds, paid in whole ticks.
#include "engine/engine_runner.h"

#include <cmath>

#include "engine/rounding.h"

namespace tarvel::engine {

std::optional<std::string> EngineRunner::load(std::shared_ptr<const Document> document, const LoadOptions& options) {
  SimulationResult built = Simulation::create(std::move(document), options.simulation);
  if (!built.simulation) return built.error;
  if (options.scenarioId) {
    if (auto error = built.simulation->loadScenario(*options.scenarioId)) return error;
  }
  sim_ = std::move(built.simulation);
  carryS_ = 0;
  if (options.solarTimeS) sim_->dispatch(EngineCommand{"solar.time", "", Json(*options.solarTimeS)});
  if (options.atS > 0) sim_->advance(options.atS);
  if (emit_) emit_(*sim_);
  return std::nullopt;
}

void EngineRunner::dispatch(EngineCommand command) {
  if (!sim_) return;
  sim_->dispatch(std::move(command));
  if (!timerRunning_) {
    sim_->advance(kStepS);
    if (emit_) emit_(*sim_);
  }
}

void EngineRunner::play(double speed) {
  // A speed that is not a finite number of at least 0 would owe endless ticks: keep the old one.
  if (std::isfinite(speed) && speed >= 0) speed_ = speed;
  timerRunning_ = true;
}

void EngineRunner::pause() { timerRunning_ = false; }

void EngineRunner::timerStep(double elapsedS) {
  if (!timerRunning_ || !sim_) return;
  if (!std::isfinite(elapsedS) || elapsedS <= 0) return;
  carryS_ += elapsedS * speed_;
  // The small allowance keeps 0.3 s owed from counting as 2.9999… steps.
  const double n = std::floor(carryS_ / kStepS + kEps);
  if (n < 1) return;
  carryS_ -= n * kStepS;
  sim_->advance(n * kStepS);
  if (emit_) emit_(*sim_);
}

void EngineRunner::dispose() {
  pause();
  sim_.reset();
}

}  // namespace tarvel::engine
