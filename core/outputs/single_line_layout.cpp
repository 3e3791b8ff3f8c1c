// Layout of the single-line graph: loose nodes, back edges by depth-first search, rows by longest
// path, a tree of parent edges laid out leaf by leaf, then coordinates and routes.
#include "outputs/single_line_layout.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tarvel::outputs {

namespace {

constexpr double kSldLooseGap = 0.6;      // columns between the tree and the unconnected nodes
constexpr double kSldPortOffset = 12;     // named inputs enter this far beside the centre
constexpr double kSldParentBend = 18;     // a parent edge bends this far above its target
constexpr double kSldOtherBend = 32;      // other edges bend higher, so the two buses stay apart
constexpr double kSldDetourStep = 10;     // a detour leaves and enters this far from the ends
constexpr double kSldDetourAside = 58;    // and runs this far right of both ends

// Coordinates in hundredths: the loose column's 0.6 step would otherwise leave binary noise in
// every figure the model prints.
double sldRounded(double v) { return std::round(v * 100) / 100; }

enum class SldVisit { Fresh, OnStack, Done };

struct SldAdjacency {
  std::vector<std::vector<std::size_t>> out;  // edge indices by source node, in edge order
  std::vector<std::vector<std::size_t>> in;   // edge indices by target node, in edge order
  std::vector<std::pair<std::size_t, std::size_t>> ends;  // (from, to) node indices per edge
  std::vector<bool> valid;                                 // both ends are nodes of the graph
};

SldAdjacency sldAdjacency(const SingleLineGraph& graph) {
  std::unordered_map<std::string_view, std::size_t> index;
  index.reserve(graph.nodes.size());
  for (std::size_t i = 0; i < graph.nodes.size(); ++i) index.emplace(graph.nodes[i].id, i);
  SldAdjacency a;
  a.out.resize(graph.nodes.size());
  a.in.resize(graph.nodes.size());
  a.ends.resize(graph.edges.size());
  a.valid.resize(graph.edges.size(), false);
  for (std::size_t e = 0; e < graph.edges.size(); ++e) {
    auto from = index.find(graph.edges[e].from);
    auto to = index.find(graph.edges[e].to);
    if (from == index.end() || to == index.end() || from->second == to->second) continue;
    a.valid[e] = true;
    a.ends[e] = {from->second, to->second};
    a.out[from->second].push_back(e);
    a.in[to->second].push_back(e);
  }
  return a;
}

// Marks every edge that reaches a node still on the search stack. Iterative, so a long chain of
// devices cannot run the call stack out.
std::vector<bool> sldBackEdges(const SldAdjacency& a, std::size_t nodeCount) {
  std::vector<bool> back(a.ends.size(), false);
  std::vector<SldVisit> visit(nodeCount, SldVisit::Fresh);
  std::vector<std::pair<std::size_t, std::size_t>> stack;  // node, next outgoing edge to look at
  auto search = [&](std::size_t start) {
    visit[start] = SldVisit::OnStack;
    stack.emplace_back(start, 0);
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      if (next == a.out[node].size()) {
        visit[node] = SldVisit::Done;
        stack.pop_back();
        continue;
      }
      const std::size_t e = a.out[node][next++];
      const std::size_t to = a.ends[e].second;
      if (visit[to] == SldVisit::OnStack) {
        back[e] = true;
      } else if (visit[to] == SldVisit::Fresh) {
        visit[to] = SldVisit::OnStack;
        stack.emplace_back(to, 0);
      }
    }
  };
  for (std::size_t n = 0; n < nodeCount; ++n) {
    if (a.in[n].empty() && visit[n] == SldVisit::Fresh) search(n);
  }
  for (std::size_t n = 0; n < nodeCount; ++n) {
    if (visit[n] == SldVisit::Fresh) search(n);
  }
  return back;
}

