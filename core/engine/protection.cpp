// How breakers, fuses, thermal relays, residual-current and arc-fault devices react to the solved
// network: instantaneous release on fault current, heat accumulated from overcurrent, leakage,
// arcs and test buttons. A trip opens the device's contacts for the next solve.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/protective_devices.h"
#include "engine/rounding.h"
#include "engine/simulation.h"

namespace tarvel::engine {
namespace {

// One pending trip found during a protection pass. Trips are collected first and reported only
// after every check has run, so each device is listed at most once. `fault` points into the
// solver's shorts and is null for trips not caused by a short. `residualMa` stays -1 except for
// leakage and test trips, and the report uses that to tell residual trips from current trips.
struct Trip {
  int device = -1;
  std::string cause;
  double currentA = 0;
  double threshold = 0;
  double atS = 0;
  std::optional<double> durationS;
  const Short* fault = nullptr;
  double residualMa = -1;
  std::optional<std::string> line;
};

}  // namespace

// A thermal relay is rated by its setting, or by the top of its range when no setting is given.
// Every other device uses its rated current, and 0 when none is given, which later turns heating
// off for it.
double Simulation::protectiveRatingA(int device) const {
  const DeviceSpec& s = plan_.devices[device].record->spec;
  if (s.kind == "thermal_relay") return s.settingA ? *s.settingA : s.maxA.value_or(0);
  return s.ratedA.value_or(0);
}

double Simulation::heatingStartA(int device) const {
  const bool fuse = plan_.devices[device].record->spec.kind == "fuse";
  return (fuse ? kFuseHeatStart : kBreakerHeatStart) * protectiveRatingA(device);
}

// Infinity keeps a thermal relay out of every instantaneous check. Fuses release at 10 × In and
// motor breakers at 13 × the top of their range; other devices use the curve's upper multiple, so
// a C16 releases at 160 A.
double Simulation::instantaneousA(int device) const {
  const DeviceSpec& s = plan_.devices[device].record->spec;
  if (s.kind == "thermal_relay") return std::numeric_limits<double>::infinity();
  const double rated = s.ratedA.value_or(0);
  if (s.kind == "fuse") return kFuseInstantaneous * rated;
  if (s.kind == "breaker" && s.motor) return kMotorInstantaneous * s.motor->maxA;
  return curveMultiple(s.curve) * rated;
}

// The appliances whose loads pass through an owner (or that a source feeds), one entry each.
Json Simulation::contributorsOf(const std::vector<int>& loads) const {
  const Electrical& e = solver_.result();
  Json out = Json::array();
  // `seen` grows in step with `out`, so the position of an owner in `seen` is the position of its
  // entry in `out`.
  std::vector<int> seen;
  for (int l : loads) {
    const Load& load = e.loads[l];
    if (load.kind != LoadKind::Appliance) continue;
    auto at = std::find(seen.begin(), seen.end(), load.owner);
    if (at == seen.end()) {
      seen.push_back(load.owner);
      Json c = Json::object();
      c["applianceId"] = document_->appliances[load.owner].id;
      c["powerW"] = 0.0;
      c["currentA"] = 0.0;
      c["inrush"] = false;
      if (state_.leakageMa[load.owner] > 0) c["leakageMa"] = state_.leakageMa[load.owner];
      out.push_back(std::move(c));
      at = seen.end() - 1;
    }
    Json& c = out[static_cast<std::size_t>(at - seen.begin())];
    // An appliance with several loads sums their power but reports only the largest single
    // current, and it is marked inrush if any of its loads is.
    c["powerW"] = c["powerW"].get<double>() + load.powerW;
    c["currentA"] = std::max(c["currentA"].get<double>(), load.currentA);
    if (load.inrush) c["inrush"] = true;
  }
  for (Json& c : out) {
    // Adding 0.5 and taking the floor rounds the summed power to the nearest watt.
    c["powerW"] = std::floor(c["powerW"].get<double>() + 0.5);
    c["currentA"] = r1(c["currentA"].get<double>());
  }
  return out;
}

double Simulation::sourceVoltageV(int source) const {
  // The first AC feed the solver reports for this source gives its voltage.
  for (const Feed& f : solver_.result().feeds) {
    if (f.source == source) return f.voltageV;
  }
  // Batteries and solar strings are not AC feeds: their own voltage.
  const Source& s = *plan_.sources[source].record;
  // A battery or solar source without a spec, and any other source without a feed, reads 0.
  if ((s.type == "battery" || s.type == "solar") && s.spec) return s.spec->voltageV.value_or(0);
  return 0;
}

// Collects trips from shorts, heating, residual current, arcs and test buttons into one list. It
// then reports each trip, marks its device tripped and bumps the topology version once. `dt` is
// the step over which heat accumulates, and the result says whether anything tripped.
bool Simulation::protectionStep(double dt) {
  const Electrical& e = solver_.result();
  const Topology& topo = *topology_;
  const double t = state_.timeS;
  std::vector<Trip> trips;
  auto tripping = [&](int d) {
    return std::any_of(trips.begin(), trips.end(), [d](const Trip& x) { return x.device == d; });
  };
  auto deviceOfEdge = [&](int edge) {
    // Line cores have line owners, so they map to -1 and are skipped as devices.
    const PlanOwner& o = plan_.owners[topo.planEdge(edge).owner];
    return o.kind == OwnerKind::Device ? o.index : -1;
  };
  // Only a device that is switched on and has an overcurrent release takes part; thermal relays
  // count here.
  auto overcurrentDevice = [&](int d) {
    if (state_.deviceStates[d] != "on") return false;
    const std::string& k = plan_.devices[d].record->spec.kind;
    return k == "breaker" || k == "rcbo" || k == "afdd" || k == "fuse" || k == "thermal_relay";
  };

  // 1. Overcurrent. The device nearest a fault whose magnetic release sees the fault current opens;
  // devices further towards the source stay on.
  std::vector<int> onShortPath;
  // Every device on a short's path goes into `onShortPath`, including those that do not trip. This
  // keeps the heating check below from tripping them a second time on the same current.
  for (const Short& sh : e.shorts) {
    bool found = false;
    for (int edge : sh.pathFromFault) {
      const int d = deviceOfEdge(edge);
      if (d < 0) continue;
      onShortPath.push_back(d);
      // Once one device on the path has been chosen, later ones are only recorded. A device whose
      // release exceeds the short current does not trip here; for example, a C16 (160 A) on a 120
      // A short stays on.
      if (found || !overcurrentDevice(d) || instantaneousA(d) > sh.currentA + kEps) continue;
      found = true;
      // A device already tripping from another short still counts as found, so nothing further
      // towards the source trips for this short.
      if (tripping(d)) continue;
      Trip trip;
      trip.device = d;
      trip.cause = sh.outOfSync ? "out_of_sync" : "short_circuit";
      trip.currentA = sh.currentA;
      trip.threshold = instantaneousA(d);
      trip.atS = t;
      trip.fault = &sh;
      trips.push_back(std::move(trip));
    }
  }
  // For a device not already tripping: a current at or above its instantaneous release trips it at
  // once, unless the short loop above already handled it. Otherwise heat rises while the current
  // is over the heating start and decays below it.
  auto heatDevice = [&](int d) {
    if (!overcurrentDevice(d) || tripping(d)) return;
    const double rating = protectiveRatingA(d);
    if (rating <= 0) return;
    const int owner = plan_.devices[d].owner;
    const double current = e.ownerCurrentA[owner];
    const double instant = instantaneousA(d);
    if (current >= instant - kEps &&
        std::find(onShortPath.begin(), onShortPath.end(), d) == onShortPath.end()) {
      Trip trip;
      trip.device = d;
      trip.cause = "short_circuit";
      trip.currentA = current;
      trip.threshold = instant;
      trip.atS = t;
      trips.push_back(std::move(trip));
      return;
    }
    // A zero step still allows the instantaneous trip but neither heats nor cools.
    if (dt <= 0) return;
    const bool fuse = plan_.devices[d].record->spec.kind == "fuse";
    const double start = fuse ? kFuseHeatStart : kBreakerHeatStart;
    auto& record = state_.thermal[d];
    const double ratio = current / rating;
    if (current > start * rating) {
      if (!record) record = ThermalRecord{};
      // Heat rises with the square of the overcurrent (I²t) for a bimetal, much faster for a fuse
      // element; the heating start is where the rise balances what the device sheds.
      const double gain = fuse ? (std::pow(ratio, 4) - std::pow(kFuseHeatStart, 4)) * dt / kFuseTimeConstantS
                               : (ratio * ratio - 1) * dt / options_.thermalK;
      record->h = std::clamp(record->h + gain, 0.0, 1.0);
      // `overSinceS` marks the start of the current overload spell, for the duration reported on
      // the trip; it is cleared once the device cools.
      if (!record->overSinceS) record->overSinceS = t;
      if (record->h >= 1 - kEps) {
        record->h = 1;
        Trip trip;
        trip.device = d;
        trip.cause = "overload";
        trip.currentA = current;
        trip.threshold = start * rating;
        // The overload trip is stamped at the end of the step in which the heat reached 1.
        trip.atS = t + dt;
        trip.durationS = t + dt - *record->overSinceS;
        trips.push_back(std::move(trip));
      }
    } else if (record) {
      // Cooling is exponential towards ambient with the bimetal's time constant.
      record->h = std::clamp(record->h - record->h * dt / options_.thermalK, 0.0, 1.0);
      record->overSinceS.reset();
    }
  };
  for (int d : roles_.protective) heatDevice(d);
  for (int d : roles_.thermalRelays) heatDevice(d);

  // 2. Residual current and 3. arcs, with the test buttons of both.
  auto lineLive = [&](int d) {
    // The line side counts as live when any non-N terminal whose ref ends in ".in" is on an
    // energised net. A test button on a dead device therefore does nothing.
    for (int term : plan_.devices[d].terminals) {
      const PlanTerminal& pt = plan_.terminals[term];
      if (pt.conductor == Conductor::N) continue;
      const std::string& ref = pt.ref;
      if (ref.size() < 3 || ref.compare(ref.size() - 3, 3, ".in") != 0) continue;
      if (e.energised(topo.terminalNet[term])) return true;
    }
    return false;
  };
  auto tested = [&](int d) {
    if (!state_.testPressed[d] || !lineLive(d)) return false;
    Trip trip;
    trip.device = d;
    trip.cause = "test";
    // A test trip reports the device's rated residual as both the threshold and, divided by 1000,
    // as the current in amperes.
    trip.residualMa = plan_.devices[d].record->spec.residualMa.value_or(0);
    trip.currentA = trip.residualMa / 1000;
    trip.threshold = trip.residualMa;
    trip.atS = t;
    trips.push_back(std::move(trip));
    return true;
  };
  // A pressed test button on a live device trips it as "test" and skips the leakage check. Leakage
  // trips when the residual reaches the rating within kEps; a zero residual or a zero rating never
  // trips.
  for (int d : roles_.residual) {
    if (state_.deviceStates[d] != "on" || tripping(d)) continue;
    if (tested(d)) continue;
    const double rated = plan_.devices[d].record->spec.residualMa.value_or(0);
    const double residual = residualMa(d);
    if (residual > 0 && rated > 0 && residual >= rated - kEps) {
      Trip trip;
      trip.device = d;
      trip.cause = "leakage";
      trip.residualMa = residual;
      trip.currentA = residual / 1000;
      trip.threshold = rated;
      trip.atS = t;
      trips.push_back(std::move(trip));
    }
  }
  // An arc detector trips when any line with an arc has a source path through one of its own
  // edges. Lines without a source path are skipped, and only the first matching line is reported.
  for (int d : roles_.arcDetectors) {
    if (state_.deviceStates[d] != "on" || tripping(d)) continue;
    if (tested(d)) continue;
    const int owner = plan_.devices[d].owner;
    for (std::size_t l = 0; l < state_.arcLines.size(); ++l) {
      if (!state_.arcLines[l] || !e.lineSource[l]) continue;
      const auto& path = e.lineSource[l]->path;
      if (std::none_of(path.begin(), path.end(), [&](int edge) { return topo.planEdge(edge).owner == owner; })) continue;
      Trip trip;
      trip.device = d;
      trip.cause = "arc";
      trip.currentA = e.ownerCurrentA[owner];
      trip.atS = t;
      trip.line = plan_.lines[l].record->id;
      trips.push_back(std::move(trip));
      break;
    }
  }

  // 4. A press of a test button is forgotten whether or not it tripped anything.
  std::fill(state_.testPressed.begin(), state_.testPressed.end(), 0);
  if (trips.empty()) return false;

  for (const Trip& trip : trips) {
    const PlanDevice& pd = plan_.devices[trip.device];
    const DeviceSpec& spec = pd.record->spec;
    const double rating = protectiveRatingA(trip.device);
    // The source comes from the fault, or else from the first load passing through the device.
    // With neither, the event gets a null sourceId and a source voltage of 0.
    int source = trip.fault ? trip.fault->source : -1;
    const auto& through = e.loadsThrough[pd.owner];
    if (source < 0 && !through.empty()) source = e.loads[through.front()].source;
    Json measured = Json::object();
    // Residual trips are recognised by `residualMa` ≥ 0, which only leakage and test trips set.
    const bool residual = trip.residualMa >= 0;
    measured["currentA"] = residual ? r3(trip.currentA) : r1(trip.currentA);
    measured["ratedA"] = rating;
    measured["ratio"] = rating > 0 ? r2(trip.currentA / rating) : 0.0;
    measured["voltageV"] = r1(source >= 0 ? sourceVoltageV(source) : 0.0);
    const int vNet = topo.netOfTerminal(pd.voltageTerminal);
    measured["inputVoltageV"] = r1(vNet >= 0 ? e.netVoltage[vNet] : 0.0);
    if (trip.durationS) measured["durationS"] = r1(*trip.durationS);
    // The infinite threshold of a thermal relay and the zero threshold of an arc trip are left out
    // of the report.
    if (std::isfinite(trip.threshold) && trip.threshold > 0) measured["threshold"] = r1(trip.threshold);
    // An out-of-sync short also names the other source and the loop voltage between them.
    if (trip.fault && trip.fault->outOfSync && trip.fault->outOfSyncWith >= 0) {
      measured["against"] = plan_.sources[trip.fault->outOfSyncWith].record->id;
      measured["loopVoltageV"] = r1(trip.fault->loopVoltageV);
    }
    if (residual) {
      measured["residualMa"] = r1(trip.residualMa);
      measured["ratedResidualMa"] = spec.residualMa.value_or(0);
    }
    if (trip.line) measured["line"] = *trip.line;
    Json fields = Json::object();
    fields["cause"] = trip.cause;
    fields["measured"] = std::move(measured);
    fields["sourceId"] = source >= 0 ? Json(plan_.sources[source].record->id) : Json(nullptr);
    if (spec.kind == "fuse") fields["blown"] = true;
    fields["contributors"] = contributorsOf(through);
    state_.deviceStates[trip.device] = "tripped";
    raise("device.tripped", pd.record->id, std::move(fields));
    // This overwrites the time of the event `raise` appended last with the trip's own time, which
    // for an overload is the end of the step.
    state_.events.back()["timeS"] = r3(trip.atS);
  }
  // One bump covers all trips, so the next topology build opens every tripped device's contacts.
  ++state_.topologyVersion;
  return true;
}

}  // namespace tarvel::engine
