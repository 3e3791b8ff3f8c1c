// Automatic transfer switches: watch the main (I) and reserve (II) inputs, move between them after
// their delays, and start or stop the reserve generator they command.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/rounding.h"
#include "engine/simulation.h"

namespace tarvel::engine {
namespace {

constexpr double kDefaultGeneratorStopDelayS = 60;  // the main must hold this long before the generator stops

}  // namespace

// Each switch is worked through in order, reading the last solved voltages. First it measures both
// inputs, then it steers the reserve generator, then it schedules any move. It returns true when a
// generator mode or a switch position changed.
bool Simulation::transferStep(double) {
  const Electrical& e = solver_.result();
  const Topology& topo = *topology_;
  const double t = state_.timeS;
  bool changed = false;
  for (int d : roles_.transferSwitches) {
    TransferRecord& r = *state_.transfers[d];
    const PlanDevice& pd = plan_.devices[d];
    const AutomaticTransfer& a = *pd.record->spec.automatic;
    const std::string& id = pd.record->id;

    // An input is as good as its weakest pole: a lost phase is a lost main.
    double lowI = std::numeric_limits<double>::infinity(), lowII = lowI;
    for (int term : pd.terminals) {
      const PlanTerminal& pt = plan_.terminals[term];
      if (pt.conductor == Conductor::N || pt.conductor == Conductor::PE) continue;
      const std::string key = pt.ref.substr(id.size() + 1);
      // Keys are read after the "id:" prefix. "II.L1" does not match the prefix "I.", so the two
      // inputs never mix.
      const bool first = key.rfind("I.", 0) == 0;
      const bool second = key.rfind("II.", 0) == 0;
      if (!first && !second) continue;
      const int net = topo.terminalNet[term];
      // A net with no energy counts as 0 V, so one dead phase drags the whole input below uMinV.
      const double v = e.energised(net) ? e.netVoltage[net] : 0;
      (first ? lowI : lowII) = std::min(first ? lowI : lowII, v);
    }
    // An input with no phase terminals keeps infinity as its lowest voltage, and that is reported
    // as 0 V.
    r.voltageI = std::isfinite(lowI) ? lowI : 0;
    r.voltageII = std::isfinite(lowII) ? lowII : 0;
    const bool mainPresent = r.voltageI >= a.uMinV - kEps;
    const bool reservePresent = r.voltageII >= a.uMinV - kEps;

    // In manual mode any pending move and any generator stop timer are dropped. Nothing automatic
    // happens.
    if (r.manual) {
      r.pending.reset();
      r.generatorStopAtS.reset();
      continue;
    }

    std::string& position = state_.deviceStates[d];
    if (a.startGenerator) {
      const int g = sourceIndexOf(*a.startGenerator);
      if (g >= 0 && state_.generators[g]) {
        const std::string& mode = state_.generators[g]->mode;
        const bool working = mode == "starting" || mode == "running";
        if (mainPresent && position == "I" && working) {
          if (!r.generatorStopAtS) r.generatorStopAtS = t + a.stopDelayS.value_or(kDefaultGeneratorStopDelayS);
          if (t >= *r.generatorStopAtS - kEps) {
            r.generatorStopAtS.reset();
            stopGenerator(g, true);
            changed = true;
          }
        } else {
          r.generatorStopAtS.reset();
          if (!mainPresent && !working) {
            const std::string before = mode;
            startGenerator(g, true);
            // A start counts as a change only when it actually moves the generator's mode.
            if (state_.generators[g]->mode != before) changed = true;
          }
        }
      }
    }

    std::optional<TransferPending> target;
    double delay = 0;
    // A present main wins over the reserve. The switch goes to II only while the main is absent
    // and the reserve is present.
    if (position != "I" && mainPresent) {
      target = TransferPending{"I", 0, "main_restored"};
      delay = a.returnDelayS;
    } else if (position != "II" && !mainPresent && reservePresent) {
      target = TransferPending{"II", 0, position == "I" ? "main_lost" : "reserve_only"};
      delay = a.transferDelayS;
    }
    if (!target) {
      r.pending.reset();
      continue;
    }
    // The pending move is replaced only when its target or reason changes. Otherwise its due time
    // stays fixed across ticks, so the delay runs once.
    if (!r.pending || r.pending->to != target->to || r.pending->reason != target->reason) {
      target->dueS = t + delay;
      r.pending = target;
    }
    if (t < r.pending->dueS - kEps) continue;

    Json fields = Json::object();
    // An empty position is reported as "0".
    fields["from"] = position.empty() ? std::string("0") : position;
    fields["to"] = r.pending->to;
    fields["reason"] = r.pending->reason;
    fields["voltageI"] = r1(r.voltageI);
    fields["voltageII"] = r1(r.voltageII);
    fields["afterS"] = r1(r.pending->to == "I" ? a.returnDelayS : a.transferDelayS);
    position = r.pending->to;
    r.pending.reset();
    // The version is bumped because the new position changes which contacts close.
    ++state_.topologyVersion;
    raise("transfer.switched", id, std::move(fields));
    // The event just raised gets this tick's time, passed through r1.
    state_.events.back()["timeS"] = r1(t);
    changed = true;
  }
  return changed;
}

}  // namespace tarvel::engine
