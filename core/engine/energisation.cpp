// Energisation: feeds of the running sources, what their phase and neutral trees reach, shorts
// (a phase meeting a neutral, two phases of one system, two sources out of step), backfeed, the
// source of every line and the potentials of nets against earth. The order of the steps decides
// which value wins where two sources meet.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/electrical.h"
#include "engine/solar.h"
#include "engine/source_records.h"

namespace tarvel::engine {
namespace {

// Builds the energisation part of Electrical: which nets each running source's phase and neutral
// reach, their voltages and phases, shorts, backfeed, each line's source and the potentials of
// nets against earth. solve drops its cached search trees only when the topology pointer or
// version changes. It re-energises only when the computed feeds or DC inputs differ from the last
// ones, and it always runs the current flow afterwards. energise clears the results and then runs
// its steps in a fixed order; feeds are registered first, so the trees and per-feed nets that
// every later step reads already exist. Where sources meet, a later feed overwrites a net's
// voltage but not its phase or earth potential, so feed order decides which value stands.
double overrideOf(const EngineState& state, const std::string& key, bool& found) {
  auto it = state.voltageOverrides.find(key);
  found = it != state.voltageOverrides.end();
  return found ? it->second : 0;
}

// Walks `count` edges of `sourceToFault` from the root net and returns the net reached.
int walk(const Topology& topo, int root, const std::vector<int>& sourceToFault, std::size_t count) {
  // Steps across each edge from whichever end `at` is on to the other end, so path edges may be
  // stored in either direction. A count of 0 returns the root itself.
  int at = root;
  for (std::size_t i = 0; i < count; ++i) {
    const auto& e = topo.edges[sourceToFault[i]];
    at = e.a == at ? e.b : e.a;
  }
  return at;
}

// The fault current's own path: the supply side from the fault back to the source, then the
// return side from the fault onwards.
std::vector<int> splitAtFault(const std::vector<int>& sourceToFault, std::size_t faultAt) {
  // With edges [e0, e1, e2, e3] and faultAt 2, the result is [e1, e0, e2, e3]: the supply edges
  // reversed, then the rest unchanged. With faultAt 0 the path comes back unchanged.
  std::vector<int> out;
  out.reserve(sourceToFault.size());
  for (std::size_t i = faultAt; i-- > 0;) out.push_back(sourceToFault[i]);
  for (std::size_t i = faultAt; i < sourceToFault.size(); ++i) out.push_back(sourceToFault[i]);
  return out;
}

}  // namespace

// Trees are cached per root net and owned through unique_ptr. The returned reference and the
// pointers kept in phaseTrees_ and neutralTrees_ therefore stay valid until solve clears the cache
// on a topology change.
const SearchTree& ElectricalSolver::tree(int rootNet) {
  auto it = trees_.find(rootNet);
  if (it != trees_.end()) return *it->second;
  auto t = std::make_unique<SearchTree>(growTree(*topology_, rootNet));
  const SearchTree& ref = *t;
  trees_.emplace(rootNet, std::move(t));
  return ref;
}

// Series resistance of a path, summed from the plan resistances of its edges; an empty path gives
// 0.
double ElectricalSolver::pathResistance(const std::vector<int>& path) const {
  double r = 0;
  for (int e : path) r += topology_->planEdge(e).resistanceOhm;
  return r;
}

const Electrical& ElectricalSolver::solve(const SolveInputs& in) {
  // A new topology object or version clears every cached tree and forces a fresh energisation,
  // because net and edge indices may no longer match.
  if (in.topology != topology_ || in.topologyVersion != topologyStamp_) {
    topology_ = in.topology;
    topologyStamp_ = in.topologyVersion;
    trees_.clear();
    energised_ = false;
  }
  std::vector<Feed> feeds = computeFeeds(in);
  dcInputs(in, dcScratch_);
  // The swap keeps the new DC inputs as the reference for the next comparison and reuses the old
  // buffer as scratch.
  if (!energised_ || feeds != lastFeeds_ || dcScratch_ != lastDc_) {
    lastDc_.swap(dcScratch_);
    energise(in, std::move(feeds));
    energised_ = true;
  }
  flow(in);
  return result_;
}

// One Feed per phase of each running source, in plan order. A grid runs while it is available, a
// generator while its mode is "running", and a station type while its output is on; any other
// source gives no feed.
std::vector<Feed> ElectricalSolver::computeFeeds(const SolveInputs& in) {
  std::vector<Feed> feeds;
  const NetworkPlan& plan = *in.plan;
  // Group numbers are handed out once, in plan order. emplace keeps the first number given to a
  // repeated group name.
  if (!groupsKnown_) {
    for (const PlanSource& ps : plan.sources) {
      const Source& s = *ps.record;
      if (s.type == "inverter" && s.parallel && !s.parallel->group.empty()) {
        parallelGroups_.emplace(s.parallel->group, static_cast<int>(parallelGroups_.size()));
      }
    }
    groupsKnown_ = true;
  }
  const EngineState& st = *in.state;
  const double nominal = in.nominalV;
  for (std::size_t i = 0; i < plan.sources.size(); ++i) {
    const Source& s = *plan.sources[i].record;
    const auto& phases = plan.sources[i].phases;
    const int n = static_cast<int>(phases.size());
    bool on = false;
    double voltage = nominal;
    double impedance = 0;
    std::string port;
    bool synchronised = false;
    int fixedPhase = 0;
    int group = -1;
    if (s.type == "grid") {
      on = st.sourceAvailable[i] != 0;
      impedance = s.impedanceOhm.value_or(0.4);
      synchronised = true;
    } else if (s.type == "generator") {
      on = st.generators[i] && st.generators[i]->mode == "running";
    } else if (isStationType(s.type) && st.stations[i]) {
      const StationOutput out = stationOutputOf(s, *st.stations[i]);
      on = out.outputOn;
      synchronised = out.passthrough;
      port = "ac_out.";
      if (s.type == "inverter" && s.parallel) {
        // A single-phase inverter in a parallel group takes the phase its settings name; a
        // negative phase index becomes phase 0.
        if (n == 1) fixedPhase = std::max(0, phaseIndexOf(s.parallel->phase));
        auto g = parallelGroups_.find(s.parallel->group);
        group = g == parallelGroups_.end() ? -1 : g->second;
      }
    }
    if (!on) continue;
    if (s.type != "grid") {
      // A running machine's internal impedance from its surge rating: it can push its surge power
      // into a short at nominal voltage.
      const double surge = s.spec ? s.spec->surgeW.value_or(0) : 0;
      // Example: a 6000 W surge on one phase at 230 V gives 230·230/6000 ≈ 8.8 Ω. A three-phase
      // machine splits its surge across its phases. A missing surge rating counts as 1 W, which
      // gives a very high impedance.
      impedance = nominal * nominal / std::max(surge / std::max(1, n), 1.0);
    }
    for (int k = 0; k < n; ++k) {
      Feed f;
      f.key = n == 1 ? s.id : s.id + "#" + phases[k];
      f.source = static_cast<int>(i);
      f.phase = n == 1 ? fixedPhase : k;
      if (s.type == "grid") {
        // A grid's voltage comes from a per-phase override first, then a whole-source override,
        // then its own voltageV, then 230 V. Other sources use the nominal voltage.
        bool found = false;
        voltage = overrideOf(st, s.id + "#" + phases[k], found);
        if (!found) voltage = overrideOf(st, s.id, found);
        if (!found) voltage = s.voltageV.value_or(230);
      }
      f.voltageV = voltage;
      f.impedanceOhm = impedance;
      // Terminal keys are "<id>:<port><phase>" and "<id>:<port>N". The port is "ac_out." for
      // stations and empty for grids and generators.
      f.lTerminal = plan.terminal(s.id + ":" + port + phases[k]);
      f.nTerminal = plan.terminal(s.id + ":" + port + "N");
      f.synchronised = synchronised;
      f.parallelGroup = group;
      feeds.push_back(std::move(f));
    }
  }
  return feeds;
}

// Solar power is evaluated at the state's time plus its sun offset, so any change in solar output
// makes solve re-energise. Every other source stays 0.
void ElectricalSolver::dcInputs(const SolveInputs& in, std::vector<double>& out) const {
  const NetworkPlan& plan = *in.plan;
  const EngineState& st = *in.state;
  out.assign(plan.sources.size(), 0);
  for (std::size_t i = 0; i < plan.sources.size(); ++i) {
    const Source& s = *plan.sources[i].record;
    if (s.type == "solar") {
      out[i] = solarPowerW(s, st.timeS + st.sunOffsetS, st.cloudPercent[i]);
    } else if (s.type == "battery" && st.batteries[i]) {
      out[i] = st.batteries[i]->bmsOff ? -1 : (s.spec ? s.spec->voltageV.value_or(0) : 0);
    }
  }
}

// supplies_ and routes_ are cleared because cached supply paths belong to the old energisation.
// The counter increase lets readers of energisationCount see that the result changed.
void ElectricalSolver::energise(const SolveInputs& in, std::vector<Feed> feeds) {
  lastFeeds_ = std::move(feeds);
  supplies_.clear();
  routes_.clear();
  ++energisations_;
  const int nets = topology_->netCount();
  Electrical& r = result_;
  r.feeds.clear();
  r.energizedBy.assign(nets, {});
  r.neutralOf.assign(nets, {});
  r.netVoltage.assign(nets, 0);
  r.netPhase.assign(nets, -1);
  r.shorts.clear();
  r.diagnostics.clear();
  r.dcDiagnostics.clear();
  phaseTrees_.clear();
  neutralTrees_.clear();
  feedLNet_.clear();
  feedNNet_.clear();
  dcSources_.clear();
  const std::size_t sources = in.plan->sources.size();
  r.dc.assign(sources, std::nullopt);
  r.pvInverters.assign(sources, {});
  r.solarAvailableW.assign(sources, 0);
  solarTaps_.assign(sources, {});
  bankRoutes_.assign(sources, {});

  registerFeeds(in);
  findShorts(in);
  registerDcSources(in);
  findSeriesLoops(in);
  applyDcPotentials(in);
  checkBackfeed(in);
  findSolarInputs(in);
  registerGridTieInverters(in);
  findBanks(in);
  findLineSources(in);
  findEarth(in);
}

void ElectricalSolver::registerFeeds(const SolveInputs& in) {
  for (const Feed& f : lastFeeds_) registerFeed(f, in);
}

// Grows the feed's phase and neutral trees and marks what they reach; -1 when a terminal is
// not in the network.
int ElectricalSolver::registerFeed(const Feed& f, const SolveInputs& in) {
  // A feed with a terminal outside the network is dropped before it gets an index. This keeps
  // r.feeds, phaseTrees_, neutralTrees_, feedLNet_ and feedNNet_ parallel, sharing the same
  // indices.
  Electrical& r = result_;
  const int lNet = topology_->netOfTerminal(f.lTerminal);
  const int nNet = topology_->netOfTerminal(f.nTerminal);
  if (lNet < 0 || nNet < 0) return -1;
  const int index = static_cast<int>(r.feeds.size());
  r.feeds.push_back(f);
  const SearchTree& phase = tree(lNet);
  const SearchTree& neutral = tree(nNet);
  phaseTrees_.push_back(&phase);
  neutralTrees_.push_back(&neutral);
  feedLNet_.push_back(lNet);
  feedNNet_.push_back(nNet);
  for (int net : phase.order) {
    addUnique(r.energizedBy[net], f.source);
    // The last feed to reach a net sets its voltage, while the first sets its phase.
    r.netVoltage[net] = f.voltageV;
    if (r.netPhase[net] < 0) r.netPhase[net] = f.phase;
  }
  for (int net : neutral.order) addUnique(r.neutralOf[net], f.source);
  // A feed whose phase tree reaches its own neutral net has a phase-to-neutral short.
  if (phase.reaches(nNet)) r.shorts.push_back(shortAlongPath(r.feeds[index], index, nNet, in));
  return index;
}

Short ElectricalSolver::shortAlongPath(const Feed& feed, int feedIndex, int towardsNet, const SolveInputs&) {
  Short s = shortOnTree(*phaseTrees_[feedIndex], feedLNet_[feedIndex], towardsNet, feed.voltageV, feed.impedanceOhm);
  s.source = feed.source;
  s.feed = feedIndex;
  return s;
}

// A source's outgoing conductor meeting its return: the fault point is where the run of supply
// conductors from the source ends; the rest of the path is the way back.
Short ElectricalSolver::shortOnTree(const SearchTree& tree, int rootNet, int towardsNet, double voltageV,
                                    double impedanceOhm) const {
  // Trace: take the path [p1, p2, n1] from the source, where p1 and p2 carry supply and n1 does
  // not. The run is 2, the fault net is the far end of p2, and the current is V divided by the
  // source impedance plus the resistance of all three edges, with the loop at least kMinLoopOhm.
  std::vector<int> path = tree.pathTo(*topology_, towardsNet);
  std::reverse(path.begin(), path.end());  // source to fault
  std::size_t run = 0;
  while (run < path.size() && carriesSupply(topology_->planEdge(path[run]).conductor)) ++run;
  Short s;
  s.net = walk(*topology_, rootNet, path, run);
  s.currentA = voltageV / std::max(impedanceOhm + pathResistance(path), kMinLoopOhm);
  s.pathFromFault = splitAtFault(path, run);
  return s;
}

Short ElectricalSolver::shortBetweenPhases(const Feed& e, int ei, const Feed& t, bool outOfSync, const SolveInputs&) {
  const int tNet = topology_->netOfTerminal(t.lTerminal);
  std::vector<int> path = phaseTrees_[ei]->pathTo(*topology_, tNet);
  std::reverse(path.begin(), path.end());  // from e's phase towards t's
  // Out of step, the fault sits at the middle of the path, so five edges put it after edge index
  // 2. In step, it moves to the first edge that carries t's own phase conductor, and stays at the
  // middle if no edge does.
  std::size_t faultAt = (path.size() + 1) / 2;
  if (!outOfSync) {
    const Conductor tPhase = conductorFromName(phaseName(t.phase));
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (topology_->planEdge(path[i]).conductor == tPhase) {
        faultAt = i;
        break;
      }
    }
  }
  Short s;
  s.source = e.source;
  s.feed = ei;
  s.net = walk(*topology_, feedLNet_[ei], path, faultAt);
  const double loop = std::max(e.impedanceOhm + t.impedanceOhm + pathResistance(path), kMinLoopOhm);
  if (outOfSync) {
    // Two machines not in step: at worst their voltages stand in opposition across the loop.
    s.outOfSync = true;
    s.outOfSyncWith = t.source;
    // At worst the two voltages add: 230 + 230 = 460 V across a 2 Ω loop gives 230 A.
    s.loopVoltageV = e.voltageV + t.voltageV;
    s.currentA = s.loopVoltageV / loop;
  } else {
    // Example: 230 V across a 0.5 Ω loop gives √3·230/0.5 ≈ 797 A.
    s.currentA = std::sqrt(3.0) * e.voltageV / loop;  // line-to-line voltage across the loop
  }
  s.pathFromFault = splitAtFault(path, faultAt);
  return s;
}

