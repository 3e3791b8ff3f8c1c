// Breadth-first trees over the nets of a topology: what a source reaches from one net, and the
// path (edges) from any reached net back to the root.
#pragma once

#include <vector>

#include "engine/topology.h"

namespace tarvel::engine {

struct SearchTree {
  static constexpr int kUnreached = -2;
  static constexpr int kRoot = -1;

  int root = -1;
  std::vector<int> parentEdge;  // per net: the edge by which it was first reached
  std::vector<int> order;       // reached nets in breadth-first order, the root first

  bool reaches(int net) const { return net >= 0 && parentEdge[net] != kUnreached; }
  // Edges from `net` towards the root (empty for the root itself or an unreached net).
  void pathTo(const Topology& topo, int net, std::vector<int>& out) const;
  std::vector<int> pathTo(const Topology& topo, int net) const {
    std::vector<int> out;
    pathTo(topo, net, out);
    return out;
  }
};

SearchTree growTree(const Topology& topo, int root);

}  // namespace tarvel::engine