// Where an edge enters its target: named inputs sit beside the centre; a mirrored changeover
// takes I on the right and II on the left.
double sldEndOffset(const std::optional<std::string>& port, bool mirrored) {
  if (!port) return 0;
  if (*port == "I") return mirrored ? kSldPortOffset : -kSldPortOffset;
  if (*port == "II") return mirrored ? -kSldPortOffset : kSldPortOffset;
  if (*port == "gen") return -kSldPortOffset;
  if (*port == "dc" || *port == "C") return kSldPortOffset;
  return 0;
}

}  // namespace

SingleLineLayout singleLineLayout(const SingleLineGraph& graph) {
  const std::size_t count = graph.nodes.size();
  const SldAdjacency a = sldAdjacency(graph);
  SingleLineLayout layout;
  layout.nodes.resize(count);
  for (std::size_t n = 0; n < count; ++n) {
    LaidOutNode& node = layout.nodes[n];
    node.node = graph.nodes[n];
    node.loose = graph.nodes[n].kind != "source" && a.in[n].empty() && a.out[n].empty();
    node.leaf = a.out[n].empty();
  }

  const std::vector<bool> back = sldBackEdges(a, count);

  // Rows by longest path over the edges that are not back edges (Kahn's order).
  std::vector<int> row(count, 0);
  std::vector<int> waiting(count, 0);
  for (std::size_t e = 0; e < a.ends.size(); ++e) {
    if (a.valid[e] && !back[e]) ++waiting[a.ends[e].second];
  }
  std::vector<std::size_t> ready;
  for (std::size_t n = 0; n < count; ++n) {
    if (waiting[n] == 0) ready.push_back(n);
  }
  for (std::size_t i = 0; i < ready.size(); ++i) {
    const std::size_t n = ready[i];
    for (std::size_t e : a.out[n]) {
      if (back[e]) continue;
      const std::size_t to = a.ends[e].second;
      row[to] = std::max(row[to], row[n] + 1);
      if (--waiting[to] == 0) ready.push_back(to);
    }
  }

  // The parent edge of each node: the first edge giving its row, one into port I before others.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> parent(count, kNone);
  for (std::size_t n = 0; n < count; ++n) {
    for (std::size_t e : a.in[n]) {
      if (back[e] || row[a.ends[e].first] + 1 != row[n]) continue;
      if (parent[n] == kNone) {
        parent[n] = e;
      } else if (graph.edges[e].toPort == "I" && graph.edges[parent[n]].toPort != "I") {
        parent[n] = e;
      }
    }
  }
  std::vector<std::vector<std::size_t>> children(count);
  for (std::size_t e = 0; e < a.ends.size(); ++e) {
    if (!a.valid[e]) continue;
    const auto [from, to] = a.ends[e];
    if (parent[to] != e) continue;
    if (std::find(children[from].begin(), children[from].end(), to) == children[from].end()) {
      children[from].push_back(to);
    }
  }

  // Columns: leaves take the next free column, a parent sits over the middle of its subtree.
  std::vector<double> column(count, 0);
  double next = 0;
  struct SldSpan {
    double first;
    double last;
  };
  auto place = [&](auto&& self, std::size_t n) -> SldSpan {
    if (children[n].empty()) {
      column[n] = next;
      next += 1;
      return {column[n], column[n]};
    }
    double first = 0;
    double last = 0;
    for (std::size_t i = 0; i < children[n].size(); ++i) {
      const SldSpan span = self(self, children[n][i]);
      if (i == 0) first = span.first;
      last = span.last;
    }
    column[n] = (first + last) / 2;
    return {first, last};
  };
  for (std::size_t n = 0; n < count; ++n) {
    if (parent[n] == kNone && !layout.nodes[n].loose) place(place, n);
  }
  double looseColumn = -1;
  for (std::size_t n = 0; n < count; ++n) {
    if (!layout.nodes[n].loose) continue;
    if (looseColumn < 0) {
      if (next > 0) next += kSldLooseGap;
      looseColumn = next;
    }
    column[n] = next;
    row[n] = 0;
    next += 1;
  }
  layout.columns = next;

  for (std::size_t n = 0; n < count; ++n) {
    LaidOutNode& node = layout.nodes[n];
    node.row = row[n];
    node.column = column[n];
    node.x = sldRounded(kSldMarginX + column[n] * kSldColumnPitch + kSldColumnPitch / 2);
    node.y = kSldTopY + row[n] * kSldRowPitch;
    layout.highestRow = std::max(layout.highestRow, row[n]);
  }

  // A changeover is mirrored when the supply of input I lies to the right of that of input II,
  // so that the two feeds come down without crossing.
  for (std::size_t n = 0; n < count; ++n) {
    if (graph.nodes[n].type != "changeover") continue;
    std::optional<double> xI;
    std::optional<double> xII;
    for (std::size_t e : a.in[n]) {
      const double x = layout.nodes[a.ends[e].first].x;
      if (graph.edges[e].toPort == "I" && !xI) xI = x;
      if (graph.edges[e].toPort == "II" && !xII) xII = x;
    }
    layout.nodes[n].mirrored = xI && xII && *xI > *xII;
  }

  layout.edges.reserve(graph.edges.size());
  for (std::size_t e = 0; e < graph.edges.size(); ++e) {
    LaidOutEdge out;
    out.edge = graph.edges[e];
    if (!a.valid[e]) {
      layout.edges.push_back(std::move(out));
      continue;
    }
    out.back = back[e];
    const auto [from, to] = a.ends[e];
    out.parent = parent[to] == e;
    const LaidOutNode& f = layout.nodes[from];
    const LaidOutNode& t = layout.nodes[to];
    const SldPoint start{f.x + (out.edge.fromPort == "C" ? kSldPortOffset : 0), f.y + kSldSymbolReach};
    const SldPoint end{t.x + sldEndOffset(out.edge.toPort, t.mirrored), t.y - kSldSymbolReach};
    if (end.y <= start.y) {
      // A back edge or a link within a row: around the right of both ends.
      const double aside = std::max(start.x, end.x) + kSldDetourAside;
      out.points = {start,
                    {start.x, start.y + kSldDetourStep},
                    {aside, start.y + kSldDetourStep},
                    {aside, end.y - kSldDetourStep},
                    {end.x, end.y - kSldDetourStep},
                    end};
    } else {
      const double bend = end.y - (out.parent ? kSldParentBend : kSldOtherBend);
      out.points = {start, {start.x, bend}, {end.x, bend}, end};
    }
    layout.edges.push_back(std::move(out));
  }

  layout.width = sldRounded(2 * kSldMarginX + std::max(1.0, layout.columns) * kSldColumnPitch);
  layout.height = 112 + layout.highestRow * kSldRowPitch + 64;
  if (looseColumn >= 0) layout.looseX = sldRounded(kSldMarginX + looseColumn * kSldColumnPitch);
  return layout;
}

