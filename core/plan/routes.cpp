// Cable routes (see routes.h). Each storey becomes a graph: every room a loop 8 cm inside its walls,
// doors and shared walls crossings between loops; a route is a chain of shortest ways on these
// graphs, visiting the line's points nearest first.
#include "plan/routes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <unordered_map>
#include <utility>

#include "catalog/terminals.h"
#include "document/document_queries.h"
#include "plan/geometry.h"
#include "plan/plan_queries.h"
#include "plan/plane.h"

namespace tarvel::plan {
// Named rather than anonymous: the room graph is declared in the header and holds these types.
namespace routing {

// Distance in centimetres from each wall to the room's cable loop; loopOf keeps every loop side
// this far inside its wall.
constexpr double kWallInset = 8;
// Extra cost for going through a shared wall, so a route through a door 300 cm longer can still
// win over drilling the wall.
constexpr double kWallCrossingPenalty = 300;
// A door joins another room when it lies within this many centimetres of one of that room's walls.
constexpr double kDoorTolerance = 5;
// Two collinear walls must overlap at least this much before a crossing is placed through them.
constexpr double kSharedWallMinimum = 20;
constexpr double kRoomSearchTolerance = 60;
// Added to the ceiling height for each storey a riser climbs; a 270 cm ceiling gives 300 cm per
// storey.
constexpr double kStoreyExtra = 30;
// routeLength begins with the climb from a board at this height up to the ceiling.
constexpr double kBoardHeight = 150;
constexpr double kReserveM = 1;
// The total plus the reserve is multiplied by this margin before rounding to whole metres.
constexpr double kMargin = 1.1;

// A room's cable loop: corners, each corner's distance from the first along the loop, the length.
struct Loop {
  // Loop corners in the polygon's order; at[i] is the length along the loop from corner 0 to
  // corner i, and total is the perimeter, which wrap and wayAlong rely on.
  std::vector<Point> corners;
  std::vector<double> at;
  double total = 0;
};

struct LoopPlace {
  double s = 0;  // distance along the loop from its first corner
  Point point;
};

// The two ends of one crossing, projected onto the loops of roomA and roomB; in the storey graph
// these ends are nodes 2+2c and 3+2c.
struct Crossing {
  std::size_t roomA = 0;
  std::size_t roomB = 0;
  LoopPlace a;
  LoopPlace b;
  double cost = 0;
};

struct Box {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  // Overlap test of two boxes, each grown by margin, used as a cheap filter before exact wall
  // checks.
  bool near(const Box& o, double margin) const {
    return minX <= o.maxX + margin && o.minX <= maxX + margin && minY <= o.maxY + margin && o.minY <= maxY + margin;
  }
};

// Reads polygon[0], so the polygon must not be empty; StoreyGraph only builds boxes for rooms with
// at least three corners.
Box boxOf(const Polygon& polygon) {
  Box b{polygon[0].x, polygon[0].y, polygon[0].x, polygon[0].y};
  for (const auto& c : polygon) {
    b.minX = std::min(b.minX, c.x);
    b.maxX = std::max(b.maxX, c.x);
    b.minY = std::min(b.minY, c.y);
    b.maxY = std::max(b.maxY, c.y);
  }
  return b;
}

// Each corner moves along the sum of its two walls' inward normals by kWallInset/(1+dot): the
// moved point is then exactly 8 cm from both walls, e.g. a right angle (dot 0) moves it by 8 along
// each normal.
Loop loopOf(const Polygon& polygon) {
  const std::size_t n = polygon.size();
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += cross(polygon[i], polygon[(i + 1) % n]);
  // The sign of the shoelace sum gives the winding, and multiplying the left normal by it makes
  // the normals point into the room whichever way the corners run.
  const double inside = sum < 0 ? -1 : 1;  // which side of each wall the room lies on
  auto inwardNormal = [&](std::size_t from) {
    const Point d = polygon[(from + 1) % n] - polygon[from];
    const double len = norm(d);
    // A zero-length wall divides by 1 instead of 0, giving a zero normal rather than NaN.
    return leftNormal(d * (1 / (len > 0 ? len : 1))) * inside;
  };
  Loop loop;
  loop.corners.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Point u1 = inwardNormal((i + n - 1) % n);
    const Point u2 = inwardNormal(i);
    // The 0.2 floor stops the push from growing without limit at very sharp corners where dot
    // nears -1; there the corner ends up nearer the walls than 8 cm.
    loop.corners.push_back(polygon[i] + (u1 + u2) * (kWallInset / std::max(0.2, 1 + dot(u1, u2))));
  }
  loop.at.reserve(n);
  // Cumulative lengths: a 100×100 room gives an 84×84 loop with at = 0, 84, 168, 252 and total
  // 336.
  for (std::size_t i = 0; i < n; ++i) {
    loop.at.push_back(loop.total);
    loop.total += distance(loop.corners[i], loop.corners[(i + 1) % n]);
  }
  return loop;
}

// Finds the nearest point over every loop side, clamping t to the side; s is that side's start
// distance plus t times its length, and on a tie the earlier side wins through the strict
// comparison.
LoopPlace project(const Loop& loop, Point p) {
  LoopPlace best;
  double bestDistance = std::numeric_limits<double>::infinity();
  const std::size_t n = loop.corners.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = loop.corners[i];
    const Point d = loop.corners[(i + 1) % n] - a;
    const double len2 = dot(d, d);
    const double t = len2 > 0 ? std::clamp(dot(p - a, d) / len2, 0.0, 1.0) : 0;
    const Point q = a + d * t;
    const double dist = distance(p, q);
    if (dist < bestDistance) {
      bestDistance = dist;
      best = {loop.at[i] + t * std::sqrt(len2), q};
    }
  }
  return best;
}