void ElectricalSolver::findShorts(const SolveInputs& in) {
  Electrical& r = result_;
  const auto& comp = topology_->component;
  const int n = static_cast<int>(r.feeds.size());
  // A phase reaching another source's neutral where its own neutral does not go.
  for (int e = 0; e < n; ++e) {
    for (int f = 0; f < n; ++f) {
      if (r.feeds[e].source == r.feeds[f].source) continue;
      if (comp[feedLNet_[e]] == comp[feedNNet_[f]] && comp[feedNNet_[e]] != comp[feedNNet_[f]]) {
        r.shorts.push_back(shortAlongPath(r.feeds[e], e, feedNNet_[f], in));
      }
    }
  }
  // Two phases of one system joined.
  for (int e = 0; e < n; ++e) {
    for (int t = 0; t < n; ++t) {
      const Feed& fe = r.feeds[e];
      const Feed& ft = r.feeds[t];
      const bool oneSystem = fe.source == ft.source || (fe.parallelGroup >= 0 && fe.parallelGroup == ft.parallelGroup);
      // Requiring ft.phase > fe.phase keeps each pair only once and skips two feeds on the same
      // phase.
      if (!oneSystem || ft.phase <= fe.phase) continue;
      if (comp[feedLNet_[e]] == comp[feedLNet_[t]]) r.shorts.push_back(shortBetweenPhases(fe, e, ft, false, in));
    }
  }
  // Sources that do not run in step with each other joined phase to phase.
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const Feed& a = r.feeds[i];
      const Feed& b = r.feeds[j];
      if (a.source == b.source) continue;
      // Two synchronised feeds, or two members of one parallel group, may share a component. Any
      // other pair of different sources on one component is an out-of-step short.
      if (a.synchronised && b.synchronised) continue;
      if (a.parallelGroup >= 0 && a.parallelGroup == b.parallelGroup) continue;
      if (comp[feedLNet_[i]] != comp[feedLNet_[j]]) continue;
      // The feed with the higher impedance becomes e, so the short is reported from that source.
      // On equal impedance, the earlier feed is used.
      const bool bFirst = b.impedanceOhm > a.impedanceOhm;
      r.shorts.push_back(bFirst ? shortBetweenPhases(b, j, a, true, in) : shortBetweenPhases(a, i, b, true, in));
    }
  }
}

