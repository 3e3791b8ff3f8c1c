// Batch mode for the energy lab. A day is 864,000 ticks; most of them repeat the one before, so the
// run ticks only where something can change (a scheduled event, a profile edge, a timer, a tank or a
// battery running out) and jumps over the rest, moving meters, charge, fuel and heat as the skipped
// ticks would have. Whatever heats, starts or counts an over-limit interval keeps it ticking.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/rounding.h"
#include "engine/simulation.h"
#include "engine/solar.h"
#include "engine/source_records.h"

namespace tarvel::engine {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

}  // namespace

Json batchSampleToJson(const BatchSample& sample) {
  auto map = [](const Entries<double>& entries) {
    Json out = Json::object();
    for (const auto& [id, v] : entries) out[id] = v;
    return out;
  };
  Json out = Json::object();
  out["timeS"] = sample.timeS;
  out["sources"] = map(sample.sources);
  out["soc"] = map(sample.soc);
  out["fuel"] = map(sample.fuel);
  out["loadW"] = sample.loadW;
  return out;
}

BatchRun Simulation::run(double untilS, double sampleIntervalS, const std::function<void(double)>& onSample) {
  BatchRun out;
  const double tickS = options_.tickS;
  const double interval = sampleIntervalS > 0 ? std::max(sampleIntervalS, tickS) : 60;
  const double until = std::isfinite(untilS) ? untilS : state_.timeS;
  out.fromS = state_.timeS;

  out.samples.push_back(sample());
  double nextSampleS = state_.timeS + interval;

  while (state_.timeS < until - kEps) {
    double target = std::min({nextChangeS(), until, nextSampleS});
    target = roundTo(std::ceil(target / tickS - kEps) * tickS, 2);
    if (out.ticks > 0 && stable() && target > state_.timeS + tickS + kEps) {
      const double lastWholeTick = roundTo(std::floor(until / tickS + kEps) * tickS, 2);
      skip(roundTo(std::min(target, lastWholeTick) - state_.timeS, 2));
    }
    if (state_.timeS >= until - kEps) break;

    state_.events.clear();
    tick(tickS);
    ++out.ticks;
    for (Json& event : state_.events) out.events.push_back(std::move(event));
    state_.events.clear();

    while (nextSampleS <= state_.timeS + kEps) {
      out.samples.push_back(sample());
      nextSampleS += interval;
      if (onSample) onSample(state_.timeS);
    }
  }
  if (out.samples.back().timeS < state_.timeS - kEps) {
    out.samples.push_back(sample());
    if (onSample) onSample(state_.timeS);
  }

  out.toS = state_.timeS;
  buildSnapshot();
  snapshot_.events = out.events;
  return out;
}

bool Simulation::stable() const {
  if (!state_.pending.empty()) return false;
  if (std::any_of(state_.testPressed.begin(), state_.testPressed.end(), [](char c) { return c != 0; })) return false;
  for (const auto& run : state_.appliances) {
    if (run && run->inrush) return false;
  }
  const Electrical& e = solver_.result();
  auto heating = [&](int d) {
    if (state_.deviceStates[d] != "on") return false;
    const double start = heatingStartA(d);
    return start > 0 && e.ownerCurrentA[plan_.devices[d].owner] > start;
  };
  if (std::any_of(roles_.protective.begin(), roles_.protective.end(), heating)) return false;
  if (std::any_of(roles_.thermalRelays.begin(), roles_.thermalRelays.end(), heating)) return false;
  for (const auto& r : state_.stations) {
    if (r && r->overRatedSinceS) return false;
  }
  for (const auto& r : state_.batteries) {
    if (r && r->overSinceS) return false;
  }
  for (const auto& r : state_.generators) {
    if (r && r->overRatedSinceS) return false;
  }
  return true;
}