// The way along a loop between two places: the shorter direction (forward on a tie), with the
// corners passed on it.
struct LoopWay {
  double length = 0;
  std::vector<Point> bends;
};

// Maps any distance into [0, total), so a negative difference counts backwards round the loop; an
// empty loop gives 0.
double wrap(double x, double total) {
  if (total <= 0) return 0;
  double r = std::fmod(x, total);
  if (r < 0) r += total;
  return r;
}

// The shorter of the two ways round: on a 336 loop from 10 to 300, forward is 290 and backward 46,
// so 46.
double wayLength(const Loop& loop, double from, double to) {
  const double forward = wrap(to - from, loop.total);
  return std::min(forward, loop.total - forward);
}

// On a tie the way goes forward; the corners passed are those strictly between the two places, the
// 1e-6 margins dropping a corner the way starts or ends on, and they are sorted by offset into
// travel order.
LoopWay wayAlong(const Loop& loop, double from, double to) {
  const double forward = wrap(to - from, loop.total);
  const double backward = loop.total - forward;
  const bool ahead = forward <= backward;
  LoopWay way;
  way.length = ahead ? forward : backward;
  std::vector<std::pair<double, std::size_t>> passed;
  for (std::size_t k = 0; k < loop.corners.size(); ++k) {
    const double offset = ahead ? wrap(loop.at[k] - from, loop.total) : wrap(from - loop.at[k], loop.total);
    if (offset > 1e-6 && offset < way.length - 1e-6) passed.emplace_back(offset, k);
  }
  std::sort(passed.begin(), passed.end());
  for (const auto& [offset, k] : passed) way.bends.push_back(loop.corners[k]);
  return way;
}

// A position tied to its room's loop: the place on the loop and the spur from the position to it.
struct Spot {
  std::size_t room = 0;
  LoopPlace place;
  double spur = 0;
};

// Fewer than two points give 0.
double polylineLength(const std::vector<Point>& points) {
  double sum = 0;
  for (std::size_t i = 1; i < points.size(); ++i) sum += distance(points[i - 1], points[i]);
  return sum;
}

