// Expanding scenario events into commands.
#include "engine/scenario.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace tarvel::engine {
namespace {

// The event types copied one-for-one into commands. Any other type, apart from "outage.schedule",
// is dropped by expandScenario.
constexpr std::string_view kCommandTypes[] = {
    "source.availability", "device.set",   "device.reset",    "appliance.set",  "fault.short",    "fault.clear",
    "fault.arc",           "source.surge", "source.voltage",  "station.soc",    "fault.leakage",  "rcd.test",
    "generator.start",     "generator.stop", "fuel.refill",   "switch.set",     "solar.clouds"};

// An outage schedule repeats for at most four weeks after its first outage, and one scenario load
// expands at most this many events across all its schedules.
constexpr double kOutageHorizonS = 4 * 604800.0;
// Only outage expansion spends this budget. Each off/on cycle costs 2 even when only its off
// command is pushed, and events copied straight through cost nothing.
constexpr int kEventBudget = 20000;

ScheduledCommand availability(const std::string& target, double atS, bool value) {
  ScheduledCommand c;
  c.atS = atS;
  c.command.type = "source.availability";
  c.command.target = target;
  c.command.value = value;
  return c;
}

// Example: atS 100, offS 60, onS 240, untilS 730 gives off at 100, on at 160, off at 400, on at
// 460, then off at 700. The on at 760 is not before the horizon, so the closing restore puts it at
// min(760, 730) = 730.
void expandOutages(const ScenarioEvent& e, int& budget, std::vector<ScheduledCommand>& out) {
  const double offS = e.offS.value_or(std::numeric_limits<double>::quiet_NaN());
  // A missing, non-finite or non-positive off duration drops the whole schedule without spending
  // budget.
  if (!std::isfinite(e.atS) || !std::isfinite(offS) || offS <= 0) return;
  // A missing, non-finite or zero on duration means a single outage: the loop breaks after its
  // first off command.
  const double on = (e.onS && std::isfinite(*e.onS)) ? std::max(*e.onS, 0.0) : 0;
  const bool bounded = e.untilS && std::isfinite(*e.untilS);
  // Without untilS, the only end is four weeks after atS.
  const double horizon = std::min(bounded ? *e.untilS : std::numeric_limits<double>::infinity(), e.atS + kOutageHorizonS);
  bool lastOff = false;
  double lastAt = 0;
  for (double t = e.atS; t < horizon && budget > 0;) {
    budget -= 2;
    out.push_back(availability(e.target, t, false));
    lastOff = true;
    lastAt = t;
    // The restore is emitted only when it falls before the horizon, so a cut-short cycle leaves
    // lastOff set.
    if (on > 0 && t + offS < horizon) {
      out.push_back(availability(e.target, t + offS, true));
      lastOff = false;
    }
    if (on <= 0) break;
    t += offS + on;
  }
  // Only a bounded schedule gets a closing restore. An unbounded one that ends on an off stays
  // off.
  if (lastOff && bounded) out.push_back(availability(e.target, std::min(lastAt + offS, *e.untilS), true));
}

}  // namespace

std::vector<ScheduledCommand> expandScenario(const Scenario& scenario) {
  std::vector<ScheduledCommand> out;
  int budget = kEventBudget;
  for (const ScenarioEvent& e : scenario.events) {
    if (e.type == "outage.schedule") {
      expandOutages(e, budget, out);
      continue;
    }
    if (std::find(std::begin(kCommandTypes), std::end(kCommandTypes), e.type) == std::end(kCommandTypes)) continue;
    ScheduledCommand c;
    c.atS = e.atS;
    c.command.type = e.type;
    c.command.target = e.target;
    if (e.value) c.command.value = *e.value;
    if (e.type == "source.voltage" && e.phase) c.command.phase = e.phase;
    out.push_back(std::move(c));
  }
  // Stable sort interleaves outage commands with the other events by time, while equal times keep
  // document order.
  std::stable_sort(out.begin(), out.end(),
                   [](const ScheduledCommand& a, const ScheduledCommand& b) { return a.atS < b.atS; });
  return out;
}

}  // namespace tarvel::engine