// Groups the nets fed by two or more sources by their exact set of sources, sorted by id, so each
// distinct set gives one BACKFEED listing all its nets. Nets with a battery or solar source are
// skipped, as are nets whose feeders all belong to one parallel group.
void ElectricalSolver::checkBackfeed(const SolveInputs& in) {
  Electrical& r = result_;
  const NetworkPlan& plan = *in.plan;
  struct Group {
    std::vector<int> sources;  // sorted by id
    std::vector<int> nets;
  };
  std::vector<Group> groups;
  for (int net = 0; net < topology_->netCount(); ++net) {
    const auto& by = r.energizedBy[net];
    if (by.size() < 2) continue;
    bool ac = true;
    bool oneGroup = true;
    int group = -2;
    for (int s : by) {
      const Source& src = *plan.sources[s].record;
      if (src.type == "battery" || src.type == "solar") ac = false;
      int g = -1;
      if (src.type == "inverter" && src.parallel) {
        auto it = parallelGroups_.find(src.parallel->group);
        if (it != parallelGroups_.end()) g = it->second;
      }
      // g < 0 marks a source outside any group. One such source, or two different groups, makes
      // the set mixed; -2 means no source has been seen yet.
      if (g < 0 || (group != -2 && g != group)) oneGroup = false;
      group = g;
    }
    if (!ac || oneGroup) continue;
    std::vector<int> sorted = by;
    std::sort(sorted.begin(), sorted.end(),
              [&](int a, int b) { return plan.sources[a].record->id < plan.sources[b].record->id; });
    auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.sources == sorted; });
    if (it == groups.end()) groups.push_back({sorted, {net}});
    else it->nets.push_back(net);
  }
  // A set whose sources include both ends of an out-of-step short gets no BACKFEED diagnostic.
  for (const Group& g : groups) {
    bool explained = false;
    for (const Short& s : r.shorts) {
      if (!s.outOfSync) continue;
      const bool hasA = std::find(g.sources.begin(), g.sources.end(), s.source) != g.sources.end();
      const bool hasB = std::find(g.sources.begin(), g.sources.end(), s.outOfSyncWith) != g.sources.end();
      if (hasA && hasB) explained = true;
    }
    if (explained) continue;
    Json sources = Json::array();
    std::vector<std::string> targets;
    for (int n : g.nets) targets.push_back(topology_->netId(n));
    for (int s : g.sources) {
      sources.push_back(plan.sources[s].record->id);
      targets.push_back(plan.sources[s].record->id);
    }
    Json params = Json::object();
    // The net parameter is the set's first net, which has the lowest index because nets are
    // scanned in order.
    params["net"] = topology_->netId(g.nets.front());
    params["sources"] = std::move(sources);
    r.diagnostics.push_back(makeDiagnostic("BACKFEED", "error", std::move(params), std::move(targets), *in.lineNames));
  }
}

