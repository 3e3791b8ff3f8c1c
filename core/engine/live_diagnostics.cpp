// Diagnostics that follow from the state of devices and sources rather than from the network
// alone: overloaded stations, leakage under a floating neutral, arcs without an arc-fault device
// and surge protectors without an earth, with the battery-cable and grid-tie line findings in
// their places among them. Rebuilt after every solve; cheap when nothing applies.
#include <algorithm>

#include "engine/simulation.h"

namespace tarvel::engine {

void Simulation::stateDiagnostics(std::vector<Diagnostic>& out) const {
  const Electrical& e = solver_.result();
  const Topology& topo = *topology_;

  for (int s : sourceRoles_.stations) {
    if (state_.stations[s]->mode != "overload") continue;
    const std::string& id = plan_.sources[s].record->id;
    out.push_back(makeDiagnostic("STATION_OVERLOAD", "error", Json::object({{"station", id}}), {id}, *this));
  }

  // Leakage that cannot reach earth: nothing to trip the residual devices on its way.
  for (std::size_t a = 0; a < state_.leakageMa.size(); ++a) {
    if (state_.leakageMa[a] <= 0 || e.applianceFirstLoad[a] < 0) continue;
    const Load& load = e.loads[e.applianceFirstLoad[a]];
    if (earthedForLeakage(load.source)) continue;
    std::vector<std::string> rcds;
    for (int d : roles_.residual) {
      const int owner = plan_.devices[d].owner;
      if (std::find(load.supply->owners.begin(), load.supply->owners.end(), owner) != load.supply->owners.end()) {
        rcds.push_back(plan_.devices[d].record->id);
      }
    }
    if (rcds.empty()) continue;
    const std::string& source = plan_.sources[load.source].record->id;
    const std::string& appliance = document_->appliances[a].id;
    Json params = Json::object({{"source", source}, {"load", appliance}, {"leakageMa", state_.leakageMa[a]}});
    Json list = Json::array();
    for (const auto& r : rcds) list.push_back(r);
    params["rcds"] = std::move(list);
    std::vector<std::string> targets{appliance, source};
    targets.insert(targets.end(), rcds.begin(), rcds.end());
    out.push_back(makeDiagnostic("FLOATING_NEUTRAL_RCD", "warning", std::move(params), std::move(targets), *this));
  }

  out.insert(out.end(), unprotectedBatteries_.begin(), unprotectedBatteries_.end());

  for (std::size_t l = 0; l < state_.arcLines.size(); ++l) {
    if (!state_.arcLines[l] || !e.lineSource[l]) continue;
    const auto& path = e.lineSource[l]->path;
    const bool guarded = std::any_of(path.begin(), path.end(), [&](int edge) {
      const PlanOwner& o = plan_.owners[topo.planEdge(edge).owner];
      return o.kind == OwnerKind::Device && plan_.devices[o.index].record->spec.kind == "afdd";
    });
    if (guarded) continue;
    const std::string& line = plan_.lines[l].record->id;
    Json params = Json::object({{"line", line}, {"source", plan_.sources[e.lineSource[l]->source].record->id}});
    out.push_back(makeDiagnostic("ARC_UNPROTECTED", "error", std::move(params), {line}, *this));
  }

  // A surge protector that is connected but whose PE does not reach a source's earth has nowhere to
  // send the surge. Its PE must sit on the very net of a source's earth terminal: a surge current
  // must not have to cross a cable's PE core on its way.
  const std::vector<int>& earthNets = e.sourceEarthNets;
  for (int d : connectedSurgeProtectors()) {
    const PlanDevice& device = plan_.devices[d];
    int peNet = -1;
    for (int t : device.terminals) {
      if (plan_.terminals[t].conductor == Conductor::PE) {
        peNet = topo.terminalNet[t];
        break;
      }
    }
    if (peNet >= 0 && std::find(earthNets.begin(), earthNets.end(), peNet) != earthNets.end()) continue;
    const std::string& id = device.record->id;
    out.push_back(makeDiagnostic("SPD_NO_EARTH", "warning", Json::object({{"device", id}}), {id}, *this));
  }
  currentTransformerDiagnostics(out);
  out.insert(out.end(), gridTieLines_.begin(), gridTieLines_.end());
}

const std::vector<int>& Simulation::connectedSurgeProtectors() const {
  if (connectedSurgeProtectors_) return *connectedSurgeProtectors_;
  auto joined = [&](const std::string& ref) {
    for (const Wire& w : document_->wires) {
      if (w.from == ref || w.to == ref) return true;
    }
    for (const Busbar& b : document_->panel.busbars) {
      if (b.terminals && std::find(b.terminals->begin(), b.terminals->end(), ref) != b.terminals->end()) return true;
    }
    return false;
  };
  std::vector<int> out;
  for (int d : roles_.surgeProtectors) {
    for (int t : plan_.devices[d].terminals) {
      const PlanTerminal& terminal = plan_.terminals[t];
      if (terminal.conductor != Conductor::N && terminal.conductor != Conductor::PE && joined(terminal.ref)) {
        out.push_back(d);
        break;
      }
    }
  }
  connectedSurgeProtectors_ = std::move(out);
  return *connectedSurgeProtectors_;
}

}  // namespace tarvel::engine
