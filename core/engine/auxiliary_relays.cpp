// Contactors, interface relays, PLCs, power supplies, time relays and current relays: devices whose
// contacts follow a coil, a clock or a measured current rather than a hand.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/rounding.h"
#include "engine/simulation.h"

namespace tarvel::engine {
namespace {


bool insideWindow(const TimeWindow& w, double d) {
  if (w.fromS <= w.toS) return d >= w.fromS - kEps && d < w.toS - kEps;
  return d >= w.fromS - kEps || d < w.toS - kEps;  // wraps past midnight
}

// Seconds from the time of day d to the next window edge, wrapping to the next day.
double untilNextEdge(const std::vector<TimeWindow>& windows, double d) {
  double best = std::numeric_limits<double>::infinity();
  for (const TimeWindow& w : windows) {
    for (double edge : {w.fromS, w.toS}) {
      double delta = std::fmod(edge - d, kDayS);
      if (delta <= kEps) delta += kDayS;
      best = std::min(best, delta);
    }
  }
  return best;
}

}  // namespace

bool Simulation::auxiliaryRelayStep(double) {
  const Electrical& e = solver_.result();
  const Topology& topo = *topology_;
  const double t = state_.timeS;
  bool changed = false;
  // A coil pulls in when a source reaching its live end has its neutral on the other end, at no
  // less than the coil's drop-out voltage.
  auto energised = [&](const std::string& id, const char* live, const char* neutral, double minV) {
    const int l = topo.netOf(id + ":" + live);
    const int n = topo.netOf(id + ":" + neutral);
    if (l < 0 || n < 0 || e.netVoltage[l] < minV - kEps) return false;
    for (int src : e.energizedBy[l]) {
      const auto& ns = e.neutralOf[n];
      if (std::find(ns.begin(), ns.end(), src) != ns.end()) return true;
    }
    return false;
  };

  for (int d : roles_.auxiliaryRelays) {
    const PlanDevice& pd = plan_.devices[d];
    const DeviceSpec& spec = pd.record->spec;
    const std::string& id = pd.record->id;
    const std::string& kind = spec.kind;
    auto& slot = state_.relays[d];
    const bool first = !slot;
    if (!slot) slot = RelayRecord{};
    RelayRecord& r = *slot;
    const bool on = state_.deviceStates[d] == "on";
    bool closed = r.closed;
    std::string reason;
    Json extra = Json::object();

    if (kind == "contactor" || kind == "intermediate_relay") {
      const bool coil = energised(id, "A1", "A2", spec.coilMinV.value_or(0));
      closed = on && coil;
      reason = !on ? "disabled" : coil ? "coil_on" : "coil_off";
    } else if (kind == "plc" || kind == "power_supply") {
      const bool supply = energised(id, "L", "N", spec.minV.value_or(0));
      closed = on && supply;
      reason = !on ? "disabled" : supply ? "coil_on" : "coil_off";
    } else if (kind == "time_relay") {
      double day = std::fmod(t, kDayS);
      if (day < 0) day += kDayS;
      const auto& windows = spec.windows ? *spec.windows : std::vector<TimeWindow>{};
      const bool inside = std::any_of(windows.begin(), windows.end(), [&](const TimeWindow& w) { return insideWindow(w, day); });
      closed = on && inside;
      reason = "schedule";
      const double next = untilNextEdge(windows, day);
      if (std::isfinite(next)) r.restoreAtS = t + next;
      else r.restoreAtS.reset();
    } else if (kind == "current_relay") {
      const double current = e.ownerCurrentA[pd.owner];
      const double threshold = spec.thresholdA.value_or(std::numeric_limits<double>::infinity());
      if (!on) {
        closed = false;
        reason = "disabled";
        r.restoreAtS.reset();
      } else if (current >= threshold - kEps) {
        closed = false;
        reason = "current_high";
        r.restoreAtS.reset();
        extra["currentA"] = r1(current);
        extra["thresholdA"] = threshold;
      } else if (!r.closed) {
        reason = "current_low";
        if (first) {
          closed = true;
        } else {
          if (!r.restoreAtS) r.restoreAtS = t + spec.restoreDelayS.value_or(0);
          if (t >= *r.restoreAtS - kEps) {
            closed = true;
            r.restoreAtS.reset();
            extra["currentA"] = r1(current);
            if (spec.thresholdA) extra["thresholdA"] = *spec.thresholdA;
          }
        }
      }
    }

    if (first) {
      r.evaluated = true;
      r.closed = closed;
      if (closed) {
        ++state_.topologyVersion;
        changed = true;
      }
      continue;
    }
    if (closed == r.closed) continue;
    r.closed = closed;
    ++state_.topologyVersion;
    changed = true;
    Json fields = Json::object();
    fields["closed"] = closed;
    fields["reason"] = reason;
    for (auto it = extra.begin(); it != extra.end(); ++it) fields[it.key()] = it.value();
    raise("relay.switched", id, std::move(fields));
    state_.events.back()["timeS"] = r1(t);
  }
  return changed;
}

}  // namespace tarvel::engine