// One storey's rooms as loops and the crossings between them.
struct StoreyGraph {
  // Pointers into document.rooms, so the graph is valid only while that vector is unchanged;
  // rooms, loops and boxes share the same index.
  std::vector<const Room*> rooms;  // the rooms with a usable shape, in document order
  std::vector<Loop> loops;
  std::unordered_map<std::string, std::size_t> byId;
  std::vector<Crossing> crossings;
  // Node numbers 0 and 1 are kept for the start and end spots of each search, so only crossing
  // ends appear here.
  std::vector<std::vector<std::size_t>> nodesInRoom;  // crossing ends (node numbers from 2) per room

  // Rooms and loops come first because boxes, crossings and nodesInRoom all index by room;
  // nodesInRoom is filled only after every crossing exists.
  StoreyGraph(const Document& d, const std::string& floor) {
    for (const auto& room : d.rooms) {
      if (floorOf(d, room) != floor || roomPolygon(room).size() < 3) continue;
      byId.emplace(room.id, rooms.size());
      rooms.push_back(&room);
      loops.push_back(loopOf(roomPolygon(room)));
    }
    std::vector<Box> boxes;
    for (const auto* room : rooms) boxes.push_back(boxOf(roomPolygon(*room)));
    addDoors(boxes);
    addSharedWalls(boxes);
    nodesInRoom.resize(rooms.size());
    // Crossing 0 gives nodes 2 (in roomA) and 3 (in roomB), crossing 1 gives 4 and 5, and so on.
    for (std::size_t c = 0; c < crossings.size(); ++c) {
      nodesInRoom[crossings[c].roomA].push_back(2 + 2 * c);
      nodesInRoom[crossings[c].roomB].push_back(3 + 2 * c);
    }
  }

  // The same point is projected onto both loops, and the crossing costs the straight distance
  // between the two projections plus the penalty.
  void addCrossing(std::size_t a, std::size_t b, Point where, double penalty) {
    Crossing c{a, b, project(loops[a], where), project(loops[b], where), 0};
    c.cost = distance(c.a.point, c.b.point) + penalty;
    crossings.push_back(c);
  }

  // Every door of each room is tested against every other room's walls; a door listed by both
  // rooms yields one crossing from each side, which the search tolerates.
  void addDoors(const std::vector<Box>& boxes) {
    for (std::size_t r = 0; r < rooms.size(); ++r) {
      for (const auto& o : rooms[r]->openings.value_or(std::vector<Opening>{})) {
        if (o.kind != "door" || !o.at) continue;
        const Box here{o.at->x, o.at->y, o.at->x, o.at->y};
        for (std::size_t q = 0; q < rooms.size(); ++q) {
          if (q == r || !boxes[q].near(here, kDoorTolerance)) continue;
          const auto wall = nearestWall(*o.at, roomPolygon(*rooms[q]));
          if (wall && wall->distance <= kDoorTolerance) addCrossing(r, q, *o.at, 0);
        }
      }
    }
  }

  // Each pair of rooms is checked once; for each wall of the first room, any wall of the second
  // with both ends within 1 cm of its line is taken as collinear.
  void addSharedWalls(const std::vector<Box>& boxes) {
    for (std::size_t i = 0; i < rooms.size(); ++i) {
      const Polygon& pa = roomPolygon(*rooms[i]);
      for (std::size_t j = i + 1; j < rooms.size(); ++j) {
        if (!boxes[i].near(boxes[j], 1)) continue;
        const Polygon& pb = roomPolygon(*rooms[j]);
        for (std::size_t e = 0; e < pa.size(); ++e) {
          const Point a0 = pa[e], a1 = pa[(e + 1) % pa.size()];
          const double len = distance(a0, a1);
          if (len == 0) continue;
          const Point u = (a1 - a0) * (1 / len);
          for (std::size_t f = 0; f < pb.size(); ++f) {
            const Point b0 = pb[f], b1 = pb[(f + 1) % pb.size()];
            // Both ends of the other wall on this wall's line.
            if (std::fabs(cross(u, b0 - a0)) > 1 || std::fabs(cross(u, b1 - a0)) > 1) continue;
            // Projections onto this wall, clipped to it: a wall from 0 to 400 and another running
            // 500 back to 100 overlap on 100–400, and the crossing goes at 250.
            const double t0 = dot(b0 - a0, u), t1 = dot(b1 - a0, u);
            const double from = std::max(0.0, std::min(t0, t1));
            const double to = std::min(len, std::max(t0, t1));
            if (to - from < kSharedWallMinimum) continue;
            addCrossing(i, j, a0 + u * ((from + to) / 2), kWallCrossingPenalty);
          }
        }
      }
    }
  }

