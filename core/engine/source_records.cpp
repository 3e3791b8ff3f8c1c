// Starting values of source records and station outputs.
#include "engine/source_records.h"

#include <algorithm>

namespace tarvel::engine {

bool isStationType(const std::string& type) {
  // Exactly these three type names count as stations.
  return type == "power_station" || type == "inverter" || type == "stabilizer";
}

int sourcePhaseCount(const Source& s) {
  // Grid and generator read their phases from the source, while inverter and stabilizer read them
  // from the spec. Any value other than 3 gives 1, and every other type, power_station included,
  // gives 1.
  if (s.type == "grid" || s.type == "generator") return s.phases.value_or(1) == 3 ? 3 : 1;
  if (s.type == "inverter" || s.type == "stabilizer") return s.spec && s.spec->phases.value_or(1) == 3 ? 3 : 1;
  return 1;
}

std::string earthTerminalKey(const Source& s) {
  if (s.type == "grid" || s.type == "generator") return "PE";
  if (isStationType(s.type)) return "ac_out.PE";
  if (s.type == "pv_inverter") return "ac.PE";
  // An empty key means the source has no earth terminal of its own, for example a battery.
  return {};
}

GeneratorRecord initialGeneratorRecord(const Source& s) {
  GeneratorRecord g;
  const double tank = s.spec ? s.spec->tankL.value_or(0) : 0;
  const double fuel = s.state ? s.state->fuelL.value_or(0) : 0;
  // A negative tank counts as 0 and the fuel is clamped to the tank. For example, tank 20 with
  // fuel 25 gives 20.
  g.fuelL = std::clamp(fuel, 0.0, std::max(0.0, tank));
  // The generator starts running only when the state says running and some fuel remains.
  g.mode = (s.state && s.state->running.value_or(false) && g.fuelL > 0) ? "running" : "stopped";
  return g;
}

StationRecord initialStationRecord(const Source& s) {
  StationRecord r;
  // A stabilizer starts off. A power station starts in inverter mode with its state's charge
  // clamped to 0..100. Other types start in inverter mode with the record's default charge.
  if (s.type == "stabilizer") {
    r.mode = "off";
  } else if (s.type == "power_station") {
    r.mode = "inverter";
    r.socPercent = std::clamp(s.state ? s.state->socPercent.value_or(0) : 0.0, 0.0, 100.0);
  } else {
    r.mode = "inverter";  // its charge comes from its battery bank
  }
  return r;
}

BatteryRecord initialBatteryRecord(const Source& s) {
  BatteryRecord b;
  b.socPercent = std::clamp(s.state ? s.state->socPercent.value_or(0) : 0.0, 0.0, 100.0);
  return b;
}

StationOutput stationOutputOf(const Source& s, const StationRecord& r) {
  StationOutput o;
  const double acCharge = s.spec ? s.spec->acChargeMaxW.value_or(0) : 0;
  if (s.type == "stabilizer") {
    o.outputOn = r.mode == "passthrough";
    o.passthrough = o.outputOn;
  } else if (s.type == "power_station") {
    o.outputOn = r.mode == "passthrough" || r.mode == "inverter";
    o.passthrough = r.mode == "passthrough";
    // AC charging at acChargeMaxW happens only in passthrough while below 100 %; an inverter
    // additionally needs dcOk.
    o.chargingW = o.passthrough && r.socPercent < 100 ? acCharge : 0;
  } else if (s.type == "inverter") {
    o.outputOn = r.mode == "passthrough" || r.mode == "inverter";
    o.passthrough = r.mode == "passthrough";
    o.chargingW = o.passthrough && r.dcOk && r.socPercent < 100 ? acCharge : 0;
    // A spec without a mode falls back to backup.
    o.inverterMode = s.spec && s.spec->mode ? *s.spec->mode : "backup";
    o.canCharge = r.dcOk && r.socPercent < 100;
    o.canDischarge = r.dcOk && r.socPercent > 0;
  }
  return o;
}

double inverterEfficiencyOf(const Source& s) {
  const double eff = s.spec ? s.spec->inverterEfficiency.value_or(1) : 1;
  // A missing, zero or negative efficiency becomes 1, so dividing by it never divides by zero.
  return eff > 0 ? eff : 1;
}

double efficiencyOf(const Source& s) {
  const double eff = s.spec ? s.spec->efficiency.value_or(1) : 1;
  return eff > 0 ? eff : 1;
}

double batteryWh(const Source& battery) {
  if (!battery.spec) return 0;
  return battery.spec->voltageV.value_or(0) * battery.spec->capacityAh.value_or(0);
}

double fuelRateLPerH(const Source& s, double powerW) {
  if (!s.spec) return 0;
  const double rated = s.spec->ratedOutputW.value_or(0);
  const double idle = s.spec->idleLPerH.value_or(0);
  const double full = s.spec->fullLPerH.value_or(0);
  // With rated 5000 W, idle 0.5 L/h and full 2 L/h: 2500 W gives share 0.5 and 1.25 L/h, while
  // 7000 W is capped at share 1.2, giving 2.3 L/h. A negative power or a rated output of 0 gives
  // idle consumption.
  const double share = rated > 0 ? std::clamp(powerW / rated, 0.0, 1.2) : 0;
  return idle + (full - idle) * share;
}

}  // namespace tarvel::engine
