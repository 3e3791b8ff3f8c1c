// Current flow: the loads on every supplied appliance phase, their currents summed as phasors along
// their paths, fault currents added as plain magnitudes, the voltage at every load after the drop
// along its path, source currents and powers, and what passes through every device and line.
#include <algorithm>
#include <cmath>

#include <limits>

#include "engine/electrical.h"
#include "engine/inverter_balance.h"
#include "engine/source_records.h"

namespace tarvel::engine {
namespace {

// The same threshold applies to the feed chosen in supplyBetween and to every member of its
// parallel group, so a weak member is left out of the current split.
constexpr double kMinSupplyV = 50;  // below this a feed reaches nets but supplies no load

}  // namespace

// Finds the first feed, in result_.feeds order, whose phase tree reaches the net of lTerminal and
// whose neutral tree reaches the net of nTerminal, skipping feeds of excludeSource. Every lookup
// is stored in supplies_, including a miss as nullptr, so the later checks for shorts and parallel
// groups run once per terminal pair.
const Supply* ElectricalSolver::supplyBetween(int lTerminal, int nTerminal, int excludeSource) {
  if (lTerminal < 0 || nTerminal < 0) return nullptr;
  // The key mixes both terminal indices and excludeSource+1 into one 64-bit value, so the same
  // terminals asked with a different excluded source are cached separately.
  const std::uint64_t key = (static_cast<std::uint64_t>(lTerminal) << 40) ^ (static_cast<std::uint64_t>(nTerminal) << 16) ^
                            static_cast<std::uint64_t>(excludeSource + 1);
  auto it = supplies_.find(key);
  if (it != supplies_.end()) return it->second.get();

  const Electrical& r = result_;
  const int lNet = topology_->terminalNet[lTerminal];
  const int nNet = topology_->terminalNet[nTerminal];
  std::unique_ptr<Supply> found;
  for (std::size_t f = 0; f < r.feeds.size(); ++f) {
    const Feed& feed = r.feeds[f];
    if (feed.source == excludeSource || feed.voltageV < kMinSupplyV) continue;
    if (!phaseTrees_[f]->reaches(lNet) || !neutralTrees_[f]->reaches(nNet)) continue;
    found = std::make_unique<Supply>();
    Supply& s = *found;
    s.feed = static_cast<int>(f);
    s.source = feed.source;
    s.voltageV = feed.voltageV;
    s.phase = feed.phase;
    s.lNet = lNet;
    s.nNet = nNet;
    // The supply's path is the phase-tree edges to the load's net followed by the neutral-tree
    // edges back, so the load current is counted on both the outgoing and return conductors.
    phaseTrees_[f]->pathTo(*topology_, lNet, s.path);
    std::vector<int> back;
    neutralTrees_[f]->pathTo(*topology_, nNet, back);
    s.path.insert(s.path.end(), back.begin(), back.end());
    // Owners are kept without duplicates for loadsThrough. Only edges with resistance go into
    // resistive, because routeLoads sums the voltage drop over that list alone.
    for (int e : s.path) {
      const PlanEdge& pe = topology_->planEdge(e);
      if (std::find(s.owners.begin(), s.owners.end(), pe.owner) == s.owners.end()) s.owners.push_back(pe.owner);
      if (pe.resistanceOhm > 0) s.resistive.push_back(e);
    }
    // A short marks the supply when it belongs to this source, to a source out of sync with it, or
    // to a battery string that includes it, and it sits on the load's phase or neutral net.
    // routeOf then refuses the supply.
    for (const Short& sh : r.shorts) {
      const bool ofSource = sh.source == s.source || (sh.outOfSync && sh.outOfSyncWith == s.source) ||
                            std::find(sh.batteries.begin(), sh.batteries.end(), s.source) != sh.batteries.end();
      if (ofSource && (sh.net == lNet || sh.net == nNet)) s.shorted = true;
    }
    // The loop over g also meets the chosen feed itself, so a group needs at least one other
    // qualifying member on the same phase to reach two shares. With fewer than two, the list is
    // cleared and the load is routed on s.path alone.
    if (feed.parallelGroup >= 0) {
      for (std::size_t g = 0; g < r.feeds.size(); ++g) {
        const Feed& member = r.feeds[g];
        if (member.parallelGroup != feed.parallelGroup || member.phase != feed.phase || member.voltageV < kMinSupplyV) continue;
        if (!phaseTrees_[g]->reaches(lNet) || !neutralTrees_[g]->reaches(nNet)) continue;
        Supply::Share share;
        share.source = member.source;
        phaseTrees_[g]->pathTo(*topology_, lNet, share.path);
        neutralTrees_[g]->pathTo(*topology_, nNet, back);
        share.path.insert(share.path.end(), back.begin(), back.end());
        s.parallelShares.push_back(std::move(share));
      }
      if (s.parallelShares.size() < 2) s.parallelShares.clear();
    }
    break;
  }
  // The pointer is taken before found is moved into the map. The heap object owned by the
  // unique_ptr does not move when the map grows.
  const Supply* out = found.get();
  supplies_.emplace(key, std::move(found));
  return out;
}

// The order matters: station input loads sum the loads already on each station's output, and
// addDcFlows reads the battery power that the inverter balance stores during addStationInputLoads.
// The reset vectors are accumulated with += further down, so they must start at zero on every
// call.
void ElectricalSolver::flow(const SolveInputs& in) {
  Electrical& r = result_;
  r.loads.clear();
  r.applianceFirstLoad.assign(in.document->appliances.size(), -1);
  const std::size_t sources = in.plan->sources.size();
  r.batteryFlowW.assign(sources, 0);
  r.solarTakenW.assign(sources, 0);
  r.inverterFlow.assign(sources, {});
  dcEdgeFlows_.clear();
  addApplianceLoads(in);
  addStationInputLoads(in);
  addGridTieGeneration(in);
  addDcFlows(in);
  routeLoads(in);
}

// Routes are cached per appliance and thrown away together whenever the appliance count changes.
// known is set before the checks, so an unplugged or unsupplied result is cached as well.
const ElectricalSolver::ApplianceRoute& ElectricalSolver::routeOf(const SolveInputs& in, int i) {
  if (routes_.size() != in.document->appliances.size()) routes_.assign(in.document->appliances.size(), {});
  ApplianceRoute& route = routes_[i];
  if (route.known) return route;
  route.known = true;
  const Appliance& a = in.document->appliances[i];
  const PlanAppliance& pa = in.plan->appliances[i];
  // A power factor outside (0, 1] is treated as 1.
  const double pf = (a.powerFactor > 0 && a.powerFactor <= 1) ? a.powerFactor : 1;
  if (!pa.plugged) return route;
  // A three-phase appliance gets a route only through a line with at least three phase cores. Each
  // phase end must have its own unshorted supply. A failure part way leaves supplied false, even
  // though some supplies[k] are already filled.
  if (a.phases.value_or(1) == 3) {
    // A three-phase load needs all three phases of its line's far end, or it does not run.
    if (pa.socket || pa.line < 0 || in.plan->lines[pa.line].phaseCores < 3) return route;
    for (int k = 0; k < 3; ++k) {
      const Supply* s = supplyBetween(pa.phaseEnds[k], pa.neutralEnd);
      if (!s || s->shorted) return route;
      route.supplies[k] = s;
      // unit is a phasor of magnitude 1 at the load's power-factor angle on the supplying phase.
      // The load's current is scaled onto it later.
      route.unit[k] = phasorAt(1, pf, s->phase);
    }
    route.phases = 3;
  } else {
    const Supply* s = supplyBetween(pa.lTerminal, pa.nTerminal);
    if (!s || s->shorted) return route;
    route.supplies[0] = s;
    route.unit[0] = phasorAt(1, pf, s->phase);
    route.phases = 1;
  }
  route.supplied = true;
  return route;
}

// An appliance with run state on a supplied route always gets its loads, even when stopped; its
// power is then 0. This keeps applianceFirstLoad pointing at route.phases consecutive loads.
void ElectricalSolver::addApplianceLoads(const SolveInputs& in) {
  Electrical& r = result_;
  const auto& appliances = in.document->appliances;
  for (std::size_t i = 0; i < appliances.size(); ++i) {
    const auto& run = in.state->appliances[i];
    if (!run) continue;
    const ApplianceRoute& route = routeOf(in, static_cast<int>(i));
    if (!route.supplied) continue;
    const Appliance& a = appliances[i];
    const double power = run->running ? run->powerW : 0;
    const bool inrush = run->inrush && run->running;
    const double m = inrush ? a.inrush.multiplier : 1;
    const double pf = (a.powerFactor > 0 && a.powerFactor <= 1) ? a.powerFactor : 1;
    const double share = power / route.phases;  // a three-phase load draws a third on each phase
    r.applianceFirstLoad[i] = static_cast<int>(r.loads.size());
    for (int k = 0; k < route.phases; ++k) {
      const Supply& s = *route.supplies[k];
      Load load;
      load.kind = LoadKind::Appliance;
      load.owner = static_cast<int>(i);
      load.slot = k;
      load.source = s.source;
      load.powerW = share * m;
      // The current is the per-phase power over voltage times power factor, times the inrush
      // multiplier. Example: 2300 W on one phase at 230 V and pf 0.8 gives 12.5 A. A 6900 W
      // three-phase load gives 2300 W, so 12.5 A, on each of its phases.
      load.currentA = share / (s.voltageV * pf) * m;
      load.phasor = route.unit[k] * load.currentA;
      load.inrush = inrush;
      load.phase = s.phase;
      load.supply = &s;
      r.loads.push_back(load);
    }
  }
}

// Power stations, hybrid inverters and stabilizers draw what their output delivers (and their
// charging) from their input supply, downstream stations first so that a station's output load is
// complete before its own input load is added.
void ElectricalSolver::addStationInputLoads(const SolveInputs& in) {
  Electrical& r = result_;
  const NetworkPlan& plan = *in.plan;
  const EngineState& st = *in.state;
  // stationFeeder stays -1 for a station with no usable input, for one wired to itself and for
  // every station left in a loop.
  r.stationInputW.assign(plan.sources.size(), 0);
  r.stationFeeder.assign(plan.sources.size(), -1);
  r.sourceLoops.clear();
  auto sourceLoop = [&](std::vector<std::string> stations) {
    Json list = Json::array();
    for (const auto& id : stations) list.push_back(id);
    r.sourceLoops.push_back(makeDiagnostic("SOURCE_LOOP", "error", Json::object({{"stations", std::move(list)}}),
                                           std::move(stations), *in.lineNames));
  };
  struct Pending {
    int station;
    const Supply* supply;  // of its first phase
    std::string port;      // ac_in or gen
  };
  std::vector<Pending> remaining;
  std::vector<int> inverters;
  for (std::size_t i = 0; i < plan.sources.size(); ++i) {
    const Source& s = *plan.sources[i].record;
    const auto& phases = plan.sources[i].phases;
    // Only station-type sources that have a state and at least one phase are considered. The input
    // supply is looked up on the first phase of ac_in.
    if (!isStationType(s.type) || !st.stations[i] || phases.empty()) continue;
    const int si = static_cast<int>(i);
    if (s.type == "inverter") inverters.push_back(si);
    std::string port = "ac_in";
    const Supply* supply = supplyBetween(plan.terminal(s.id + ":ac_in." + phases.front()), plan.terminal(s.id + ":ac_in.N"));
    // An inverter with a generator input falls back to its gen port only when ac_in has no supply
    // at all.
    if (!supply && s.type == "inverter" && s.spec && s.spec->generatorInput.value_or(false)) {
      port = "gen";
      supply = supplyBetween(plan.terminal(s.id + ":gen." + phases.front()), plan.terminal(s.id + ":gen.N"));
    }
    // Its own output wired back to its input: it would feed itself.
    if (supply && supply->source == si) {
      sourceLoop({s.id});
      continue;
    }
    // A shorted input gives no feeder and adds no input load.
    if (!supply || supply->shorted) continue;
    r.stationFeeder[i] = supply->source;
    remaining.push_back({si, supply, port});
  }
  while (!remaining.empty()) {
    // Picks a pending station that no other pending station draws from. Every station it feeds has
    // already added its input load to this station's output, so its outputOf total is complete.
    auto next = std::find_if(remaining.begin(), remaining.end(), [&](const Pending& p) {
      return std::none_of(remaining.begin(), remaining.end(), [&](const Pending& q) { return q.supply->source == p.station; });
    });
    // No candidate means each pending station feeds another pending one. All of them, including
    // any only feeding into the loop, lose their feeder, are reported in one diagnostic and add no
    // input load.
    if (next == remaining.end()) {
      // Stations feeding each other: none of them has a defined input.
      std::vector<std::string> stations;
      for (const Pending& p : remaining) {
        stations.push_back(plan.sources[p.station].record->id);
        r.stationFeeder[p.station] = -1;
      }
      sourceLoop(std::move(stations));
      break;
    }
    const Pending p = *next;
    remaining.erase(next);
    drawOnInput(in, p.station, p.port, p.supply);
  }
  // Inverters with nothing on their input still balance solar against battery.
  for (int i : inverters) {
    if (r.stationFeeder[i] < 0) drawOnInput(in, i, "ac_in", nullptr);
  }
}

// What a station's output delivers, as one sum and per phase.
ElectricalSolver::StationDraw ElectricalSolver::outputOf(int station, bool outputOn) const {
  // The draw covers the station's loads on phases 0 to 2 only. phase keeps the last such load's
  // phase, and a switched-off output reports zero.
  StationDraw d;
  if (!outputOn) return d;
  for (const Load& l : result_.loads) {
    if (l.source != station || l.phase < 0 || l.phase > 2) continue;
    d.powerW += l.powerW;
    d.phasor += l.phasor;
    d.phase = l.phase;
    d.phases[l.phase] += l.phasor;
  }
  return d;
}

// The loads a station puts on its input supply: the share f of its output current seen through
// it (back into the station's own frame, then onto the phase that feeds it) plus an extra
// in-phase power X (charging; for an inverter, charging less export).
void ElectricalSolver::drawOnInput(const SolveInputs& in, int station, const std::string& port, const Supply* supply) {
  Electrical& r = result_;
  const NetworkPlan& plan = *in.plan;
  const Source& s = *plan.sources[station].record;
  const StationOutput out = stationOutputOf(s, *in.state->stations[station]);
  const StationDraw o = outputOf(station, out.outputOn);
  // A station counts as three-phase by having exactly three phases in the plan.
  const bool threePhase = plan.sources[station].phases.size() == 3;
  double f = 0;
  double f3 = 0;  // a three-phase station's share: its efficiency is not applied on that path
  double extraW = 0;
  if (s.type == "inverter") {
    const BalanceResult b = balanceInverter(in, station, out, o.powerW, supply, port);
    // The balance has already been recorded at this point. Without a supply, or with negligible
    // grid power, no input load is added.
    if (!supply || std::abs(b.gridW) <= 1e-9) return;
    // f is the part of the output met from the grid, and extraW is the rest of the grid power:
    // charging, or negative when exporting. Example: 1000 W output, 600 W grid-to-load and 800 W
    // grid gives f 0.6 and extraW 200.
    f = f3 = o.powerW > 0 ? b.gridToLoadW / o.powerW : 0;
    extraW = b.gridW - b.gridToLoadW;
  } else {
    // A stabilizer draws output divided by its efficiency on a single-phase input. Other stations
    // draw their output one to one when passing through, and nothing from the output when not.
    const double k = s.type == "stabilizer" ? 1 / efficiencyOf(s) : 1;
    f = out.passthrough ? k : 0;
    f3 = out.passthrough ? 1 : 0;
    extraW = out.chargingW;
  }
  // A negative power makes the load a generation entry.
  auto add = [&](const Supply* sup, double power, const Phasor& outputPhasor, int outputPhase, double scale, double extra) {
    Load load;
    load.kind = power < 0 ? LoadKind::Generation : LoadKind::Station;
    load.owner = station;
    load.source = sup->source;
    load.powerW = power;
    // The output phasor is turned back to phase 0 and then onto the supplying phase. It is then
    // scaled by scale times nominal over supply voltage. Example: 10 A, scale 1, nominal 230 V and
    // supply 220 V gives about 10.45 A.
    load.phasor = rotateToPhase(rotateToPhase(outputPhasor, -outputPhase), sup->phase) * (scale * in.nominalV / sup->voltageV);
    // The extra power enters as an in-phase current of extra over supply voltage. currentA is the
    // magnitude of the combined phasor.
    load.phasor += phasorAt(extra / sup->voltageV, 1, sup->phase);
    load.currentA = load.phasor.magnitude();
    load.phase = sup->phase;
    load.supply = sup;
    r.loads.push_back(load);
  };
  if (!threePhase) {
    const double power = o.powerW * f + extraW;
    // An inverter's stationInputW is set in balanceInverter instead, so it is not overwritten
    // here.
    if (s.type != "inverter") r.stationInputW[station] = power;
    if (std::abs(power) <= 1e-9) return;
    add(supply, power, o.phasor, o.phase, f, extraW);
    return;
  }
  double currents = 0;
  for (const Phasor& ph : o.phases) currents += ph.magnitude();
  double total = 0;
  for (int c = 0; c < 3; ++c) {
    const std::string phase = "L" + std::to_string(c + 1);
    const Supply* sup = supplyBetween(plan.terminal(s.id + ":" + port + "." + phase), plan.terminal(s.id + ":" + port + ".N"));
    if (!sup || sup->shorted || sup->source == station) continue;
    // Each input phase takes the share of the output current on the matching output phase, or a
    // third each when there is no output current. The extra power is always split in thirds.
    const double share = currents > 0 ? o.phases[c].magnitude() / currents : 1.0 / 3;
    const double power = f3 * o.powerW * share + extraW / 3;
    // Skipped phases (missing, shorted or fed by the station itself) drop their share, and it is
    // not moved to the other phases. total therefore counts only the loads actually added.
    if (std::abs(power) < 1e-9) continue;
    total += power;
    add(sup, power, o.phases[c], c, f3, extraW / 3);
  }
  if (s.type != "inverter") r.stationInputW[station] = total;
}

// Runs a hybrid inverter's balance and records where its power went; the solar it uses is taken
// from its strings.
BalanceResult ElectricalSolver::balanceInverter(const SolveInputs& in, int station, const StationOutput& out,
                                                double outputW, const Supply* supply, const std::string& port) {
  Electrical& r = result_;
  const Source& s = *in.plan->sources[station].record;
  // The generator port forces backup mode and a zero export limit.
  const bool onGenerator = supply && port == "gen";
  BalanceInputs b;
  b.mode = onGenerator ? "backup" : out.inverterMode;
  b.loadW = outputW;
  // Solar is capped by pvMaxW and counts as zero when the spec gives no such cap.
  b.solarW = s.spec && s.spec->pvMaxW ? std::min(solarInputW_[station], *s.spec->pvMaxW) : 0;
  b.efficiency = inverterEfficiencyOf(s);
  b.chargeLimitW = out.canCharge && s.spec ? s.spec->acChargeMaxW.value_or(0) : 0;
  b.canDischarge = out.canDischarge;
  b.gridPresent = supply && out.passthrough;
  // Without a spec export limit, export is unbounded.
  b.exportLimitW = onGenerator ? 0 : (s.spec ? s.spec->exportLimitW.value_or(std::numeric_limits<double>::infinity())
                                             : std::numeric_limits<double>::infinity());
  const BalanceResult res = inverterBalance(b);
  // The solar the balance used is taken from the strings, which records it per source and adds its
  // DC edge currents.
  drawSolar(station, res.solarUsedW);
  InverterFlow& flow = r.inverterFlow[station];
  flow.pvW = res.solarUsedW;
  flow.batteryW = res.batteryW;
  flow.exportW = res.exportW;
  // gridW is recorded as zero when there is no input supply, and stationInputW mirrors it.
  flow.gridW = supply ? res.gridW : 0;
  flow.onGenerator = onGenerator;
  r.stationInputW[station] = flow.gridW;
  return res;
}

// Each string gives its share of the power drawn in proportion to what it has; its current runs
// along its paths to the input.
void ElectricalSolver::drawSolar(int input, double powerW) {
  // Example: 600 W drawn from strings with 400 W and 800 W available gives 200 W and 400 W. Each
  // string's current is its share over its voltage, on every tap edge.
  if (powerW <= 0) return;
  const auto& taps = solarTaps_[input];
  double available = 0;
  for (const SolarTap& t : taps) available += dcSources_[t.string].availableW;
  if (available <= 0) return;
  for (const SolarTap& t : taps) {
    const DcSource& string = dcSources_[t.string];
    const double share = powerW * string.availableW / available;
    result_.solarTakenW[string.source] += share;
    const double current = string.voltageV > 0 ? share / string.voltageV : 0;
    for (int e : t.edges) dcEdgeFlows_.emplace_back(e, current);
  }
}

// The bank's power is shared by energy content; each battery's current runs along its paths.
void ElectricalSolver::addDcFlows(const SolveInputs& in) {
  Electrical& r = result_;
  const NetworkPlan& plan = *in.plan;
  // dc is indexed by inverter source, and each bank's power is that inverter's battery power from
  // the balance. Its sign is kept in powerW and currentA.
  for (std::size_t i = 0; i < r.dc.size(); ++i) {
    if (!r.dc[i]) continue;
    BatteryBank& bank = *r.dc[i];
    // A battery its BMS has cut off neither feeds nor charges, and its bank is not usable.
    const bool usable = std::none_of(bank.batteries.begin(), bank.batteries.end(),
                                     [&](int b) { return in.state->batteries[b] && in.state->batteries[b]->bmsOff; });
    // One battery cut off by its BMS zeroes the whole bank.
    const double power = usable ? r.inverterFlow[i].batteryW : 0;
    bank.powerW = power;
    bank.currentA = bank.voltageV > 0 ? power / bank.voltageV : 0;
    if (bank.wh <= 0 || std::abs(power) <= 1e-12) continue;
    for (const DcRoute& route : bankRoutes_[i]) {
      const Source& battery = *plan.sources[route.battery].record;
      // Each battery takes power in proportion to its energy. Example: 100 Wh and 300 Wh batteries
      // under 800 W take 200 W and 600 W. Edge currents use the magnitude, split by each path's
      // part.
      const double share = power * batteryWh(battery) / bank.wh;
      r.batteryFlowW[route.battery] += share;
      const double v = battery.spec ? battery.spec->voltageV.value_or(0) : 0;
      const double current = v > 0 ? std::abs(share) / v : 0;
      for (const auto& [edges, part] : route.paths) {
        for (int e : edges) dcEdgeFlows_.emplace_back(e, current * part);
      }
    }
  }
}

namespace {

// Compares the fields that decide routing with exact equality. voltageV, which routeLoads writes,
// and currentA are not compared.
bool sameLoads(const std::vector<Load>& a, const std::vector<Load>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Load& x = a[i];
    const Load& y = b[i];
    if (x.supply != y.supply || x.kind != y.kind || x.owner != y.owner || x.slot != y.slot || x.powerW != y.powerW ||
        x.phasor.re != y.phasor.re || x.phasor.im != y.phasor.im || x.inrush != y.inrush) {
      return false;
    }
  }
  return true;
}

}  // namespace

