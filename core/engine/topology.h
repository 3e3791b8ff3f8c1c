// The network for one switching state: nets (terminals joined without resistance) and edges
// (closed contacts and cable cores) between them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/diagnostic.h"
#include "engine/network_plan.h"

namespace tarvel::engine {

// What decides which contacts are closed and which conditional joins hold. Indexed like the
// plan's devices, lines and fixtures.
struct SwitchingState {
  const std::vector<std::string>* deviceStates = nullptr;
  const std::vector<char>* relayClosed = nullptr;
  const std::vector<std::int8_t>* activePhase = nullptr;  // phase selectors, -1 none
  const std::vector<char>* shortedLines = nullptr;
  const std::vector<char>* switchOff = nullptr;  // switch fixtures that are off
};

struct TopologyEdge {
  int planEdge = -1;
  int a = -1;  // net indices
  int b = -1;
};

struct Topology {
  const NetworkPlan* plan = nullptr;
  std::vector<int> terminalNet;  // per plan terminal
  std::vector<int> netTerminal;  // per net: its representative terminal (registered first)
  std::vector<TopologyEdge> edges;  // build order: device contacts, then line cores
  std::vector<int> adjacencyStart;  // per net, into adjacencyEdges (one past the end at netCount)
  std::vector<int> adjacencyEdges;  // edges whose two ends are different nets
  std::vector<int> component;       // per net, numbered from 0 in net order
  std::vector<Diagnostic> diagnostics;

  int netCount() const { return static_cast<int>(netTerminal.size()); }
  const std::string& netId(int net) const { return plan->terminals[netTerminal[net]].ref; }
  const PlanEdge& planEdge(int edge) const { return plan->edges[edges[edge].planEdge]; }
  // Net of a terminal reference; -1 when the terminal is unknown.
  int netOf(const std::string& ref) const {
    const int t = plan->terminal(ref);
    return t < 0 ? -1 : terminalNet[t];
  }
  int netOfTerminal(int terminal) const { return terminal < 0 ? -1 : terminalNet[terminal]; }
  // Index of the first edge with this id, -1 when none.
  int findEdge(const std::string& id) const;
};

Topology buildTopology(const NetworkPlan& plan, const SwitchingState& state, const LineNames& lineNames);

}  // namespace tarvel::engine