  // The spot of a position: in the room named (when it is on this storey), else the room near it.
  std::optional<Spot> spotOf(Point p, const std::optional<std::string>& roomId) const {
    std::optional<std::size_t> room;
    if (roomId) {
      // A named room that is not on this storey is ignored, and the room near the position within
      // 60 cm is used instead.
      if (const auto it = byId.find(*roomId); it != byId.end()) room = it->second;
    }
    if (!room) room = roomNear(p, rooms, kRoomSearchTolerance);
    if (!room) return std::nullopt;
    Spot s;
    s.room = *room;
    s.place = project(loops[*room], p);
    // The spur is the straight distance from the position to its place on the loop.
    s.spur = distance(p, s.place.point);
    return s;
  }

  // cost includes wall penalties and drives the search, while length is measured on the points
  // alone.
  struct Way {
    double cost = 0;
    double length = 0;
    std::vector<Point> points;
  };

  // The cheapest way between two spots (doors free, shared walls at a penalty); none when the
  // rooms are not connected.
  std::optional<Way> shortestWay(const Spot& from, const Spot& to) const {
    const std::size_t count = 2 + 2 * crossings.size();
    auto roomOfNode = [&](std::size_t v) {
      if (v == 0) return from.room;
      if (v == 1) return to.room;
      const Crossing& c = crossings[(v - 2) / 2];
      return v % 2 == 0 ? c.roomA : c.roomB;
    };
    auto placeOfNode = [&](std::size_t v) -> const LoopPlace& {
      if (v == 0) return from.place;
      if (v == 1) return to.place;
      const Crossing& c = crossings[(v - 2) / 2];
      return v % 2 == 0 ? c.a : c.b;
    };
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> dist(count, inf);
    // count stands for "no predecessor".
    std::vector<std::size_t> previous(count, count);
    std::vector<bool> settled(count, false);
    using Entry = std::pair<double, std::size_t>;  // smallest distance first, then lowest node
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    dist[0] = 0;
    queue.emplace(0, 0);
    auto relax = [&](std::size_t u, std::size_t v, double cost) {
      if (settled[v] || dist[u] + cost >= dist[v]) return;
      dist[v] = dist[u] + cost;
      previous[v] = u;
      queue.emplace(dist[v], v);
    };
    while (!queue.empty()) {
      const auto [d, u] = queue.top();
      queue.pop();
      // Stale queue entries left by earlier relaxations are skipped.
      if (settled[u] || d > dist[u]) continue;
      settled[u] = true;
      // The search stops as soon as the target is settled.
      if (u == 1) break;
      const std::size_t room = roomOfNode(u);
      const Loop& loop = loops[room];
      const double s = placeOfNode(u).s;
      // A crossing end leads to its partner: an even node to the next, an odd node to the one
      // before.
      if (u >= 2) relax(u, u % 2 == 0 ? u + 1 : u - 1, crossings[(u - 2) / 2].cost);
      if (to.room == room) relax(u, 1, wayLength(loop, s, to.place.s));
      // Node 0 is never in nodesInRoom, so the search cannot return to the start.
      for (const std::size_t v : nodesInRoom[room]) {
        if (v != u) relax(u, v, wayLength(loop, s, placeOfNode(v).s));
      }
    }
    if (!settled[1]) return std::nullopt;
    std::vector<std::size_t> path;
    // Walks the predecessors from node 1 back to node 0, which must exist once node 1 is settled.
    for (std::size_t v = 1; v != count; v = previous[v]) {
      path.push_back(v);
      if (v == 0) break;
    }
    std::reverse(path.begin(), path.end());
    Way way;
    way.cost = dist[1];
    way.points.push_back(from.place.point);
    for (std::size_t k = 1; k < path.size(); ++k) {
      const std::size_t u = path[k - 1], v = path[k];
      // Two nodes in the same room are joined along the loop with its corners; between rooms the
      // crossing is a straight step to the other end.
      if (roomOfNode(u) == roomOfNode(v)) {
        const LoopWay along = wayAlong(loops[roomOfNode(u)], placeOfNode(u).s, placeOfNode(v).s);
        way.points.insert(way.points.end(), along.bends.begin(), along.bends.end());
      }
      way.points.push_back(placeOfNode(v).point);
    }
    way.length = polylineLength(way.points);
    return way;
  }
};

