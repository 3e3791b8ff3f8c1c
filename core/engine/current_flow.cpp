// Current flow: the loads on every supplied appliance phase, their currents summed as phasors along
// their paths, fault currents added as plain magnitudes, the voltage at every load after the drop
// along its path, source currents and powers, and what passes through every device and line.
#include <algorithm>
#include <cmath>

#include "engine/electrical.h"
#include "engine/source_records.h"

namespace tarvel::engine {
namespace {

constexpr double kMinSupplyV = 50;  // below this a feed reaches nets but supplies no load

}  // namespace

const Supply* ElectricalSolver::supplyBetween(int lTerminal, int nTerminal, int excludeSource) {
  if (lTerminal < 0 || nTerminal < 0) return nullptr;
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
    phaseTrees_[f]->pathTo(*topology_, lNet, s.path);
    std::vector<int> back;
    neutralTrees_[f]->pathTo(*topology_, nNet, back);
    s.path.insert(s.path.end(), back.begin(), back.end());
    for (int e : s.path) {
      const PlanEdge& pe = topology_->planEdge(e);
      if (std::find(s.owners.begin(), s.owners.end(), pe.owner) == s.owners.end()) s.owners.push_back(pe.owner);
      if (pe.resistanceOhm > 0) s.resistive.push_back(e);
    }
    for (const Short& sh : r.shorts) {
      const bool ofSource = sh.source == s.source || (sh.outOfSync && sh.outOfSyncWith == s.source) ||
                            std::find(sh.batteries.begin(), sh.batteries.end(), s.source) != sh.batteries.end();
      if (ofSource && (sh.net == lNet || sh.net == nNet)) s.shorted = true;
    }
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
  const Supply* out = found.get();
  supplies_.emplace(key, std::move(found));
  return out;
}

void ElectricalSolver::flow(const SolveInputs& in) {
  Electrical& r = result_;
  r.loads.clear();
  r.applianceFirstLoad.assign(in.document->appliances.size(), -1);
  addApplianceLoads(in);
  addStationInputLoads(in);
  addGridTieGeneration(in);
  addDcFlows(in);
  routeLoads(in);
}

const ElectricalSolver::ApplianceRoute& ElectricalSolver::routeOf(const SolveInputs& in, int i) {
  if (routes_.size() != in.document->appliances.size()) routes_.assign(in.document->appliances.size(), {});
  ApplianceRoute& route = routes_[i];
  if (route.known) return route;
  route.known = true;
  const Appliance& a = in.document->appliances[i];
  const PlanAppliance& pa = in.plan->appliances[i];
  const double pf = (a.powerFactor > 0 && a.powerFactor <= 1) ? a.powerFactor : 1;
  if (!pa.plugged) return route;
  if (a.phases.value_or(1) == 3) {
    // A three-phase load needs all three phases of its line's far end, or it does not run.
    if (pa.socket || pa.line < 0 || in.plan->lines[pa.line].phaseCores < 3) return route;
    for (int k = 0; k < 3; ++k) {
      const Supply* s = supplyBetween(pa.phaseEnds[k], pa.neutralEnd);
      if (!s || s->shorted) return route;
      route.supplies[k] = s;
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
// complete before its own input load is added. Single-phase stations only; the hybrid inverter's
// solar and battery balance is left to its bank and draws like a power station in bypass.
void ElectricalSolver::addStationInputLoads(const SolveInputs& in) {
  Electrical& r = result_;
  const NetworkPlan& plan = *in.plan;
  const EngineState& st = *in.state;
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
  for (std::size_t i = 0; i < plan.sources.size(); ++i) {
    const Source& s = *plan.sources[i].record;
    const auto& phases = plan.sources[i].phases;
    if (!isStationType(s.type) || !st.stations[i] || phases.empty()) continue;
    const int si = static_cast<int>(i);
    std::string port = "ac_in";
    const Supply* supply = supplyBetween(plan.terminal(s.id + ":ac_in." + phases.front()), plan.terminal(s.id + ":ac_in.N"));
    if (!supply && s.type == "inverter" && s.spec && s.spec->generatorInput.value_or(false)) {
      port = "gen";
      supply = supplyBetween(plan.terminal(s.id + ":gen." + phases.front()), plan.terminal(s.id + ":gen.N"));
    }
    // Its own output wired back to its input: it would feed itself.
    if (supply && supply->source == si) {
      sourceLoop({s.id});
      continue;
    }
    if (!supply || supply->shorted) continue;
    r.stationFeeder[i] = supply->source;
    remaining.push_back({si, supply, port});
  }
  while (!remaining.empty()) {
    auto next = std::find_if(remaining.begin(), remaining.end(), [&](const Pending& p) {
      return std::none_of(remaining.begin(), remaining.end(), [&](const Pending& q) { return q.supply->source == p.station; });
    });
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
    const Source& s = *plan.sources[p.station].record;
    const StationOutput out = stationOutputOf(s, *st.stations[p.station]);
    double outputW = 0;
    Phasor outputPhasor;
    int outputPhase = 0;
    if (out.outputOn) {
      for (const Load& l : r.loads) {
        if (l.source != p.station) continue;
        outputW += l.powerW;
        outputPhasor += l.phasor;
        outputPhase = l.phase;
      }
    }
    if (plan.sources[p.station].phases.size() == 3) {
      addThreePhaseStationInput(in, p.station, p.port, out);
      continue;
    }
    const double k = s.type == "stabilizer" && s.spec && s.spec->efficiency.value_or(1) > 0 ? 1 / s.spec->efficiency.value_or(1) : 1;
    const double f = out.passthrough ? k : 0;
    const double power = outputW * f + out.chargingW;
    r.stationInputW[p.station] = power;
    if (power <= 1e-9) continue;
    const double scale = f * in.nominalV / p.supply->voltageV;
    Load load;
    load.kind = LoadKind::Station;
    load.owner = p.station;
    load.source = p.supply->source;
    load.powerW = power;
    // The output current seen from the input: back into the station's own frame, then onto the
    // phase that feeds it, plus the charger's in-phase draw.
    load.phasor = rotateToPhase(rotateToPhase(outputPhasor, -outputPhase), p.supply->phase) * scale;
    load.phasor += phasorAt(out.chargingW / p.supply->voltageV, 1, p.supply->phase);
    load.currentA = load.phasor.magnitude();
    load.phase = p.supply->phase;
    load.supply = p.supply;
    r.loads.push_back(load);
  }
}

// A three-phase station draws on each input phase that has a supply: its share of the output, by the
// phase output currents (a third each when there is none), plus a third of its charging. Its
// efficiency is not applied on this path.
void ElectricalSolver::addThreePhaseStationInput(const SolveInputs& in, int station, const std::string& port,
                                                 const StationOutput& out) {
  Electrical& r = result_;
  const NetworkPlan& plan = *in.plan;
  const Source& s = *plan.sources[station].record;
  double outputW = 0;
  std::array<Phasor, 3> phaseOut{};
  if (out.outputOn) {
    for (const Load& l : r.loads) {
      if (l.source != station || l.phase < 0 || l.phase > 2) continue;
      outputW += l.powerW;
      phaseOut[l.phase] += l.phasor;
    }
  }
  double currents = 0;
  for (const Phasor& ph : phaseOut) currents += ph.magnitude();
  const double f = out.passthrough ? 1 : 0;
  const double extraW = out.chargingW / 3;
  double total = 0;
  for (int c = 0; c < 3; ++c) {
    const std::string phase = "L" + std::to_string(c + 1);
    const Supply* supply = supplyBetween(plan.terminal(s.id + ":" + port + "." + phase), plan.terminal(s.id + ":" + port + ".N"));
    if (!supply || supply->shorted || supply->source == station) continue;
    const double share = currents > 0 ? phaseOut[c].magnitude() / currents : 1.0 / 3;
    const double power = f * outputW * share + extraW;
    if (power < 1e-9) continue;
    total += power;
    Load load;
    load.kind = LoadKind::Station;
    load.owner = station;
    load.source = supply->source;
    load.powerW = power;
    load.phasor = rotateToPhase(rotateToPhase(phaseOut[c], -c), supply->phase) * (f * in.nominalV / supply->voltageV);
    load.phasor += phasorAt(extraW / supply->voltageV, 1, supply->phase);
    load.currentA = load.phasor.magnitude();
    load.phase = supply->phase;
    load.supply = supply;
    r.loads.push_back(load);
  }
  r.stationInputW[station] = total;
}

void ElectricalSolver::addGridTieGeneration(const SolveInputs&) {
  // Producing grid-tie inverters feed back into their supply as negative loads here. This stage
  // adds no loads yet.
}

void ElectricalSolver::addDcFlows(const SolveInputs&) {
  // Battery banks of hybrid inverters split their power among batteries and route DC currents
  // here. This stage adds no flows yet.
}

namespace {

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
  if (routedEnergisation_ == energisations_ && sameLoads(r.loads, routedLoads_)) {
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

  for (const Load& load : r.loads) {
    const Supply& s = *load.supply;
    if (s.parallelShares.empty()) {
      for (int e : s.path) edgeSum_[e] += load.phasor;
      sourcePhaseSum_[load.source][load.phase] += load.phasor;
      r.sourcePowerW[load.source] += load.powerW;
      continue;
    }
    const double part = 1.0 / static_cast<double>(s.parallelShares.size());
    const Phasor share = load.phasor * part;
    for (const auto& sh : s.parallelShares) {
      for (int e : sh.path) edgeSum_[e] += share;
      sourcePhaseSum_[sh.source][load.phase] += share;
      r.sourcePowerW[sh.source] += load.powerW * part;
    }
  }

  r.edgeCurrent.assign(edges, 0);
  for (std::size_t e = 0; e < edges; ++e) {
    const Phasor& p = edgeSum_[e];
    r.edgeCurrent[e] = std::sqrt(p.re * p.re + p.im * p.im);
  }
  for (std::size_t s = 0; s < sources; ++s) {
    double largest = 0;
    for (const Phasor& p : sourcePhaseSum_[s]) largest = std::max(largest, p.magnitude());
    r.sourceCurrent[s] = largest;
  }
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

  const std::size_t owners = plan.owners.size();
  r.ownerCurrentA.assign(owners, 0);
  for (std::size_t e = 0; e < edges; ++e) {
    const int owner = topology_->planEdge(static_cast<int>(e)).owner;
    r.ownerCurrentA[owner] = std::max(r.ownerCurrentA[owner], r.edgeCurrent[e]);
  }
  if (r.loadsThrough.size() != owners) r.loadsThrough.assign(owners, {});
  for (auto& list : r.loadsThrough) list.clear();
  for (std::size_t l = 0; l < r.loads.size(); ++l) {
    for (int owner : r.loads[l].supply->owners) r.loadsThrough[owner].push_back(static_cast<int>(l));
  }
  routedLoads_ = r.loads;
  routedEnergisation_ = energisations_;
}

}  // namespace tarvel::engine
