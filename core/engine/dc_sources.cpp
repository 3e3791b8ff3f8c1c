// The DC side of energisation: solar strings and batteries on their wiring, strings of batteries
// closed on themselves, the potentials a series string builds up, which strings reach each solar
// input, and the battery bank that the wiring forms between a hybrid inverter's DC terminals.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/electrical.h"
#include "engine/source_records.h"

namespace tarvel::engine {
namespace {

// Two potentials of one point that differ by more than this are a conflict: the wiring puts
// different voltages in parallel.
bool conflicting(double a, double b) {
  return std::abs(a - b) > 0.05 * std::max({std::abs(a), std::abs(b), 1.0});
}

// A battery as the wiring sees it: the components (and nets) of its two poles.
struct Pole {
  int source = -1;
  int posComp = -1, negComp = -1;
  int posNet = -1, negNet = -1;
  double voltageV = 0;
};

// Components reachable from `from` by crossing batteries: downwards enters each at its positive
// and leaves at its negative, upwards the other way.
std::vector<char> reach(const std::vector<Pole>& poles, int from, bool downwards, std::size_t comps) {
  std::vector<char> in(comps, 0);
  std::vector<int> queue{from};
  in[from] = 1;
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const int c = queue[q];
    for (const Pole& p : poles) {
      const int entry = downwards ? p.posComp : p.negComp;
      const int exit = downwards ? p.negComp : p.posComp;
      if (entry != c || in[exit]) continue;
      in[exit] = 1;
      queue.push_back(exit);
    }
  }
  return in;
}

// Potentials of the components linked by `poles`, starting from `start` at 0: crossing a battery
// from its negative to its positive adds its voltage. Returns false on a conflict.
bool potentials(const std::vector<Pole>& poles, int start, std::vector<double>& pot, std::vector<int>& reached) {
  const double unset = std::numeric_limits<double>::quiet_NaN();
  std::fill(pot.begin(), pot.end(), unset);
  reached.assign(1, start);
  pot[start] = 0;
  bool ok = true;
  for (std::size_t q = 0; q < reached.size(); ++q) {
    const int c = reached[q];
    for (const Pole& p : poles) {
      int other = -1;
      double value = 0;
      if (p.negComp == c) {
        other = p.posComp;
        value = pot[c] + p.voltageV;
      } else if (p.posComp == c) {
        other = p.negComp;
        value = pot[c] - p.voltageV;
      } else {
        continue;
      }
      if (std::isnan(pot[other])) {
        pot[other] = value;
        reached.push_back(other);
      } else if (conflicting(pot[other], value)) {
        ok = false;
      }
    }
  }
  return ok;
}

}  // namespace

void ElectricalSolver::registerDcSources(const SolveInputs& in) {
  Electrical& r = result_;
  const NetworkPlan& plan = *in.plan;
  auto add = [&](int i, bool battery, double voltage, double availableW, double impedance) {
    const Source& s = *plan.sources[i].record;
    DcSource d;
    d.source = i;
    d.battery = battery;
    d.voltageV = voltage;
    d.availableW = availableW;
    d.plusNet = topology_->netOf(s.id + ":DC+");
    d.minusNet = topology_->netOf(s.id + ":DC-");
    if (d.plusNet < 0 || d.minusNet < 0) return;
    d.plus = &tree(d.plusNet);
    d.minus = &tree(d.minusNet);
    for (int net : d.plus->order) {
      addUnique(r.energizedBy[net], i);
      r.netVoltage[net] = voltage;
    }
    for (int net : d.minus->order) addUnique(r.neutralOf[net], i);
    if (d.plus->reaches(d.minusNet)) {
      Short sh = shortOnTree(*d.plus, d.plusNet, d.minusNet, voltage, impedance);
      sh.source = i;
      r.shorts.push_back(std::move(sh));
    }
    dcSources_.push_back(d);
  };
  for (std::size_t i = 0; i < plan.sources.size(); ++i) {
    const Source& s = *plan.sources[i].record;
    if (s.type != "solar") continue;
    const double p = lastDc_[i];
    r.solarAvailableW[i] = p;
    if (p <= 0) continue;
    const double v = s.spec ? s.spec->voltageV.value_or(0) : 0;
    // A panel is a current source: shorted, it gives a little more than its operating current.
    add(static_cast<int>(i), false, v, p, v * v / (1.1 * p));
  }
  for (std::size_t i = 0; i < plan.sources.size(); ++i) {
    const Source& s = *plan.sources[i].record;
    if (s.type != "battery" || lastDc_[i] <= 0) continue;
    add(static_cast<int>(i), true, lastDc_[i], 0, s.spec ? s.spec->internalResistanceOhm.value_or(0) : 0);
  }
}

