// Fuel generators over time: start delay, running, fuel burn, overload and running dry, and the
// start, stop and refill requests that come from the user or from a transfer switch.
#include <algorithm>
#include <cmath>

#include "engine/rounding.h"
#include "engine/simulation.h"
#include "engine/source_records.h"

namespace tarvel::engine {
namespace {

// A generator carries its rated output indefinitely and its surge rating only briefly: this long
// above the rating and its breaker opens.
constexpr double kGeneratorOverloadS = 5;

}  // namespace

void Simulation::setGeneratorMode(int source, const std::string& to, const std::string& reason) {
  GeneratorRecord& g = *state_.generators[source];
  Json fields = Json::object();
  // The fields are captured before the mode is overwritten, so "from" holds the old mode. Clearing
  // the over-rating timer makes every new mode count its five seconds afresh.
  fields["from"] = g.mode;
  fields["to"] = to;
  fields["reason"] = reason;
  g.mode = to;
  g.overRatedSinceS.reset();
  raise("generator.mode", plan_.sources[source].record->id, std::move(fields));
}

void Simulation::startGenerator(int source, bool automatic) {
  // A negative index or a source without a generator record is ignored.
  if (source < 0 || !state_.generators[source]) return;
  GeneratorRecord& g = *state_.generators[source];
  // With no fuel, or when already starting or running, the call does nothing and raises no event.
  if (g.fuelL <= 0 || g.mode == "starting" || g.mode == "running") return;
  if (automatic && g.mode == "overload") return;  // only a person clears an overload
  const Source& s = *plan_.sources[source].record;
  // generatorStep switches to running once the clock reaches this time; a missing start delay
  // means the very next step.
  g.runningAtS = state_.timeS + (s.spec ? s.spec->startDelayS.value_or(0) : 0);
  setGeneratorMode(source, "starting", automatic ? "autostart" : "start");
}

void Simulation::stopGenerator(int source, bool automatic) {
  if (source < 0 || !state_.generators[source]) return;
  GeneratorRecord& g = *state_.generators[source];
  // A pending start is cancelled even when the generator is already stopped or out of fuel, but
  // then no event is raised.
  g.runningAtS.reset();
  if (g.mode == "out_of_fuel" || g.mode == "stopped") return;
  setGeneratorMode(source, "stopped", automatic ? "autostop" : "stop");
}

void Simulation::refillGenerator(int source, double litres) {
  if (source < 0 || !state_.generators[source]) return;
  GeneratorRecord& g = *state_.generators[source];
  const Source& s = *plan_.sources[source].record;
  const double tank = s.spec ? std::max(0.0, s.spec->tankL.value_or(0)) : 0;
  // Negative litres add nothing and the result is capped at the tank. For example, tank 20, fuel
  // 18 and a refill of 5 gives 20.
  g.fuelL = std::min(tank, g.fuelL + std::max(0.0, litres));
  // Only out_of_fuel moves to stopped; a refill leaves every other mode as it is.
  if (g.mode == "out_of_fuel" && g.fuelL > 0) setGeneratorMode(source, "stopped", "refill");
}

// Whether an opened device sits on a short's fault path; the protection step may have opened it in
// this very pass, before the network was solved again.
bool Simulation::shortCleared(const Short& sh) const {
  const Topology& topo = *topology_;
  for (int edge : sh.pathFromFault) {
    const PlanOwner& o = plan_.owners[topo.planEdge(edge).owner];
    // Only the "tripped" state counts as clearing; any other device state on the path does not.
    if (o.kind == OwnerKind::Device && state_.deviceStates[o.index] == "tripped") return true;
  }
  return false;
}

const Short* Simulation::unprotectedShort(int source) const {
  // Returns the first short from this source that no tripped device has cleared, or null when
  // there is none.
  for (const Short& sh : solver_.result().shorts) {
    if (sh.source == source && !shortCleared(sh)) return &sh;
  }
  return nullptr;
}

// Output current of a source without the shorts that an opened device has already cleared.
double Simulation::unclearedCurrentA(int source) const {
  double current = solver_.result().sourceCurrent[source];
  for (const Short& sh : solver_.result().shorts) {
    // For example, 120 A output with a cleared 100 A short gives 20 A; the result never goes below
    // 0.
    if (sh.source == source && shortCleared(sh)) current -= sh.currentA;
  }
  return std::max(0.0, current);
}

Json Simulation::sourceContributors(int source) const {
  const Electrical& e = solver_.result();
  std::vector<int> fed;
  for (std::size_t l = 0; l < e.loads.size(); ++l) {
    // Collects the indices of the loads this source feeds, then hands them to contributorsOf.
    if (e.loads[l].source == source) fed.push_back(static_cast<int>(l));
  }
  return contributorsOf(fed);
}

void Simulation::raiseSourceOverload(int source, const std::string& cause, const SourceOverload& o, double atS,
                                     bool withContributors) {
  Json measured = Json::object();
  measured["currentA"] = r1(o.currentA);
  measured["ratedA"] = r1(o.ratedA);
  // The ratio is 0 when the rated current is 0, which avoids a division by zero.
  measured["ratio"] = o.ratedA > 0 ? r2(o.currentA / o.ratedA) : 0.0;
  measured["voltageV"] = r1(o.voltageV);
  measured["inputVoltageV"] = r1(o.voltageV);
  // Power and limit are rounded half up to whole watts.
  measured["powerW"] = std::floor(o.powerW + 0.5);
  measured["limitW"] = std::floor(o.limitW + 0.5);
  if (o.durationS) measured["durationS"] = r1(*o.durationS);
  // `against` and `loopVoltageV` are added only for an out-of-sync fault whose other source index
  // is valid.
  if (o.fault && o.fault->outOfSync && o.fault->outOfSyncWith >= 0) {
    measured["against"] = plan_.sources[o.fault->outOfSyncWith].record->id;
    measured["loopVoltageV"] = r1(o.fault->loopVoltageV);
  }
  Json fields = Json::object();
  fields["cause"] = cause;
  fields["measured"] = std::move(measured);
  fields["sourceId"] = plan_.sources[source].record->id;
  fields["contributors"] = withContributors ? sourceContributors(source) : Json::array();
  raise("source.overload", plan_.sources[source].record->id, std::move(fields));
  // This relies on raise appending the event to state_.events, and it stamps the event with the
  // moment of the overload, which may be t + dt rather than the current time.
  state_.events.back()["timeS"] = r3(atS);
}

bool Simulation::generatorStep(double dt) {
  const Electrical& e = solver_.result();
  const double t = state_.timeS;
  bool changed = false;
  for (int s : sourceRoles_.generators) {
    GeneratorRecord& g = *state_.generators[s];
    const Source& src = *plan_.sources[s].record;
    // Moving from starting to running takes the whole step, so no overload check or fuel burn
    // happens in that pass.
    if (g.mode == "starting" && g.runningAtS && t >= *g.runningAtS - kEps) {
      g.runningAtS.reset();
      setGeneratorMode(s, "running", "started");
      changed = true;
      continue;
    }
    if (g.mode != "running") continue;

    const double phases = sourcePhaseCount(src);
    const double rated = src.spec ? src.spec->ratedOutputW.value_or(0) : 0;
    const double surgeW = src.spec ? src.spec->surgeW.value_or(0) : 0;
    // This is the rated current per phase. For example, 6900 W at a nominal 230 V on 3 phases
    // gives 10 A.
    const double ratedA = rated / (nominalV_ * phases);
    const double surgeA = surgeW / (nominalV_ * phases);
    const double power = e.sourcePowerW[s];
    const Short* fault = unprotectedShort(s);
    const double current = unclearedCurrentA(s);

    SourceOverload o;
    o.voltageV = nominalV_;
    o.ratedA = ratedA;
    o.fault = fault;
    bool trip = false;
    double atS = t;
    // An uncleared short, or power or current above the surge rating, trips immediately.
    if (fault || power > surgeW + kEps || current > surgeA + kEps) {
      trip = true;
      o.limitW = surgeW;
    } else if (power > rated + kEps || current > ratedA + kEps) {
      if (!g.overRatedSinceS) g.overRatedSinceS = t;
      if (t + dt - *g.overRatedSinceS >= kGeneratorOverloadS - kEps) {
        trip = true;
        o.limitW = rated;
        o.durationS = t + dt - *g.overRatedSinceS;
        atS = t + dt;
      }
    } else {
      // Returning within the rating restarts the count from zero next time.
      g.overRatedSinceS.reset();
    }
    if (trip) {
      o.currentA = fault ? fault->currentA : current;
      // For a fault, the reported power is at least the fault current times the nominal voltage.
      o.powerW = fault ? std::max(power, o.currentA * nominalV_) : power;
      raiseSourceOverload(s, fault && fault->outOfSync ? "out_of_sync" : "source_overload", o, atS);
      // An automatic start refuses the overload mode, so only a manual start clears it.
      setGeneratorMode(s, "overload", "overload");
      changed = true;
      continue;
    }

    if (dt <= 0) continue;
    // For example, 2 L/h over 1.8 s burns 0.001 L.
    const double burnt = fuelRateLPerH(src, power) * dt / 3600;
    g.fuelL -= burnt;
    // Fuel within kEps of empty counts as empty. The event is stamped at t + dt, and only a refill
    // moves the generator on to stopped.
    if (g.fuelL <= kEps) {
      g.fuelL = 0;
      SourceOverload dry;
      dry.voltageV = nominalV_;
      dry.ratedA = ratedA;
      dry.currentA = current;
      dry.powerW = power;
      dry.limitW = rated;
      raiseSourceOverload(s, "out_of_fuel", dry, t + dt);
      setGeneratorMode(s, "out_of_fuel", "out_of_fuel");
      changed = true;
    }
  }
  return changed;
}

}  // namespace tarvel::engine
