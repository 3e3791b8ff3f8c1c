// Building nets and edges for one switching state, and the bridged-phases check on the result.
#include "engine/topology.h"

#include <algorithm>

namespace tarvel::engine {
namespace {

// Each rule decides from the device state, the relay flag and the phase selector. StateIs matches
// the contact's own state. NotOnAndClosed is the exact opposite of OnAndClosed. OnAndActivePhase
// needs "on" and a selector that points at this contact's phase.
bool contactClosed(const PlanContact& c, const std::string& state, bool closed, int activePhase) {
  switch (c.rule) {
    case ContactRule::Always: return true;
    case ContactRule::StateIs: return state == c.state;
    case ContactRule::OnAndClosed: return state == "on" && closed;
    case ContactRule::NotOnAndClosed: return !(state == "on" && closed);
    case ContactRule::OnAndActivePhase: return state == "on" && activePhase == c.phase;
  }
  return false;
}

// A net that holds two phases from device terminals and at most one phase from a source has
// phases joined by wiring: the single-phase backup layout, which needs every load behind it to be
// single-phase.
void checkBridgedPhases(Topology& topo, const LineNames& names) {
  const NetworkPlan& plan = *topo.plan;
  const int nets = topo.netCount();
  // Each net gets a bit for each phase p, set as 1 << p, over phases 0 to 2. "all" counts every
  // phase terminal in the net, and "fed" counts only terminals that come from a source.
  std::vector<std::uint8_t> all(nets, 0), fed(nets, 0);
  bool any = false;
  for (std::size_t t = 0; t < plan.terminals.size(); ++t) {
    const auto& term = plan.terminals[t];
    // Terminals without a phase are skipped, and they take no part in the check.
    if (term.phase < 0) continue;
    const int n = topo.terminalNet[t];
    all[n] |= static_cast<std::uint8_t>(1u << term.phase);
    if (term.fromSource) fed[n] |= static_cast<std::uint8_t>(1u << term.phase);
    any = true;
  }
  if (!any) return;
  auto count = [](std::uint8_t m) { return (m & 1) + ((m >> 1) & 1) + ((m >> 2) & 1); };
  std::vector<int> flagged;
  for (int n = 0; n < nets; ++n) {
    // Example: sw1:I.L1 and sw1:I.L2 in one net give all = 0b011 and fed = 0, so the net is
    // flagged. grid:L1 and grid:L2 in one net give fed = 0b011, with a count of 2, so it is not
    // flagged.
    if (count(all[n]) >= 2 && count(fed[n]) <= 1) flagged.push_back(n);
  }
  if (flagged.empty()) return;
  // Owners are the distinct devices with phase terminals in the net, excluding sources, listed in
  // terminal order. They become both the devices parameter and the diagnostic's targets.
  std::vector<std::vector<std::string>> owners(nets);
  for (std::size_t t = 0; t < plan.terminals.size(); ++t) {
    const auto& term = plan.terminals[t];
    if (term.phase < 0 || term.fromSource) continue;
    auto& list = owners[topo.terminalNet[t]];
    if (std::find(list.begin(), list.end(), term.ownerId) == list.end()) list.push_back(term.ownerId);
  }
  for (int n : flagged) {
    Json phases = Json::array();
    for (int p = 0; p < 3; ++p) {
      // Phases are listed in L1, L2, L3 order, whatever order their terminals came in.
      if (all[n] & (1u << p)) phases.push_back(std::string(phaseName(p)));
    }
    Json devices = Json::array();
    for (const auto& o : owners[n]) devices.push_back(o);
    Json params = Json::object();
    params["phases"] = std::move(phases);
    params["devices"] = std::move(devices);
    topo.diagnostics.push_back(makeDiagnostic("PHASES_BRIDGED", "warning", std::move(params), owners[n], names));
  }
}

}  // namespace

// The scan is linear, and when ids repeat it returns the first edge with that id.
int Topology::findEdge(const std::string& id) const {
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (planEdge(static_cast<int>(i)).id == id) return static_cast<int>(i);
  }
  return -1;
}