// Batteries wired round in a ring, each one's negative to the next one's positive and the last
// back to the first: a short of the string's summed voltage through their internal resistances.
void ElectricalSolver::findSeriesLoops(const SolveInputs& in) {
  Electrical& r = result_;
  const auto& comp = topology_->component;
  std::vector<int> batteries;
  for (std::size_t d = 0; d < dcSources_.size(); ++d) {
    if (dcSources_[d].battery) batteries.push_back(static_cast<int>(d));
  }
  if (batteries.size() < 2) return;
  std::vector<std::vector<int>> found;
  for (int b0 : batteries) {
    const DcSource& first = dcSources_[b0];
    const int start = comp[first.minusNet];
    const int goal = comp[first.plusNet];
    if (start == goal) continue;  // shorted on itself: its own short
    // Breadth-first from the first battery's negative, entering each battery at its positive.
    std::vector<std::pair<int, int>> cameFrom;  // component reached, battery that reached it
    std::vector<int> queue{start};
    std::vector<int> via{-1};  // per queue entry: index into cameFrom
    bool closed = false;
    std::size_t q = 0;
    for (; q < queue.size() && !closed; ++q) {
      for (int b : batteries) {
        if (b == b0 || comp[dcSources_[b].plusNet] != queue[q]) continue;
        const int next = comp[dcSources_[b].minusNet];
        if (std::find(queue.begin(), queue.end(), next) != queue.end()) continue;
        cameFrom.emplace_back(static_cast<int>(q), b);
        queue.push_back(next);
        via.push_back(static_cast<int>(cameFrom.size()) - 1);
        if (next == goal) {
          closed = true;
          break;
        }
      }
    }
    if (!closed) continue;
    std::vector<int> chain;
    for (int v = via.back(); v >= 0;) {
      chain.push_back(cameFrom[v].second);
      v = via[cameFrom[v].first];
    }
    chain.push_back(b0);
    std::reverse(chain.begin(), chain.end());
    std::vector<int> key;
    for (int b : chain) key.push_back(dcSources_[b].source);
    std::sort(key.begin(), key.end());
    if (std::find(found.begin(), found.end(), key) != found.end()) continue;
    found.push_back(key);

    double voltage = 0;
    double resistance = 0;
    Short sh;
    sh.source = first.source;
    sh.net = first.plusNet;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      const DcSource& b = dcSources_[chain[i]];
      voltage += b.voltageV;
      const Source& s = *in.plan->sources[b.source].record;
      resistance += s.spec ? s.spec->internalResistanceOhm.value_or(0) : 0;
      sh.batteries.push_back(b.source);
      // The wiring from this battery's negative to the next one's positive (the last one's
      // negative back to the first one's positive).
      const int towards = i + 1 < chain.size() ? dcSources_[chain[i + 1]].plusNet : first.plusNet;
      std::vector<int> path = tree(towards).pathTo(*topology_, b.minusNet);
      sh.pathFromFault.insert(sh.pathFromFault.end(), path.begin(), path.end());
    }
    sh.currentA = voltage / std::max(resistance + pathResistance(sh.pathFromFault), kMinLoopOhm);
    r.shorts.push_back(std::move(sh));
  }
}

// Batteries in series raise the potential of everything above them: a net at the top of a
// two-battery string stands at twice a battery's voltage against the string's bottom.
void ElectricalSolver::applyDcPotentials(const SolveInputs&) {
  Electrical& r = result_;
  const auto& comp = topology_->component;
  std::vector<Pole> poles;
  for (const DcSource& d : dcSources_) {
    if (d.battery) poles.push_back({d.source, comp[d.plusNet], comp[d.minusNet], d.plusNet, d.minusNet, d.voltageV});
  }
  if (poles.empty()) return;
  const std::size_t comps = static_cast<std::size_t>(topology_->netCount());
  std::vector<double> pot(comps);
  std::vector<double> settled(comps, std::numeric_limits<double>::quiet_NaN());
  std::vector<char> grouped(comps, 0);
  std::vector<int> reached;
  for (const Pole& p : poles) {
    if (grouped[p.negComp]) continue;
    const bool ok = potentials(poles, p.negComp, pot, reached);
    double lowest = 0;
    for (int c : reached) lowest = std::min(lowest, pot[c]);
    for (int c : reached) {
      grouped[c] = 1;
      if (ok) settled[c] = pot[c] - lowest;  // a conflicting group keeps its plain voltages
    }
  }
  for (int net = 0; net < topology_->netCount(); ++net) {
    const double v = settled[comp[net]];
    if (r.energised(net) && v > 0) r.netVoltage[net] = v;
  }
}

