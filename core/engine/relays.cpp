// Voltage relays, phase-monitoring relays and phase selectors: each measures the phases it sees
// against its own neutral, opens (or drops a phase) at once on a fault and closes again only after
// its restore delay.
#include <algorithm>
#include <cmath>

#include "engine/rounding.h"
#include "engine/simulation.h"

namespace tarvel::engine {
namespace {

constexpr double kPresentV = 50;  // below this a phase counts as absent
constexpr double kOutOfRange = 1e6;  // any phase outside the range outranks every phase inside it

// One phase terminal's reading: the net voltage, the source energising it and that source's phase.
// All stay 0 or -1 when no such source has its neutral on the relay's neutral.
struct PhaseReading {
  double voltageV = 0;
  int source = -1;
  int sourcePhase = -1;
};

Json phaseVoltagesJson(const std::array<double, 3>& v) {
  Json out = Json::array();
  for (double x : v) out.push_back(r1(x));
  return out;
}

}  // namespace

// A phase terminal reads its net's voltage when a source energising that net has its neutral on
// the given neutral net: a relay without its neutral measures nothing.
static PhaseReading readPhase(const Electrical& e, int phaseNet, int neutralNet) {
  // Only the first source in `energizedBy` whose neutral lies on `neutralNet` is used.
  PhaseReading r;
  if (phaseNet < 0 || neutralNet < 0) return r;
  for (int src : e.energizedBy[phaseNet]) {
    const auto& n = e.neutralOf[neutralNet];
    if (std::find(n.begin(), n.end(), src) == n.end()) continue;
    r.voltageV = e.netVoltage[phaseNet];
    r.source = src;
    r.sourcePhase = e.netPhase[phaseNet];
    break;
  }
  return r;
}

// A relay whose input is back in range closes once it has stayed so for its restore delay (the timer
// starts on the first pass in range). Returns whether it closed now.
bool Simulation::restoreAfterDelay(RelayRecord& r, const std::string& id, double delayS, double t, double voltageV) {
  // The deadline is set on the first in-range pass and kept after that. Callers clear it whenever
  // the input leaves range, so the delay only counts an unbroken in-range spell. For example, with
  // a 30 s delay first met at t = 100, the relay closes on the first pass at t ≥ 130.
  if (!r.restoreAtS) r.restoreAtS = t + delayS;
  if (t < *r.restoreAtS - kEps) return false;
  r.closed = true;
  r.restoreAtS.reset();
  ++state_.topologyVersion;
  Json fields = Json::object();
  fields["voltageV"] = r1(voltageV);
  fields["afterS"] = delayS;
  raise("relay.restored", id, std::move(fields));
  state_.events.back()["timeS"] = r1(t);
  return true;
}

// For each voltage relay: measure it, store the reading, then move between closed,
// open-and-waiting and off. A reading out of range or absent opens it at once, a reading back in
// range closes it after the restore delay, and switching it off forces it open. `changed` is set
// whenever `closed` flips.
void Simulation::voltageRelays(double, bool& changed) {
  const Electrical& e = solver_.result();
  const Topology& topo = *topology_;
  const double t = state_.timeS;
  for (int d : roles_.voltageRelays) {
    const PlanDevice& pd = plan_.devices[d];
    const DeviceSpec& spec = pd.record->spec;
    const std::string& id = pd.record->id;
    RelayRecord& r = *state_.relays[d];
    const bool three = spec.phases.value_or(1) == 3;
    const bool contact = spec.output.value_or("power") == "contact";
    // Only a single-phase relay with power output and a through neutral measures at N.in.
    // Contact-output relays read phase terminals without the ".in" suffix.
    const bool through = !three && !contact && spec.neutral.value_or("") == "through";
    const double uMin = spec.uMinV.value_or(0), uMax = spec.uMaxV.value_or(0);

    // 1-2. Measure every phase; the worst one is the reading.
    const int neutralNet = topo.netOf(id + (through ? ":N.in" : ":N"));
    bool measured = false;
    double reading = 0, worst = -1;
    int readingSource = -1;
    std::array<double, 3> phases{};
    const int count = three ? 3 : 1;
    // With no neutral net, or no source neutral on it, nothing is measured and every phase reads
    // 0.
    if (neutralNet >= 0 && !e.neutralOf[neutralNet].empty()) {
      for (int p = 0; p < count; ++p) {
        const std::string name = three ? std::string(phaseName(p)) : "L";
        const PhaseReading pr = readPhase(e, topo.netOf(id + ":" + name + (contact ? "" : ".in")), neutralNet);
        phases[p] = pr.voltageV;
        if (pr.voltageV >= kPresentV - kEps) measured = true;
        const double v = pr.voltageV;
        // Example with uMin 195 and uMax 253 (middle 224): 230 V scores 6, 260 V scores 1e6 + 7
        // and 0 V scores 1e6 + 195, so a lost phase wins. Because `worst` starts at -1, the first
        // phase is always taken.
        const double score = v < uMin ? uMin - v + kOutOfRange : v > uMax ? v - uMax + kOutOfRange : std::fabs(v - (uMin + uMax) / 2);
        if (score > worst) {
          worst = score;
          reading = v;
          readingSource = pr.source;
        }
      }
    }
    if (measured) {
      r.voltageV = reading;
      if (three) r.phaseVoltages = phases;
    } else {
      r.voltageV.reset();
      r.phaseVoltages.reset();
    }
    // A relay with no phase at 50 V or more is never in range, even when uMin is 0.
    const bool inRange = measured && reading >= uMin - kEps && reading <= uMax + kEps;
    const bool on = state_.deviceStates[d] == "on";

    if (on && r.closed) {
      if (inRange) continue;
      r.closed = false;
      r.restoreAtS.reset();
      ++state_.topologyVersion;
      changed = true;
      // The relay opens on every out-of-range pass, but the event is only raised when some phase
      // was present.
      if (!measured) continue;  // nothing to measure: it drops out without a reading
      // A contact-output relay carries no load current, so it reports 0 A.
      const double current = contact ? 0 : phaseCurrentA(pd.owner);
      const double rated = spec.ratedA.value_or(0);
      Json m = Json::object();
      m["currentA"] = r1(current);
      m["ratedA"] = rated;
      m["ratio"] = rated > 0 ? r1(current / rated) : 0.0;
      if (three) m["phaseVoltages"] = phaseVoltagesJson(phases);
      m["voltageV"] = r1(reading);
      m["inputVoltageV"] = r1(reading);
      m["threshold"] = reading < uMin ? uMin : uMax;
      Json fields = Json::object();
      // A three-phase relay whose worst phase is below 50 V reports phase_loss rather than
      // undervoltage.
      fields["cause"] = three && reading < kPresentV ? "phase_loss" : reading < uMin ? "undervoltage" : "overvoltage";
      fields["measured"] = std::move(m);
      fields["sourceId"] = readingSource >= 0 ? Json(plan_.sources[readingSource].record->id) : Json(nullptr);
      fields["contributors"] = contributorsOf(e.loadsThrough[pd.owner]);
      raise("relay.opened", id, std::move(fields));
      state_.events.back()["timeS"] = r1(t);
    } else if (on) {
      if (!inRange) {
        r.restoreAtS.reset();
        continue;
      }
      if (restoreAfterDelay(r, id, spec.restoreDelayS.value_or(0), t, reading)) changed = true;
    } else {
      r.restoreAtS.reset();
      if (r.closed) {
        r.closed = false;
        ++state_.topologyVersion;
        changed = true;
      }
    }
  }
}

namespace {

struct ThreePhases {
  std::array<PhaseReading, 3> phase;
  std::array<double, 3> voltage{};
  bool any = false;  // some phase reaches 50 V
};

// Reads L1, L2 and L3 against the relay's ":N" terminal.
ThreePhases readThreePhases(const Electrical& e, const Topology& topo, const std::string& id) {
  ThreePhases out;
  const int neutral = topo.netOf(id + ":N");
  for (int p = 0; p < 3; ++p) {
    out.phase[p] = readPhase(e, topo.netOf(id + ":" + std::string(phaseName(p))), neutral);
    out.voltage[p] = out.phase[p].voltageV;
    if (out.voltage[p] >= kPresentV - kEps) out.any = true;
  }
  return out;
}

}  // namespace

// For each phase-monitoring relay: store all three voltages and the lowest as its reading. It
// opens on the first fault found, checked in the order phase loss, duplicated phase, sequence,
// undervoltage, overvoltage and asymmetry. Otherwise it closes after the restore delay.
void Simulation::phaseRelays(double, bool& changed) {
  const Electrical& e = solver_.result();
  const Topology& topo = *topology_;
  const double t = state_.timeS;
  for (int d : roles_.phaseRelays) {
    const PlanDevice& pd = plan_.devices[d];
    const DeviceSpec& spec = pd.record->spec;
    const std::string& id = pd.record->id;
    RelayRecord& r = *state_.relays[d];
    ThreePhases m = readThreePhases(e, topo, id);
    r.phaseVoltages = m.voltage;
    const double lowest = *std::min_element(m.voltage.begin(), m.voltage.end());
    const double highest = *std::max_element(m.voltage.begin(), m.voltage.end());
    if (m.any) r.voltageV = lowest;
    else r.voltageV.reset();

    // A relay switched off, or with no phase present, is forced open silently and its timer
    // cleared.
    if (state_.deviceStates[d] != "on" || !m.any) {
      r.restoreAtS.reset();
      if (r.closed) {
        r.closed = false;
        ++state_.topologyVersion;
        changed = true;
      }
      continue;
    }

    // The first fault in this order decides.
    std::string cause;
    int faultPhase = -1;
    double faultV = 0;
    std::optional<double> threshold;
    for (int p = 0; p < 3 && cause.empty(); ++p) {
      if (m.voltage[p] < kPresentV - kEps) {
        cause = "phase_loss";
        faultPhase = p;
        faultV = m.voltage[p];
      }
    }
    // Two terminals fed by the same phase of the same source count as a lost phase. The later
    // terminal takes the blame, at 0 V.
    for (int p = 1; p < 3 && cause.empty(); ++p) {
      for (int q = 0; q < p && cause.empty(); ++q) {
        if (m.phase[p].source >= 0 && m.phase[p].source == m.phase[q].source &&
            m.phase[p].sourcePhase == m.phase[q].sourcePhase) {
          cause = "phase_loss";
          faultPhase = p;
          faultV = 0;
        }
      }
    }
    if (cause.empty() && m.phase[0].source >= 0 && m.phase[0].source == m.phase[1].source &&
        m.phase[1].source == m.phase[2].source && m.phase[0].sourcePhase >= 0 && m.phase[1].sourcePhase >= 0 &&
        m.phase[2].sourcePhase >= 0) {
      // `step` gives the forward distance mod 3; from phase 2 to phase 0 it is ((0 − 2) % 3 + 3) %
      // 3 = 1. So L1 L3 L2 trips, while phases from mixed sources skip this check.
      auto step = [](int a, int b) { return ((b - a) % 3 + 3) % 3; };
      if (step(m.phase[0].sourcePhase, m.phase[1].sourcePhase) != 1 ||
          step(m.phase[1].sourcePhase, m.phase[2].sourcePhase) != 1) {
        cause = "phase_sequence";
        faultV = lowest;
      }
    }
    // This finds the first phase holding exactly that value, so ties blame the lower phase.
    auto phaseOf = [&](double v) {
      return static_cast<int>(std::find(m.voltage.begin(), m.voltage.end(), v) - m.voltage.begin());
    };
    if (cause.empty() && spec.uMinV && lowest < *spec.uMinV - kEps) {
      cause = "undervoltage";
      faultPhase = phaseOf(lowest);
      faultV = lowest;
      threshold = *spec.uMinV;
    }
    if (cause.empty() && spec.uMaxV && highest > *spec.uMaxV + kEps) {
      cause = "overvoltage";
      faultPhase = phaseOf(highest);
      faultV = highest;
      threshold = *spec.uMaxV;
    }
    // The phase furthest from the mean is blamed. For example, with 230, 230 and 200 V and a 20 V
    // limit, the 30 V spread trips and L3 (20 V from the 220 V mean) is blamed.
    if (cause.empty() && spec.asymmetryV && highest - lowest > *spec.asymmetryV + kEps) {
      const double mean = (m.voltage[0] + m.voltage[1] + m.voltage[2]) / 3;
      int far = 0;
      for (int p = 1; p < 3; ++p) {
        if (std::fabs(m.voltage[p] - mean) > std::fabs(m.voltage[far] - mean)) far = p;
      }
      cause = "asymmetry";
      faultPhase = far;
      faultV = m.voltage[far];
      threshold = *spec.asymmetryV;
    }

    // A closed relay with a fault opens and reports it; phase relays always report 0 A.
    if (r.closed) {
      if (cause.empty()) continue;
      r.closed = false;
      r.restoreAtS.reset();
      ++state_.topologyVersion;
      changed = true;
      const double rated = spec.ratedA.value_or(0);
      Json measured = Json::object();
      measured["currentA"] = 0.0;
      measured["ratedA"] = rated;
      measured["ratio"] = 0.0;
      if (faultPhase >= 0) measured["phase"] = std::string(phaseName(faultPhase));
      measured["phaseVoltages"] = phaseVoltagesJson(m.voltage);
      measured["voltageV"] = r1(faultV);
      measured["inputVoltageV"] = r1(faultV);
      if (threshold) measured["threshold"] = *threshold;
      int source = -1;
      for (const PhaseReading& pr : m.phase) {
        if (pr.source >= 0) {
          source = pr.source;
          break;
        }
      }
      Json fields = Json::object();
      fields["cause"] = cause;
      fields["measured"] = std::move(measured);
      fields["sourceId"] = source >= 0 ? Json(plan_.sources[source].record->id) : Json(nullptr);
      raise("relay.opened", id, std::move(fields));
      state_.events.back()["timeS"] = r1(t);
      continue;
    }
    // While the relay is open and still faulty, the timer is cleared so the delay restarts once
    // the fault ends.
    if (!cause.empty()) {
      r.restoreAtS.reset();
      continue;
    }
    if (restoreAfterDelay(r, id, spec.restoreDelayS.value_or(0), t, lowest)) changed = true;
  }
}

// Each selector keeps one active phase, preferring the lowest healthy one. The first pass picks at
// once and raises no event. Later, an out-of-range active phase is dropped at once, and a
// replacement waits switchDelayS, or restoreDelayS after all phases were lost. With returnDelayS
// set, it moves back to a lower phase after that delay.
void Simulation::phaseSelectors(double, bool& changed) {
  const Electrical& e = solver_.result();
  const Topology& topo = *topology_;
  const double t = state_.timeS;
  for (int d : roles_.phaseSelectors) {
    const PlanDevice& pd = plan_.devices[d];
    const DeviceSpec& spec = pd.record->spec;
    const std::string& id = pd.record->id;
    auto& slot = state_.relays[d];
    if (!slot) slot = RelayRecord{};
    RelayRecord& r = *slot;
    const ThreePhases m = readThreePhases(e, topo, id);
    r.phaseVoltages = m.voltage;
    const double uMin = spec.uMinV.value_or(0), uMax = spec.uMaxV.value_or(0);
    // Phase -1 is never healthy.
    auto healthy = [&](int p) { return p >= 0 && m.voltage[p] >= uMin - kEps && m.voltage[p] <= uMax + kEps; };
    int firstHealthy = -1;
    for (int p = 0; p < 3 && firstHealthy < 0; ++p) {
      if (healthy(p)) firstHealthy = p;
    }
    auto select = [&](int p) {
      // Selecting the same phase again is a no-op, so `changed` and the version move only on a
      // real change; `closed` follows whether any phase is active.
      if (r.activePhase == p) return;
      r.activePhase = p;
      r.closed = p >= 0;
      ++state_.topologyVersion;
      changed = true;
    };
    auto announce = [&](int from, int to, const char* reason) {
      Json fields = Json::object();
      fields["from"] = from >= 0 ? Json(std::string(phaseName(from))) : Json(nullptr);
      fields["to"] = to >= 0 ? Json(std::string(phaseName(to))) : Json(nullptr);
      fields["reason"] = reason;
      fields["phaseVoltages"] = phaseVoltagesJson(m.voltage);
      raise("phase.switched", id, std::move(fields));
      state_.events.back()["timeS"] = r1(t);
    };
    // The timer restarts when the target changes or none is running. For example, with a 2 s
    // delay, L2 is pending due at 12 from t = 10. If L1 turns healthy at 11, the target becomes
    // L1, due at 13.
    auto pend = [&](int p, double delay) {
      if (r.pendingPhase != p || !r.restoreAtS) {
        r.pendingPhase = p;
        r.restoreAtS = t + delay;
      }
      return t >= *r.restoreAtS - kEps;
    };
    auto clearPending = [&] {
      r.pendingPhase = -1;
      r.restoreAtS.reset();
    };

    if (state_.deviceStates[d] != "on") {
      clearPending();
      select(-1);
    } else if (!r.evaluated) {
      r.evaluated = true;
      r.allLost = firstHealthy < 0;
      select(firstHealthy);
    } else {
      // The active phase is dropped before a replacement is looked for. With a zero delay, the
      // replacement is taken in the same pass.
      if (r.activePhase >= 0 && !healthy(r.activePhase)) {
        const int from = r.activePhase;
        select(-1);
        clearPending();
        announce(from, -1, "out_of_range");
      }
      if (r.activePhase < 0) {
        if (firstHealthy < 0) {
          // This makes the next healthy phase wait restoreDelayS instead of switchDelayS.
          r.allLost = true;
          clearPending();
        } else {
          const bool afterLoss = r.allLost;
          if (pend(firstHealthy, afterLoss ? spec.restoreDelayS.value_or(0) : spec.switchDelayS.value_or(0))) {
            clearPending();
            r.allLost = false;
            select(firstHealthy);
            announce(-1, firstHealthy, afterLoss ? "restored" : "switched");
          }
        }
      } else if (spec.returnDelayS && firstHealthy >= 0 && firstHealthy < r.activePhase) {
        if (pend(firstHealthy, *spec.returnDelayS)) {
          const int from = r.activePhase;
          clearPending();
          select(firstHealthy);
          announce(from, firstHealthy, "priority");
        }
      } else {
        // With no better phase to move to, any pending switch is dropped.
        clearPending();
      }
    }
    // With no active phase, the reading is the highest phase voltage.
    r.voltageV = r.activePhase >= 0 ? m.voltage[r.activePhase] : *std::max_element(m.voltage.begin(), m.voltage.end());
  }
}

// Runs the three relay kinds in a fixed order; any of them can set `changed`, and none of them
// uses `dt`.
bool Simulation::controlStep(double dt) {
  bool changed = false;
  voltageRelays(dt, changed);
  phaseRelays(dt, changed);
  phaseSelectors(dt, changed);
  return changed;
}

}  // namespace tarvel::engine
