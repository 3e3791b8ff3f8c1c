// Breadth-first search over the adjacency of a topology.
#include "engine/search_tree.h"

namespace tarvel::engine {

// Follows parentEdge from the net, crossing each edge to its other end, until the root's kRoot
// (-1) ends the loop. The edges come out ordered from the net towards the root.
void SearchTree::pathTo(const Topology& topo, int net, std::vector<int>& out) const {
  out.clear();
  if (!reaches(net)) return;
  int at = net;
  while (parentEdge[at] >= 0) {
    const int e = parentEdge[at];
    out.push_back(e);
    const auto& edge = topo.edges[e];
    at = edge.a == at ? edge.b : edge.a;
  }
}

// Breadth-first search that uses `order` as its queue, with q as the read position. Each net keeps
// the first edge that reached it. A root outside the net range leaves every net unreached and
// `order` empty.
SearchTree growTree(const Topology& topo, int root) {
  SearchTree tree;
  tree.root = root;
  tree.parentEdge.assign(topo.netCount(), SearchTree::kUnreached);
  if (root < 0 || root >= topo.netCount()) return tree;
  tree.parentEdge[root] = SearchTree::kRoot;
  tree.order.push_back(root);
  for (std::size_t q = 0; q < tree.order.size(); ++q) {
    const int at = tree.order[q];
    for (int k = topo.adjacencyStart[at]; k < topo.adjacencyStart[at + 1]; ++k) {
      const int e = topo.adjacencyEdges[k];
      const auto& edge = topo.edges[e];
      const int other = edge.a == at ? edge.b : edge.a;
      if (tree.parentEdge[other] == SearchTree::kUnreached) {
        tree.parentEdge[other] = e;
        tree.order.push_back(other);
      }
    }
  }
  return tree;
}

}  // namespace tarvel::engine