// The strings whose positive reaches an input's positive and whose negative reaches its negative
// feed that input; their current runs along both paths.
void ElectricalSolver::findSolarInputs(const SolveInputs& in) {
  const NetworkPlan& plan = *in.plan;
  solarInputW_.assign(plan.sources.size(), 0);
  for (std::size_t i = 0; i < plan.sources.size(); ++i) {
    const Source& s = *plan.sources[i].record;
    if (s.type != "pv_inverter" && s.type != "inverter") continue;
    const int plus = topology_->netOf(s.id + ":pv.DC+");
    const int minus = topology_->netOf(s.id + ":pv.DC-");
    if (plus < 0 || minus < 0) continue;
    for (std::size_t d = 0; d < dcSources_.size(); ++d) {
      const DcSource& string = dcSources_[d];
      if (string.battery || !string.plus->reaches(plus) || !string.minus->reaches(minus)) continue;
      SolarTap tap;
      tap.string = static_cast<int>(d);
      string.plus->pathTo(*topology_, plus, tap.edges);
      std::vector<int> back = string.minus->pathTo(*topology_, minus);
      tap.edges.insert(tap.edges.end(), back.begin(), back.end());
      solarTaps_[i].push_back(std::move(tap));
      solarInputW_[i] += string.availableW;
    }
  }
}

