// The layered tree layout of the single-line diagram: rows by longest path from the supplies,
// columns from the tree of parent edges, a column of unconnected nodes on the right, and
// orthogonal routes for every edge.
#pragma once

#include <optional>
#include <vector>

#include "json/json.h"
#include "outputs/single_line_graph.h"

namespace tarvel::outputs {

inline constexpr double kSldColumnPitch = 116;
inline constexpr double kSldRowPitch = 124;
inline constexpr double kSldMarginX = 28;
inline constexpr double kSldTopY = 56;
// Symbols take the supply 28 above their centre and give it on 28 below.
inline constexpr double kSldSymbolReach = 28;

struct SldPoint {
  double x = 0;
  double y = 0;
  bool operator==(const SldPoint&) const = default;
};

struct LaidOutNode {
  SingleLineNode node;
  double x = 0;  // centre of the symbol
  double y = 0;
  int row = 0;
  double column = 0;
  bool leaf = false;      // no outgoing edges
  bool loose = false;     // not a source and no edge at all
  bool mirrored = false;  // a changeover whose I supplier lies right of its II supplier
};

struct LaidOutEdge {
  SingleLineEdge edge;
  std::vector<SldPoint> points;
  bool back = false;    // closes a cycle; ignored for rows
  bool parent = false;  // the edge that gave its target its row
};

struct SingleLineLayout {
  std::vector<LaidOutNode> nodes;  // in graph order
  std::vector<LaidOutEdge> edges;  // in graph order
  double columns = 0;              // columns used, the loose ones included
  int highestRow = 0;
  double width = 0;
  double height = 0;
  std::optional<double> looseX;  // left edge of the column of unconnected nodes, when there are some
};

SingleLineLayout singleLineLayout(const SingleLineGraph& graph);

// {width, height, looseX?, nodes: [{id, kind, type, phases, x, y, row, leaf, loose, mirrored}],
//  edges: [{from, to, fromPort?, toPort?, points: [[x, y]…]}]}
Json singleLineLayoutJson(const SingleLineLayout& layout);

}  // namespace tarvel::outputs