double Simulation::nextChangeS() const {
  const double now = state_.timeS;
  double next = kNever;
  auto consider = [&](std::optional<double> t) {
    if (t) next = std::min(next, *t);
  };

  if (state_.nextScheduled < state_.schedule.size()) consider(state_.schedule[state_.nextScheduled].atS);
  for (const auto& run : state_.appliances) {
    if (!run) continue;
    consider(run->nextChangeS);
    if (run->inrush) consider(run->inrushUntilS);
  }
  for (const auto& r : state_.relays) {
    if (r) consider(r->restoreAtS);
  }
  for (const auto& r : state_.transfers) {
    if (!r) continue;
    if (r->pending) consider(r->pending->dueS);
    consider(r->generatorStopAtS);
  }

  const Electrical& e = solver_.result();
  for (std::size_t s = 0; s < plan_.sources.size(); ++s) {
    const Source& src = *plan_.sources[s].record;
    const double outputW = e.sourcePowerW[s];
    if (const auto& g = state_.generators[s]) {
      if (g->mode == "starting") consider(g->runningAtS);
      if (g->mode == "running") {
        const double rate = fuelRateLPerH(src, outputW);
        if (rate > 0) consider(now + g->fuelL / rate * 3600);
      }
    }
    if (state_.batteries[s]) {
      if (const auto limit = batteryLimitS(static_cast<int>(s))) consider(now + *limit);
    }
    if (src.type == "solar") {
      const double sun = now + state_.sunOffsetS;
      const double change = nextSolarChangeS(src, sun);
      if (std::isfinite(change)) consider(now + (change - sun));
    }
    if (const auto& st = state_.stations[s]) {
      consider(st->restoreAtS);
      // An empty solar hybrid restarts once its charger has brought the bank back to 10 %.
      if (src.type == "inverter" && src.spec && src.spec->pvMaxW && st->mode == "empty" && st->socPercent < 10 &&
          !e.dc.empty() && e.dc[s] && !e.inverterFlow.empty() && e.inverterFlow[s].batteryW < 0) {
        consider(now + (10 - st->socPercent) / 100 * e.dc[s]->wh * 3600 / -e.inverterFlow[s].batteryW);
      }
      const double capacityWh = src.spec ? src.spec->capacityWh.value_or(0) : 0;
      if (src.type == "power_station" && capacityWh > 0) {
        const StationOutput out = stationOutputOf(src, *st);
        if (st->mode == "inverter" && outputW > 0) {
          consider(now + st->socPercent / 100 * capacityWh * 3600 / (outputW / inverterEfficiencyOf(src)));
        } else if (st->mode == "passthrough" && out.chargingW > 0) {
          consider(now + (100 - st->socPercent) / 100 * capacityWh * 3600 / out.chargingW);
        }
      }
    }
  }
  return next;
}

void Simulation::skip(double d) {
  if (d <= 0) return;
  integrateMeters(d);

  const Electrical& e = solver_.result();
  for (std::size_t s = 0; s < plan_.sources.size(); ++s) {
    const Source& src = *plan_.sources[s].record;
    const double outputW = e.sourcePowerW[s];
    if (auto& g = state_.generators[s]; g && g->mode == "running") {
      g->fuelL = std::max(0.0, g->fuelL - fuelRateLPerH(src, outputW) * d / 3600);
    }
    if (state_.batteries[s]) moveBatteryCharge(static_cast<int>(s), d);
    if (auto& st = state_.stations[s]; st && src.type == "power_station") {
      const double capacityWh = src.spec ? src.spec->capacityWh.value_or(0) : 0;
      if (capacityWh <= 0) continue;
      const StationOutput out = stationOutputOf(src, *st);
      if (st->mode == "inverter") {
        st->socPercent -= outputW / inverterEfficiencyOf(src) * d / 3600 / capacityWh * 100;
      } else if (st->mode == "passthrough" && st->socPercent < 100) {
        st->socPercent += out.chargingW * d / 3600 / capacityWh * 100;
      }
      st->socPercent = std::clamp(st->socPercent, 0.0, 100.0);
    }
  }

  const double cooling = std::exp(-d / options_.thermalK);
  for (auto& t : state_.thermal) {
    if (t) t->h *= cooling;
  }
  state_.timeS = roundTo(state_.timeS + d, 2);
}

BatchSample Simulation::sample() const {
  BatchSample out;
  out.timeS = state_.timeS;
  const Electrical& e = solver_.result();
  for (std::size_t s = 0; s < plan_.sources.size(); ++s) {
    const Source& src = *plan_.sources[s].record;
    out.sources.emplace_back(src.id, r1(e.sourcePowerW[s]));
    if (src.type == "power_station" && state_.stations[s]) out.soc.emplace_back(src.id, r2(state_.stations[s]->socPercent));
    if (src.type == "battery" && state_.batteries[s]) out.soc.emplace_back(src.id, r2(state_.batteries[s]->socPercent));
    if (state_.generators[s]) out.fuel.emplace_back(src.id, r3(state_.generators[s]->fuelL));
  }
  double loadW = 0;
  for (const Load& load : e.loads) {
    if (load.kind == LoadKind::Appliance) loadW += load.powerW;
  }
  out.loadW = r1(loadW);
  return out;
}

}  // namespace tarvel::engine