Json singleLineLayoutJson(const SingleLineLayout& layout) {
  Json nodes = Json::array();
  for (const LaidOutNode& n : layout.nodes) {
    nodes.push_back({{"id", n.node.id},
                     {"kind", n.node.kind},
                     {"type", n.node.type},
                     {"phases", n.node.phases},
                     {"x", n.x},
                     {"y", n.y},
                     {"row", n.row},
                     {"leaf", n.leaf},
                     {"loose", n.loose},
                     {"mirrored", n.mirrored}});
  }
  Json edges = Json::array();
  for (const LaidOutEdge& e : layout.edges) {
    Json j = {{"from", e.edge.from}, {"to", e.edge.to}};
    if (e.edge.fromPort) j["fromPort"] = *e.edge.fromPort;
    if (e.edge.toPort) j["toPort"] = *e.edge.toPort;
    Json points = Json::array();
    for (const SldPoint& p : e.points) points.push_back(Json::array({p.x, p.y}));
    j["points"] = std::move(points);
    edges.push_back(std::move(j));
  }
  Json out = {{"width", layout.width}, {"height", layout.height}, {"nodes", std::move(nodes)},
              {"edges", std::move(edges)}};
  if (layout.looseX) out["looseX"] = *layout.looseX;
  return out;
}

}  // namespace tarvel::outputs