void ElectricalSolver::routeLoads(const SolveInputs& in) {
  Electrical& r = result_;
  // Routing is skipped when energisation and every input to it match the last routed run. The
  // stored loads are copied back so that their voltages are kept.
  if (routedEnergisation_ == energisations_ && sameLoads(r.loads, routedLoads_) && dcEdgeFlows_ == routedDcFlows_ &&
      r.batteryFlowW == routedBatteryFlowW_ && r.solarTakenW == routedSolarTakenW_) {
    r.loads = routedLoads_;  // with their voltages
    return;
  }
  const NetworkPlan& plan = *in.plan;
  const std::size_t edges = topology_->edges.size();
  const std::size_t sources = plan.sources.size();
  edgeSum_.assign(edges, Phasor{});
  sourcePhaseSum_.assign(sources, {});
  r.sourceCurrent.assign(sources, 0);
  r.sourcePowerW.assign(sources, 0);

  // Loads on a single supply add their phasor to every edge of the path and to their source's
  // phase total.
  for (const Load& load : r.loads) {
    const Supply& s = *load.supply;
    if (s.parallelShares.empty()) {
      for (int e : s.path) edgeSum_[e] += load.phasor;
      sourcePhaseSum_[load.source][load.phase] += load.phasor;
      r.sourcePowerW[load.source] += load.powerW;
      continue;
    }
    // A parallel-group load is split equally between its shares, whatever each source's size. With
    // three shares, each path and source carries a third of the phasor and a third of the power.
    const double part = 1.0 / static_cast<double>(s.parallelShares.size());
    const Phasor share = load.phasor * part;
    for (const auto& sh : s.parallelShares) {
      for (int e : sh.path) edgeSum_[e] += share;
      sourcePhaseSum_[sh.source][load.phase] += share;
      r.sourcePowerW[sh.source] += load.powerW * part;
    }
  }

  // Edge currents are magnitudes of phasor sums, so loads at different angles partly cancel on
  // shared edges such as a neutral.
  r.edgeCurrent.assign(edges, 0);
  for (std::size_t e = 0; e < edges; ++e) {
    const Phasor& p = edgeSum_[e];
    r.edgeCurrent[e] = std::sqrt(p.re * p.re + p.im * p.im);
  }
  // A source's current is its largest phase total.
  for (std::size_t s = 0; s < sources; ++s) {
    double largest = 0;
    for (const Phasor& p : sourcePhaseSum_[s]) largest = std::max(largest, p.magnitude());
    r.sourceCurrent[s] = largest;
  }
  // Direct currents add as plain magnitudes; DC sources report the power taken from them.
  for (const auto& [e, current] : dcEdgeFlows_) r.edgeCurrent[e] += current;
  // Batteries and solar strings replace the AC totals with the DC power taken from them; a
  // battery's current is the magnitude. A producing PV inverter reports its output power and at
  // least output over nominal voltage as current.
  for (std::size_t s = 0; s < sources; ++s) {
    const Source& src = *plan.sources[s].record;
    const double v = src.spec ? src.spec->voltageV.value_or(0) : 0;
    if (src.type == "battery") {
      r.sourcePowerW[s] = r.batteryFlowW[s];
      r.sourceCurrent[s] = v > 0 ? std::abs(r.batteryFlowW[s]) / v : 0;
    } else if (src.type == "solar") {
      r.sourcePowerW[s] = r.solarTakenW[s];
      r.sourceCurrent[s] = v > 0 ? r.solarTakenW[s] / v : 0;
    } else if (src.type == "pv_inverter" && r.pvInverters[s].outputW > 0) {
      r.sourcePowerW[s] = r.pvInverters[s].outputW;
      r.sourceCurrent[s] = std::max(r.sourceCurrent[s], r.pvInverters[s].outputW / in.nominalV);
    }
  }
  // Fault currents are added last, so the voltage drops below include them.
  for (const Short& sh : r.shorts) {
    for (int e : sh.pathFromFault) r.edgeCurrent[e] += sh.currentA;
    r.sourceCurrent[sh.source] += sh.currentA;
  }

  // The drop is the current of every edge on the path (other loads' currents included) times the
  // edge's resistance; only cable cores have any.
  for (Load& load : r.loads) {
    double drop = 0;
    for (int e : load.supply->resistive) drop += r.edgeCurrent[e] * topology_->planEdge(e).resistanceOhm;
    load.voltageV = std::max(0.0, load.supply->voltageV - drop);
  }

  // An owner's current is the largest current on any of its edges.
  const std::size_t owners = plan.owners.size();
  r.ownerCurrentA.assign(owners, 0);
  for (std::size_t e = 0; e < edges; ++e) {
    const int owner = topology_->planEdge(static_cast<int>(e)).owner;
    r.ownerCurrentA[owner] = std::max(r.ownerCurrentA[owner], r.edgeCurrent[e]);
  }
  // The lists are reallocated only when the owner count changes; otherwise they are emptied and
  // refilled with the indices of loads passing through each owner.
  if (r.loadsThrough.size() != owners) r.loadsThrough.assign(owners, {});
  for (auto& list : r.loadsThrough) list.clear();
  for (std::size_t l = 0; l < r.loads.size(); ++l) {
    for (int owner : r.loads[l].supply->owners) r.loadsThrough[owner].push_back(static_cast<int>(l));
  }
  // These copies are what the skip check at the top compares against on the next call.
  routedLoads_ = r.loads;
  routedEnergisation_ = energisations_;
  routedDcFlows_ = dcEdgeFlows_;
  routedBatteryFlowW_ = r.batteryFlowW;
  routedSolarTakenW_ = r.solarTakenW;
}

}  // namespace tarvel::engine