// A piece of a route on one storey: its cost (what the order of visits is chosen by), its real
// length and the points it adds.
struct Leg {
  double cost = 0;
  double length = 0;
  std::vector<Point> points;
};

// Joins the current spot to target t by the cheapest way plus the target's spur, dropping the
// way's first point, which the route already holds, and ending at t itself.
Leg legOn(const StoreyGraph& graph, const std::optional<Spot>& from, Point a, Point t,
          const std::optional<std::string>& roomId) {
  const auto spot = graph.spotOf(t, roomId);
  if (from && spot) {
    if (auto way = graph.shortestWay(*from, *spot)) {
      Leg leg{way->cost + spot->spur, way->length + spot->spur, {}};
      leg.points.assign(way->points.begin() + 1, way->points.end());
      leg.points.push_back(t);
      return leg;
    }
  }
  // No room to follow, or no way between the rooms: straight across, one turn.
  const double l = std::fabs(t.x - a.x) + std::fabs(t.y - a.y);
  return {l, l, {planPoint(t.x, a.y), t}};
}

struct WiredDevice {
  const Device* device = nullptr;
  std::string panelId;
};

// The device at the other end of the first wire on the line's L start terminal.
std::optional<WiredDevice> feedingDevice(const Document& d, std::string_view lineId, bool& wired) {
  const std::string prefix = std::string(lineId) + ":L";
  auto isStart = [&](const std::string& ref) {
    return ref.size() >= prefix.size() + 6 && ref.compare(0, prefix.size(), prefix) == 0 &&
           ref.compare(ref.size() - 6, 6, ".start") == 0;
  };
  wired = false;
  for (const auto& w : d.wires) {
    const bool fromLine = isStart(w.from);
    if (!fromLine && !isStart(w.to)) continue;
    wired = true;
    const auto found = findDevice(d, parseTerminalRef(fromLine ? w.to : w.from).ownerId);
    if (!found) return std::nullopt;
    return WiredDevice{found->device, panelOf(*found->rail)};
  }
  return std::nullopt;
}

// Searches the plan's boards by panel id and resolves the board's stored floor through floorOf.
std::optional<BoardPlace> placementOf(const Document& d, const std::string& panelId) {
  if (!d.plan || !d.plan->boards) return std::nullopt;
  for (const auto& [id, b] : *d.plan->boards) {
    if (id == panelId) return BoardPlace{id, planPoint(b.x, b.y), floorOf(d, b.floor)};
  }
  return std::nullopt;
}

std::optional<std::size_t> storeyIndex(const std::vector<Floor>& floors, const std::string& id) {
  for (std::size_t i = 0; i < floors.size(); ++i) {
    if (floors[i].id == id) return i;
  }
  return std::nullopt;
}

// Points on the same storey as the last run extend it, otherwise a new run starts; an empty list
// never creates a run.
void extendRuns(std::vector<RouteRun>& runs, const std::string& floor, const std::vector<Point>& points) {
  if (points.empty()) return;
  if (runs.empty() || runs.back().floor != floor) runs.push_back({floor, {}});
  runs.back().points.insert(runs.back().points.end(), points.begin(), points.end());
}

}  // namespace routing

// A line with no wire, or whose device is not found, falls to the main panel, and so does a
// feeding panel that has no place on the plan.
std::optional<BoardPlace> lineBoard(const Document& d, std::string_view lineId) {
  using namespace routing;
  bool wired = false;
  const auto device = feedingDevice(d, lineId, wired);
  const std::string panel = device ? device->panelId : std::string(kMainPanelId);
  if (auto own = placementOf(d, panel)) return own;
  return placementOf(d, std::string(kMainPanelId));
}