Topology buildTopology(const NetworkPlan& plan, const SwitchingState& state, const LineNames& lineNames) {
  Topology topo;
  topo.plan = &plan;
  // The plan's joins are copied, so shorts and switch fixtures merge only on this build's copy.
  // This keeps the shared plan unchanged.
  UnionFind uf = plan.joins;
  for (std::size_t l = 0; l < plan.lines.size(); ++l) {
    const PlanLine& line = plan.lines[l];
    // A null shortedLines means no line is shorted. Lines without both short terminals are
    // skipped.
    if (state.shortedLines && (*state.shortedLines)[l] && line.shortA >= 0 && line.shortB >= 0) {
      uf.merge(line.shortA, line.shortB);
    }
  }
  for (const PlanFixture& f : plan.fixtures) {
    // Fixtures with no switches or no line phase are skipped. A light joins only when none of its
    // switches is off, and a null switchOff counts as every switch on.
    if (f.switches.empty() || f.lineL < 0) continue;
    bool on = true;
    for (int s : f.switches) {
      if (state.switchOff && (*state.switchOff)[s]) on = false;
    }
    if (on) uf.merge(f.terminalL, f.lineL);
  }

  // Nets take the index order of their representatives, which are their earliest terminals.
  const int terminals = static_cast<int>(plan.terminals.size());
  topo.terminalNet.assign(terminals, -1);
  for (int t = 0; t < terminals; ++t) {
    const int root = uf.find(t);
    if (root == t) {
      topo.terminalNet[t] = static_cast<int>(topo.netTerminal.size());
      topo.netTerminal.push_back(t);
    }
  }
  // The second pass copies each root's net index to every terminal. It depends on the first pass
  // having numbered every root.
  for (int t = 0; t < terminals; ++t) topo.terminalNet[t] = topo.terminalNet[uf.find(t)];

  static const std::string kNoState;
  for (std::size_t d = 0; d < plan.devices.size(); ++d) {
    const PlanDevice& dev = plan.devices[d];
    // With no state vectors, or an empty entry, the device falls back to the state stored on its
    // record. A null relay flag reads as open, and a null phase selector reads as none (-1).
    const std::string& st = state.deviceStates ? (*state.deviceStates)[d] : kNoState;
    const bool closed = state.relayClosed && (*state.relayClosed)[d];
    const int phase = state.activePhase ? (*state.activePhase)[d] : -1;
    for (int c = dev.firstContact; c < dev.firstContact + dev.contactCount; ++c) {
      const PlanContact& contact = plan.contacts[c];
      if (!contactClosed(contact, st.empty() ? dev.record->state : st, closed, phase)) continue;
      const PlanEdge& e = plan.edges[contact.edge];
      // A closed contact whose two terminals already share a net becomes a self-loop. It is kept
      // in edges but left out of adjacency.
      topo.edges.push_back({contact.edge, topo.terminalNet[e.terminalA], topo.terminalNet[e.terminalB]});
    }
  }
  // Line cores are always present, so they come after every device contact.
  for (int e : plan.lineCoreEdges) {
    const PlanEdge& pe = plan.edges[e];
    topo.edges.push_back({e, topo.terminalNet[pe.terminalA], topo.terminalNet[pe.terminalB]});
  }

  // Adjacency in compressed rows, edges in build order within each net.
  const int nets = topo.netCount();
  // Example: the edges (0,1) and (1,2) over three nets give degrees 1, 2, 1. The prefix sums then
  // give row starts 0, 1, 3, 4.
  std::vector<int> degree(nets + 1, 0);
  for (const auto& e : topo.edges) {
    if (e.a == e.b) continue;
    ++degree[e.a];
    ++degree[e.b];
  }
  topo.adjacencyStart.assign(nets + 1, 0);
  for (int n = 0; n < nets; ++n) topo.adjacencyStart[n + 1] = topo.adjacencyStart[n] + degree[n];
  topo.adjacencyEdges.assign(topo.adjacencyStart[nets], -1);
  // Each net's write cursor starts at its row start and advances as edges fill in.
  std::vector<int> fill(topo.adjacencyStart.begin(), topo.adjacencyStart.end() - 1);
  for (std::size_t i = 0; i < topo.edges.size(); ++i) {
    const auto& e = topo.edges[i];
    if (e.a == e.b) continue;
    topo.adjacencyEdges[fill[e.a]++] = static_cast<int>(i);
    topo.adjacencyEdges[fill[e.b]++] = static_cast<int>(i);
  }

  // A breadth-first pass numbers components in net order, so net 0 is always in component 0.
  topo.component.assign(nets, -1);
  int next = 0;
  std::vector<int> queue;
  queue.reserve(nets);
  for (int n = 0; n < nets; ++n) {
    if (topo.component[n] >= 0) continue;
    topo.component[n] = next;
    queue.clear();
    queue.push_back(n);
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const int at = queue[q];
      for (int k = topo.adjacencyStart[at]; k < topo.adjacencyStart[at + 1]; ++k) {
        const auto& e = topo.edges[topo.adjacencyEdges[k]];
        const int other = e.a == at ? e.b : e.a;
        if (topo.component[other] < 0) {
          topo.component[other] = next;
          queue.push_back(other);
        }
      }
    }
    ++next;
  }

  // Diagnostics are rebuilt from scratch on each build: first the plan's unknown-terminal
  // findings, then any bridged phases.
  topo.diagnostics = plan.unknownTerminals;
  checkBridgedPhases(topo, lineNames);
  return topo;
}

}  // namespace tarvel::engine