// A line's source is the first feed, in registration order, whose phase tree reaches the start net
// of one of the line's phase cores. Cores are tried in order, and a line that no feed reaches
// stays empty.
void ElectricalSolver::findLineSources(const SolveInputs& in) {
  Electrical& r = result_;
  const NetworkPlan& plan = *in.plan;
  r.lineSource.assign(plan.lines.size(), std::nullopt);
  for (std::size_t l = 0; l < plan.lines.size(); ++l) {
    for (int e : plan.lines[l].phaseCoreEdges) {
      const int net = topology_->terminalNet[plan.edges[e].terminalA];
      for (std::size_t f = 0; f < r.feeds.size(); ++f) {
        if (!phaseTrees_[f]->reaches(net)) continue;
        LineSource ls;
        ls.source = r.feeds[f].source;
        phaseTrees_[f]->pathTo(*topology_, net, ls.path);
        r.lineSource[l] = std::move(ls);
        break;
      }
      if (r.lineSource[l]) break;
    }
  }
}

void ElectricalSolver::findEarth(const SolveInputs& in) {
  Electrical& r = result_;
  const NetworkPlan& plan = *in.plan;
  const int nets = topology_->netCount();
  const auto& comp = topology_->component;
  // Earth is marked per connected component: every net in the same component as a source's earth
  // terminal counts as earthed.
  std::vector<char> earthComponent(nets, 0);
  r.sourceEarthNets.clear();
  for (const PlanSource& ps : plan.sources) {
    const std::string key = earthTerminalKey(*ps.record);
    const int net = key.empty() ? -1 : topology_->netOf(ps.record->id + ":" + key);
    if (net < 0) continue;
    r.sourceEarthNets.push_back(net);
    earthComponent[comp[net]] = 1;
  }
  r.earthNet.assign(nets, 0);
  for (int n = 0; n < nets; ++n) r.earthNet[n] = earthComponent[comp[n]];
  r.earthedSources.assign(plan.sources.size(), 0);
  r.earthV.assign(nets, std::numeric_limits<double>::quiet_NaN());
  for (std::size_t f = 0; f < r.feeds.size(); ++f) {
    const Feed& feed = r.feeds[f];
    const std::string& type = plan.sources[feed.source].record->type;
    // Grids and stabilizers count as earthed whatever the wiring. Other sources count as earthed
    // only when their neutral net lies in an earthed component.
    const bool earthed = type == "grid" || type == "stabilizer" || r.earthNet[feedNNet_[f]];
    if (earthed) r.earthedSources[feed.source] = 1;
    // A neutral that is not bonded to earth floats: both conductors sit midway against earth.
    const double half = feed.voltageV / 2;
    for (int net : phaseTrees_[f]->order) {
      // Only nets without a value are written, so where trees overlap the first feed decides. An
      // unearthed 230 V source puts both its phase and its neutral at 115 V.
      if (std::isnan(r.earthV[net])) r.earthV[net] = earthed ? feed.voltageV : half;
    }
    for (int net : neutralTrees_[f]->order) {
      if (std::isnan(r.earthV[net])) r.earthV[net] = earthed ? 0 : half;
    }
  }
}

}  // namespace tarvel::engine