// The bank between a hybrid inverter's dc.DC+ and dc.DC-: the batteries reachable downwards from
// its positive and upwards from its negative. A bank wired backwards, with strings of different
// voltages in parallel or outside the inverter's DC window is refused with its reason.
void ElectricalSolver::findBanks(const SolveInputs& in) {
  Electrical& r = result_;
  const NetworkPlan& plan = *in.plan;
  const auto& comp = topology_->component;
  std::vector<Pole> all;
  for (std::size_t i = 0; i < plan.sources.size(); ++i) {
    const Source& s = *plan.sources[i].record;
    if (s.type != "battery") continue;
    const int plus = topology_->netOf(s.id + ":DC+");
    const int minus = topology_->netOf(s.id + ":DC-");
    if (plus < 0 || minus < 0) continue;
    all.push_back({static_cast<int>(i), comp[plus], comp[minus], plus, minus, s.spec ? s.spec->voltageV.value_or(0) : 0});
  }
  if (all.empty()) return;
  const std::size_t comps = static_cast<std::size_t>(topology_->netCount());
  auto ids = [&](const std::vector<Pole>& poles) {
    Json list = Json::array();
    for (const Pole& p : poles) list.push_back(plan.sources[p.source].record->id);
    return list;
  };
  auto report = [&](const char* code, const Source& inverter, const std::vector<Pole>& poles, Json params) {
    std::vector<std::string> targets{inverter.id};
    for (const Pole& p : poles) targets.push_back(plan.sources[p.source].record->id);
    r.dcDiagnostics.push_back(makeDiagnostic(code, "error", std::move(params), std::move(targets), *in.lineNames));
  };
  auto between = [&](int plusComp, int minusComp) {
    const std::vector<char> down = reach(all, plusComp, true, comps);
    const std::vector<char> up = reach(all, minusComp, false, comps);
    std::vector<Pole> out;
    for (const Pole& p : all) {
      if (down[p.posComp] && up[p.negComp]) out.push_back(p);
    }
    return out;
  };

  std::vector<double> pot(comps);
  std::vector<int> reached;
  for (std::size_t i = 0; i < plan.sources.size(); ++i) {
    const Source& inv = *plan.sources[i].record;
    if (inv.type != "inverter") continue;
    const int plusNet = topology_->netOf(inv.id + ":dc.DC+");
    const int minusNet = topology_->netOf(inv.id + ":dc.DC-");
    if (plusNet < 0 || minusNet < 0) continue;
    const int P = comp[plusNet];
    const int N = comp[minusNet];
    std::vector<Pole> bank = between(P, N);
    if (bank.empty()) {
      const std::vector<Pole> reversed = between(N, P);
      if (!reversed.empty()) {
        Json params = Json::object();
        params["inverter"] = inv.id;
        params["batteries"] = ids(reversed);
        report("DC_REVERSED", inv, reversed, std::move(params));
      }
      continue;
    }
    if (!potentials(bank, N, pot, reached) || std::isnan(pot[P])) {
      const bool shorted = std::any_of(bank.begin(), bank.end(), [&](const Pole& p) {
        return std::any_of(r.shorts.begin(), r.shorts.end(), [&](const Short& sh) {
          return std::find(sh.batteries.begin(), sh.batteries.end(), p.source) != sh.batteries.end();
        });
      });
      if (!shorted) {
        Json params = Json::object();
        params["inverter"] = inv.id;
        params["batteries"] = ids(bank);
        report("DC_BANK_MISMATCH", inv, bank, std::move(params));
      }
      continue;
    }
    std::stable_sort(bank.begin(), bank.end(), [&](const Pole& a, const Pole& b) { return pot[a.posComp] > pot[b.posComp]; });
    BatteryBank result;
    result.voltageV = pot[P];
    // Series count: batteries crossed on a shortest walk down from the positive to the negative.
    {
      std::vector<int> depth(comps, -1);
      std::vector<int> queue{P};
      depth[P] = 0;
      for (std::size_t q = 0; q < queue.size() && depth[N] < 0; ++q) {
        for (const Pole& p : bank) {
          if (p.posComp != queue[q] || depth[p.negComp] >= 0) continue;
          depth[p.negComp] = depth[queue[q]] + 1;
          queue.push_back(p.negComp);
        }
      }
      result.series = std::max(0, depth[N]);
    }
    if (result.series > 0 && bank.size() % static_cast<std::size_t>(result.series) == 0) {
      result.parallel = static_cast<int>(bank.size()) / result.series;
    }

    const double rated = inv.spec ? inv.spec->dcVoltageV.value_or(0) : 0;
    const bool range = inv.spec && inv.spec->dcMinV && inv.spec->dcMaxV;
    const double lo = range ? *inv.spec->dcMinV : 0.85 * rated;
    const double hi = range ? *inv.spec->dcMaxV : 1.15 * rated;
    if ((range || rated > 0) && (result.voltageV < lo - 1e-9 || result.voltageV > hi + 1e-9)) {
      Json params = Json::object();
      params["inverter"] = inv.id;
      params["battery"] = plan.sources[bank.front().source].record->id;
      params["batteries"] = ids(bank);
      params["inverterV"] = rated;
      if (range) {
        params["inverterMinV"] = lo;
        params["inverterMaxV"] = hi;
      }
      params["batteryV"] = std::floor(result.voltageV * 10 + 0.5) / 10;
      report("DC_VOLTAGE_MISMATCH", inv, bank, std::move(params));
      continue;
    }

    // How each battery's current runs: from the inverter's positive to the batteries at the top,
    // from each lower battery's positive to the negatives above it, from the batteries at the
    // bottom to the inverter's negative.
    std::vector<DcRoute> routes;
    for (const Pole& p : bank) {
      result.batteries.push_back(p.source);
      result.wh += batteryWh(*plan.sources[p.source].record);
      DcRoute route;
      route.battery = p.source;
      if (p.posComp == P) {
        std::vector<int> path = tree(plusNet).pathTo(*topology_, p.posNet);
        result.plusPaths.emplace_back(p.source, path);
        route.paths.emplace_back(std::move(path), 1.0);
      } else {
        std::vector<const Pole*> above;
        for (const Pole& q : bank) {
          if (q.negComp == p.posComp) above.push_back(&q);
        }
        for (const Pole* q : above) {
          route.paths.emplace_back(tree(p.posNet).pathTo(*topology_, q->negNet), 1.0 / static_cast<double>(above.size()));
        }
      }
      if (p.negComp == N) route.paths.emplace_back(tree(minusNet).pathTo(*topology_, p.negNet), 1.0);
      routes.push_back(std::move(route));
    }
    r.dc[i] = std::move(result);
    bankRoutes_[i] = std::move(routes);
  }
}

}  // namespace tarvel::engine
