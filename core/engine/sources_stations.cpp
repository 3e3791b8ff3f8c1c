// Power stations, hybrid inverters and stabilizers over time: following their input, overload
// protection, the stabilizer's restore delay and the power station's own charge. Batteries and
// the inverters' banks come first (sources_batteries).
#include <algorithm>
#include <cmath>

#include "engine/rounding.h"
#include "engine/simulation.h"
#include "engine/source_records.h"

namespace tarvel::engine {
namespace {

// An inverter stage tolerates its rated output this long before it shuts down; above its surge
// rating it shuts down at once.
constexpr double kStationOverloadS = 2;
// A hybrid inverter with its own solar charger restarts from an empty battery only once the
// charger has brought it back to this level, so that it does not cycle on a trickle.
constexpr double kSolarRestartPercent = 10;

}  // namespace

void Simulation::setStationMode(int source, const std::string& to, const std::string& reason) {
  StationRecord& r = *state_.stations[source];
  if (r.mode == to) return;
  Json fields = Json::object();
  fields["from"] = r.mode;
  fields["to"] = to;
  fields["reason"] = reason;
  if (plan_.sources[source].record->type == "stabilizer") fields["inputVoltageV"] = r1(stationInput(source).voltageV);
  r.mode = to;
  r.overRatedSinceS.reset();
  raise("source.mode", plan_.sources[source].record->id, std::move(fields));
}

// The source that reaches a station's input between its first input phase and the input's
// neutral (for an inverter with a generator port, that port when the main input is dead).
Simulation::StationInput Simulation::stationInput(int source) {
  StationInput in;
  const PlanSource& ps = plan_.sources[source];
  const Source& s = *ps.record;
  const std::string& first = ps.phases.empty() ? std::string("L") : ps.phases.front();
  const Supply* supply =
      solver_.supplyBetween(plan_.terminal(s.id + ":ac_in." + first), plan_.terminal(s.id + ":ac_in.N"), source);
  if (!supply && s.type == "inverter" && s.spec && s.spec->generatorInput.value_or(false)) {
    supply = solver_.supplyBetween(plan_.terminal(s.id + ":gen." + first), plan_.terminal(s.id + ":gen.N"), source);
  }
  if (!supply) return in;
  in.feeder = supply->source;
  in.voltageV = supply->voltageV;
  // A three-phase stabilizer reports the input phase farthest from the nominal voltage.
  if (s.type == "stabilizer" && ps.phases.size() == 3) {
    for (const std::string& phase : ps.phases) {
      const Supply* p = solver_.supplyBetween(plan_.terminal(s.id + ":ac_in." + phase), plan_.terminal(s.id + ":ac_in.N"), source);
      if (p && std::abs(p->voltageV - nominalV_) > std::abs(in.voltageV - nominalV_)) in.voltageV = p->voltageV;
    }
  }
  return in;
}

void Simulation::setStationStartModes() {
  for (int s : sourceRoles_.stations) {
    const Source& src = *plan_.sources[s].record;
    StationRecord& r = *state_.stations[s];
    const StationInput in = stationInput(s);
    if (src.type == "stabilizer") {
      if (in.feeder < 0) continue;
      const double lo = src.spec ? src.spec->inputMinV.value_or(0) : 0;
      const double hi = src.spec ? src.spec->inputMaxV.value_or(1e9) : 1e9;
      r.mode = in.voltageV >= lo - kEps && in.voltageV <= hi + kEps ? "passthrough" : "protection";
    } else if (in.feeder >= 0) {
      r.mode = "passthrough";
    } else if (src.type == "inverter" && r.socPercent <= 0) {
      r.mode = "empty";
    }
  }
}

bool Simulation::sourceStep(double dt) {
  const Electrical& e = solver_.result();
  const double t = state_.timeS;
  // Batteries first: a BMS that opens takes its bank away from the inverter before it decides.
  bool changed = batteryStep(dt);
  if (updateInverterBanks()) changed = true;
  for (int s : sourceRoles_.stations) {
    StationRecord& r = *state_.stations[s];
    if (r.mode == "overload") continue;  // only a reset brings it back
    const Source& src = *plan_.sources[s].record;
    const bool stabilizer = src.type == "stabilizer";
    const StationOutput out = stationOutputOf(src, r);
    const double phases = src.type == "inverter" && sourcePhaseCount(src) == 3 ? 3 : 1;
    const double rated = src.spec ? src.spec->ratedOutputW.value_or(0) : 0;
    const double surgeW = src.spec ? src.spec->surgeW.value_or(0) : 0;
    const double output = out.outputOn ? e.sourcePowerW[s] : 0;
    const Short* fault = out.outputOn ? unprotectedShort(s) : nullptr;
    const double current = fault ? fault->currentA : (out.outputOn ? unclearedCurrentA(s) : 0);
    // In bypass the grid carries the load, so only the real power counts; on the inverter the
    // current does, whatever the power factor.
    const double load = out.passthrough && !stabilizer ? output : std::max(output, current * nominalV_ * phases);

    SourceOverload o;
    o.voltageV = nominalV_;
    o.ratedA = rated / nominalV_;
    o.fault = fault;
    o.currentA = current;
    bool trip = false;
    double atS = t;
    const double bypassMaxA = src.spec ? src.spec->bypassMaxA.value_or(0) : 0;
    if (out.outputOn && (fault || (surgeW > 0 && load > surgeW + kEps))) {
      trip = true;
      o.limitW = surgeW;
      o.powerW = fault ? std::max(output, current * nominalV_) : output;
    } else if (!stabilizer && out.passthrough && src.spec && src.spec->bypassMaxA && current > bypassMaxA + kEps) {
      trip = true;
      o.limitW = bypassMaxA * nominalV_;
      o.powerW = std::max(output, current * nominalV_);
    } else if (out.outputOn && rated > 0 && load > rated + kEps && !(stabilizer && !out.passthrough)) {
      if (!r.overRatedSinceS) r.overRatedSinceS = t;
      if (t + dt - *r.overRatedSinceS >= kStationOverloadS - kEps) {
        trip = true;
        o.limitW = rated;
        o.powerW = output;
        o.durationS = t + dt - *r.overRatedSinceS;
        atS = t + dt;
      }
    } else {
      r.overRatedSinceS.reset();
    }
    if (trip) {
      raiseSourceOverload(s, fault && fault->outOfSync ? "out_of_sync" : "source_overload", o, atS);
      setStationMode(s, "overload", "overload");
      changed = true;
      continue;
    }

    const StationInput in = stationInput(s);
    const std::string before = r.mode;
    if (stabilizer) {
      const double lo = src.spec ? src.spec->inputMinV.value_or(0) : 0;
      const double hi = src.spec ? src.spec->inputMaxV.value_or(1e9) : 1e9;
      if (in.feeder < 0) {
        r.restoreAtS.reset();
        setStationMode(s, "off", "input_lost");
      } else if (in.voltageV < lo - kEps || in.voltageV > hi + kEps) {
        r.restoreAtS.reset();
        setStationMode(s, "protection", in.voltageV < lo ? "voltage_low" : "voltage_high");
      } else if (r.mode != "passthrough") {
        if (!r.restoreAtS) r.restoreAtS = t + (src.spec ? src.spec->restoreDelayS.value_or(0) : 0);
        if (t >= *r.restoreAtS - kEps) {
          r.restoreAtS.reset();
          setStationMode(s, "passthrough", r.mode == "off" ? "input_restored" : "voltage_ok");
        }
      }
    } else {
      const bool gridTie = src.type == "inverter" && out.inverterMode == "grid_tie";
      const double restart = src.type == "inverter" && src.spec && src.spec->pvMaxW ? kSolarRestartPercent : 0;
      if (in.feeder >= 0) {
        if (r.mode != "passthrough") setStationMode(s, "passthrough", "input_restored");
      } else if (gridTie && r.mode != "grid_lost") {
        setStationMode(s, "grid_lost", "anti_islanding");
      } else if (r.mode == "grid_lost" || r.mode == "passthrough") {
        setStationMode(s, r.socPercent > 0 ? "inverter" : "empty", "input_lost");
      } else if (r.mode == "empty" && r.socPercent > 0 && r.socPercent >= restart - kEps) {
        setStationMode(s, "inverter", "reset");
      } else if (r.mode == "inverter" && r.socPercent <= 0) {
        setStationMode(s, "empty", src.type == "inverter" && !r.dcOk ? "dc_lost" : "battery_empty");
      }

      // A power station's own battery: drained through the inverter stage, recharged from the input.
      if (src.type == "power_station" && dt > 0 && src.spec) {
        const double capacity = src.spec->capacityWh.value_or(0);
        if (capacity > 0 && r.mode == "inverter") {
          r.socPercent = std::clamp(r.socPercent - output / inverterEfficiencyOf(src) * dt / 3600 / capacity * 100, 0.0, 100.0);
          if (r.socPercent <= 0) setStationMode(s, "empty", "battery_empty");
        } else if (capacity > 0 && r.mode == "passthrough" && r.socPercent < 100) {
          r.socPercent = std::clamp(r.socPercent + src.spec->acChargeMaxW.value_or(0) * dt / 3600 / capacity * 100, 0.0, 100.0);
          if (r.socPercent >= 100) changed = true;  // charging stops: its input load changes
        }
      }
    }
    if (r.mode != before) changed = true;
  }
  return changed;
}

}  // namespace tarvel::engine