// None both when no wire reaches the line and when the wired device is not found.
std::optional<double> lineBreakerA(const Document& d, std::string_view lineId) {
  using namespace routing;
  bool wired = false;
  const auto device = feedingDevice(d, lineId, wired);
  if (!device) return std::nullopt;
  return device->device->spec.ratedA;
}

RoutePlanner::RoutePlanner(const Document& document) : document_(document) {}
// Defined here, where StoreyGraph is a complete type, as unique_ptr's deleter needs.
RoutePlanner::~RoutePlanner() = default;

// Each storey's graph is built on its first request and reused, so a planner answers for the
// document as it stood then.
const routing::StoreyGraph& RoutePlanner::graph(const std::string& floor) {
  using namespace routing;
  auto& slot = graphs_[floor];
  if (!slot) slot = std::make_unique<StoreyGraph>(document_, floor);
  return *slot;
}

// A greedy route: from the board, each step takes the remaining point whose leg costs least, going
// by the board's riser when the point is on another storey.
std::optional<Route> RoutePlanner::route(std::string_view lineId) {
  using namespace routing;
  const Document& d = document_;
  const auto board = lineBoard(d, lineId);
  if (!board) return std::nullopt;
  const auto floors = floorsOf(d);
  const auto boardIndex = storeyIndex(floors, board->floor);
  if (!boardIndex) return std::nullopt;  // a board on a storey that is not in the list
  // Points on a storey that is not in the list have no place to run to (it would show a riser to
  // nowhere): they are left out.
  std::vector<const Fixture*> remaining;
  for (const auto& f : d.fixtures) {
    // Only points with a position, on this line and on a listed storey, are routed.
    if (f.lineId == lineId && f.position && storeyIndex(floors, floorOf(d, f))) remaining.push_back(&f);
  }
  if (remaining.empty()) return std::nullopt;
  const double storeyStep = ceilingOf(d) + kStoreyExtra;
  const Point b = board->position;

  Route route;
  // h, hIndex and g are the storey, its index and the position where the cable currently is.
  std::string h = board->floor;
  std::size_t hIndex = *boardIndex;
  Point g = b;
  route.runs.push_back({h, {b}});
  // The board is tied to the nearest loop on its storey, and that spur counts in runCm.
  std::optional<Spot> current = graph(h).spotOf(b, std::nullopt);
  if (current) {
    route.runs.back().points.push_back(current->place.point);
    route.runCm += current->spur;
  }

  while (!remaining.empty()) {
    struct Candidate {
      double cost = 0;
      double length = 0;
      std::vector<std::pair<std::string, std::vector<Point>>> parts;
    };
    std::optional<Candidate> best;
    std::size_t bestIndex = 0;
    for (std::size_t k = 0; k < remaining.size(); ++k) {
      const Fixture& p = *remaining[k];
      const std::string o = floorOf(d, p);
      Candidate c;
      if (o == h) {
        Leg leg = legOn(graph(h), current, g, *p.position, p.roomId);
        c = {leg.cost, leg.length, {{h, std::move(leg.points)}}};
      } else {
        // Back to the board, up or down the riser, then on from the board's place upstairs.
        Leg back = legOn(graph(h), current, g, b, std::nullopt);
        const double rise = std::fabs(static_cast<double>(*storeyIndex(floors, o)) - static_cast<double>(hIndex)) * storeyStep;
        const auto boardSpot = graph(o).spotOf(b, std::nullopt);
        const double spur = boardSpot ? boardSpot->spur : 0;
        Leg on = legOn(graph(o), boardSpot, b, *p.position, p.roomId);
        std::vector<Point> upstairs = {b};
        if (boardSpot) upstairs.push_back(boardSpot->place.point);
        upstairs.insert(upstairs.end(), on.points.begin(), on.points.end());
        c.cost = back.cost + rise + spur + on.cost;
        c.length = back.length + rise + spur + on.length;
        c.parts = {{h, std::move(back.points)}, {o, std::move(upstairs)}};
      }
      // The strict comparison keeps the earliest remaining point in document order when costs tie.
      if (!best || c.cost < best->cost) {
        best = std::move(c);
        bestIndex = k;
      }
    }
    const Fixture& p = *remaining[bestIndex];
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(bestIndex));
    route.runCm += best->length;
    for (const auto& [floor, points] : best->parts) extendRuns(route.runs, floor, points);
    // Each visited point leaves a hop with its height and room, from which routeLength adds the
    // vertical drops.
    route.hops.push_back({pointHeight(p), p.roomId});
    g = *p.position;
    h = floorOf(d, p);
    hIndex = *storeyIndex(floors, h);
    current = graph(h).spotOf(g, p.roomId);
    // Only when points remain does the spur back to the loop count; the last point has no return.
    if (!remaining.empty() && current) {
      // The cable goes back to the wall before it runs on.
      extendRuns(route.runs, h, {current->place.point});
      route.runCm += current->spur;
    }
  }
  return route;
}

// A new planner for each call, so the storey graphs are rebuilt every time.
std::optional<Route> lineRoute(const Document& d, std::string_view lineId) { return RoutePlanner(d).route(lineId); }

// runCm is horizontal only; here the board's climb to the ceiling and each point's drop are added,
// then the sum is converted to metres with reserve and margin.
double routeLength(const Document& d, const Route& route) {
  using namespace routing;
  const double ceiling = ceilingOf(d);
  double total = ceiling - kBoardHeight + route.runCm;
  const auto& hops = route.hops;
  // Points share a wall run only when both have a height and the same non-empty room.
  auto sameRoom = [](const RouteHop& a, const RouteHop& b) {
    return a.heightCm && b.heightCm && a.roomId && !a.roomId->empty() && a.roomId == b.roomId;
  };
  for (std::size_t k = 0; k < hops.size(); ++k) {
    if (!hops[k].heightCm) continue;  // a ceiling light: the cable runs along the ceiling to it
    const double height = *hops[k].heightCm;
    const double drop = ceiling - height;
    // Example with a 270 ceiling, two sockets at 30 in one room: the first adds 240 and no climb
    // back, the second adds |30−30| = 0.
    if (k > 0 && sameRoom(hops[k - 1], hops[k])) total += std::fabs(*hops[k - 1].heightCm - height);
    else total += drop;
    // Back up to the ceiling unless the next point is on the wall of the same room.
    if (k + 1 < hops.size() && !sameRoom(hops[k], hops[k + 1])) total += drop;
  }
  // Example: 1120 cm gives (11.2 + 1) × 1.1 = 13.42, rounded to 13 m.
  return std::round((total / 100 + kReserveM) * kMargin);
}

std::optional<double> lineLength(const Document& d, std::string_view lineId) {
  const auto route = lineRoute(d, lineId);
  if (!route) return std::nullopt;
  return routeLength(d, *route);
}

// A route may leave a storey and come back, so one storey can hold several runs.
std::vector<std::vector<Point>> routeRuns(const Document& d, std::string_view lineId,
                                          const std::optional<std::string>& floorId) {
  std::vector<std::vector<Point>> out;
  const auto route = lineRoute(d, lineId);
  if (!route) return out;
  const std::string floor = floorOf(d, floorId);
  for (const auto& run : route->runs) {
    if (run.floor == floor) out.push_back(run.points);
  }
  return out;
}

// The riser stands at the board's position on any storey other than the board's that the route
// reaches; floorId is compared as given, without resolution.
std::optional<Point> riserAt(const Document& d, const Route& route, std::string_view lineId, std::string_view floorId) {
  const auto board = lineBoard(d, lineId);
  if (!board || board->floor == floorId) return std::nullopt;
  for (const auto& run : route.runs) {
    if (run.floor == floorId) return board->position;
  }
  return std::nullopt;
}

std::optional<Point> riserAt(const Document& d, std::string_view lineId, std::string_view floorId) {
  const auto route = lineRoute(d, lineId);
  if (!route) return std::nullopt;
  return riserAt(d, *route, lineId, floorId);
}

}  // namespace tarvel::plan
