// Wire paths: the orthogonal route with its leads, elbows and rounded corners, the curve through the
// bend points, how a wire is drawn, and the bend drags that shape a selected wire.
#include "canvas/wire_route.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "json/json.h"

namespace tarvel::canvas {
namespace {

// A wire leaves its terminal straight for this long before it may turn.
constexpr double kWireLead = 12;

Pt routePt(const Point& p) { return {p.x, p.y}; }

std::vector<Pt> waypointsOf(const Wire& wire) {
  std::vector<Pt> out;
  if (wire.waypoints) {
    for (const auto& p : *wire.waypoints) out.push_back(routePt(p));
  }
  return out;
}

// The lead ends 12 along dir, so top(100, 200) leads to (100, 188).
Pt leadEnd(const WireEnd& e) { return {e.at.x, e.at.y + e.dir * kWireLead}; }

int routeSign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Path coordinates to 0.1 unit.
void appendCoord(std::string& out, double v) {
  // roundHalfUp puts ties upwards, so −10.25 becomes −10.2, while 1.06 becomes 1.1.
  double r = roundHalfUp(v * 10) / 10;
  if (r == 0) r = 0;  // no "-0"
  appendNumber(out, r);
}

void appendPoint(std::string& out, char command, Pt p) {
  out += command;
  appendCoord(out, p.x);
  out += ' ';
  appendCoord(out, p.y);
}

double routeDistance(Pt a, Pt b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Measures to the nearest point of segment ab. The projection parameter is clamped to [0, 1], and
// a zero-length segment measures to a.
double segmentDistance(Pt p, Pt a, Pt b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return routeDistance(p, {a.x + t * dx, a.y + t * dy});
}

// The index of the segment of `points` nearest to p; the first wins a tie.
int nearestSegment(const std::vector<Pt>& points, Pt p) {
  int best = 0;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const double d = segmentDistance(p, points[i], points[i + 1]);
    if (d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

// b lies on the straight run from a to c, moving on in the same direction.
bool onStraightRun(Pt a, Pt b, Pt c) {
  // The sign product is positive only when both steps move, and in the same direction, so a repeat
  // or a turn back fails.
  if (a.x == b.x && b.x == c.x) return routeSign(b.y - a.y) * routeSign(c.y - b.y) > 0;
  if (a.y == b.y && b.y == c.y) return routeSign(b.x - a.x) * routeSign(c.x - b.x) > 0;
  return false;
}

// Nearest multiple of 9 on each axis, e.g. (104, 150) → (108, 153).
Pt roundedTo9(Pt p) { return {roundHalfUp(p.x / 9) * 9, roundHalfUp(p.y / 9) * 9}; }

// The polyline of the orthogonal route through user corners, each point marked when it is one.
struct RoutePoint {
  Pt at;
  bool waypoint = false;
};

}  // namespace

WireStyle wireStyleOf(std::string_view stored) { return stored == "curve" ? WireStyle::Curve : WireStyle::Orthogonal; }

std::pair<WireEnd, WireEnd> wireEnds(const TerminalPoint& from, const TerminalPoint& to, const Wire& wire) {
  // dir 1 leaves downwards (bottom) and −1 upwards. Ordinary terminals use their side, reading
  // anything but "bottom" as top. Two-sided pins take a stored "top" or "bottom" first, else face
  // the other end, with −1 when both are level.
  auto sideOf = [&](const TerminalPoint& self, const TerminalPoint& other, const std::optional<std::string>& stored) {
    if (!self.twoSided) return self.side == "bottom" ? 1 : -1;
    if (stored && (*stored == "top" || *stored == "bottom")) return *stored == "bottom" ? 1 : -1;
    return other.y > self.y ? 1 : -1;
  };
  const WireSides* sides = wire.sides ? &*wire.sides : nullptr;
  WireEnd a{{from.x, from.y}, sideOf(from, to, sides ? sides->from : std::nullopt)};
  WireEnd b{{to.x, to.y}, sideOf(to, from, sides ? sides->to : std::nullopt)};
  return {a, b};
}

std::vector<Pt> orthogonalRoute(const WireEnd& a, const WireEnd& b, const std::vector<Pt>& waypoints) {
  const Pt as = leadEnd(a), bs = leadEnd(b);
  // Without bend points one of three fixed shapes is used, each starting at a.at and ending at
  // b.at.
  if (waypoints.empty()) {
    if (a.dir == b.dir) {
      // Both leave the same way: run along the outer of the two lead levels.
      const double level = a.dir > 0 ? std::max(as.y, bs.y) : std::min(as.y, bs.y);
      return {a.at, {a.at.x, level}, {b.at.x, level}, b.at};
    }
    // Ahead means more than a lead length beyond a in its direction. A bottom end at y 100 counts
    // a top end at 113 as ahead, but not one at 112.
    const bool ahead = a.dir > 0 ? b.at.y > a.at.y + kWireLead : b.at.y < a.at.y - kWireLead;
    if (ahead) {
      // The crossing sits halfway in y, rounded: bottom(100, 100) to top(200, 200) crosses at 150.
      const double mid = roundHalfUp((a.at.y + b.at.y) / 2);
      return {a.at, {a.at.x, mid}, {b.at.x, mid}, b.at};
    }
    // The other end lies behind: go round beside the two leads (to the left when straight in line).
    const double xm = a.at.x == b.at.x ? a.at.x - 36 : roundHalfUp((a.at.x + b.at.x) / 2);
    return {a.at, as, {xm, as.y}, {xm, bs.y}, bs, b.at};
  }

  // Bend points close to the line of their neighbour snap onto it, first forwards, then backwards.
  std::vector<Pt> seq;
  seq.reserve(waypoints.size() + 2);
  seq.push_back(as);
  seq.insert(seq.end(), waypoints.begin(), waypoints.end());
  seq.push_back(bs);
  const std::size_t n = seq.size();
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (std::abs(seq[i].x - seq[i - 1].x) <= 6) seq[i].x = seq[i - 1].x;
    if (std::abs(seq[i].y - seq[i - 1].y) <= 6) seq[i].y = seq[i - 1].y;
  }
  // n is at least 3 here, so i starts at 1 or more, and the unsigned counter leaves the loop on
  // reaching 0.
  for (std::size_t i = n - 2; i >= 1; --i) {
    if (std::abs(seq[i].x - seq[i + 1].x) <= 6) seq[i].x = seq[i + 1].x;
    if (std::abs(seq[i].y - seq[i + 1].y) <= 6) seq[i].y = seq[i + 1].y;
  }

  std::vector<RoutePoint> route{{a.at, false}, {as, false}};
  for (std::size_t i = 1; i < n; ++i) {
    const Pt target = seq[i];
    const bool last = i + 1 == n;
    const Pt from = route.back().at;
    // A bend point on the current point merges into it and marks it as a user corner, unless the
    // target is the final lead end.
    if (from == target) {
      route.back().waypoint = route.back().waypoint || !last;
      continue;
    }
    // A diagonal step needs one elbow. The preferred elbow turns at the current point: horizontal
    // first after a vertical step, vertical first otherwise.
    if (from.x != target.x && from.y != target.y) {
      const Pt before = route[route.size() - 2].at;
      const int px = routeSign(from.x - before.x), py = routeSign(from.y - before.y);
      const bool afterVertical = px == 0 && py != 0;
      const Pt horizontalFirst{target.x, from.y}, verticalFirst{from.x, target.y};
      auto rejected = [&](Pt elbow) {
        const int ex = routeSign(elbow.x - from.x), ey = routeSign(elbow.y - from.y);
        if ((ex != 0 && ex == -px) || (ey != 0 && ey == -py)) return true;  // straight back
        // Into b' against the final lead, which then would have to turn straight back.
        return last && elbow.x == target.x && routeSign(target.y - elbow.y) == b.dir;
      };
      const Pt first = afterVertical ? horizontalFirst : verticalFirst;
      const Pt second = afterVertical ? verticalFirst : horizontalFirst;
      // The preferred elbow is used unless it is rejected and the other is not. When both are
      // rejected, the preferred one still goes in.
      route.push_back({!rejected(first) || rejected(second) ? first : second, false});
    }
    route.push_back({target, !last});
  }
  route.push_back({b.at, false});

  // Drop repeats and straight-through points, but keep the user's bend points as corners.
  std::vector<RoutePoint> simple;
  // Equal neighbours merge and keep the bend-point mark. A bend point snapped to (100, 150) below
  // the lead end (100, 112) turns that lead end into a straight-through point, which drops.
  for (const auto& p : route) {
    if (!simple.empty() && simple.back().at == p.at) {
      simple.back().waypoint = simple.back().waypoint || p.waypoint;
      continue;
    }
    if (simple.size() >= 2 && !simple.back().waypoint &&
        onStraightRun(simple[simple.size() - 2].at, simple.back().at, p.at)) {
      simple.pop_back();
    }
    simple.push_back(p);
  }
  std::vector<Pt> out;
  out.reserve(simple.size());
  for (const auto& p : simple) out.push_back(p.at);
  return out;
}

// Consecutive duplicates go first, so no segment at a corner has zero length and the divisions by
// lin and lout stay defined.
std::string roundedPath(const std::vector<Pt>& input) {
  std::vector<Pt> points;
  for (const auto& p : input) {
    if (points.empty() || !(points.back() == p)) points.push_back(p);
  }
  std::string d;
  if (points.empty()) return d;
  appendPoint(d, 'M', points[0]);
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    const Pt prev = points[i - 1], corner = points[i], next = points[i + 1];
    const double lin = routeDistance(prev, corner), lout = routeDistance(corner, next);
    // The radius is at most 5 and at most half of either adjoining segment, e.g. 2 beside a
    // segment 4 long. This keeps the curves at both ends of a segment from overlapping.
    const double r = std::min({5.0, lin / 2, lout / 2});
    // start lies r back along the incoming segment and end lies r along the outgoing one. The
    // corner itself is the quadratic control point.
    const Pt start{corner.x + (prev.x - corner.x) / lin * r, corner.y + (prev.y - corner.y) / lin * r};
    const Pt end{corner.x + (next.x - corner.x) / lout * r, corner.y + (next.y - corner.y) / lout * r};
    appendPoint(d, 'L', start);
    appendPoint(d, 'Q', corner);
    d += ' ';
    appendCoord(d, end.x);
    d += ' ';
    appendCoord(d, end.y);
  }
  if (points.size() > 1) appendPoint(d, 'L', points.back());
  return d;
}

namespace {

// One cubic segment. It starts where the previous piece ended, or at a.at for the first.
struct CurvePiece {
  Pt c1, c2, to;
};

// The curve style as cubic pieces from a.
std::vector<CurvePiece> curvePieces(const WireEnd& a, const WireEnd& b, const std::vector<Pt>& waypoints) {
  if (waypoints.empty()) {
    // The reach sets how far the control points stand out along each end's side: bottom(0, 0) to
    // top(100, 100) takes 0.45 × 100 = 45.
    const double reach = std::max({28.0, 0.45 * std::abs(b.at.y - a.at.y), 0.2 * std::abs(b.at.x - a.at.x)});
    return {{{a.at.x, a.at.y + a.dir * reach}, {b.at.x, b.at.y + b.dir * reach}, b.at}};
  }
  // Through every point; the imagined points 66 behind each end make the curve leave along its side.
  std::vector<Pt> p;
  p.reserve(waypoints.size() + 4);
  p.push_back({a.at.x, a.at.y - a.dir * 66});
  p.push_back(a.at);
  p.insert(p.end(), waypoints.begin(), waypoints.end());
  p.push_back(b.at);
  p.push_back({b.at.x, b.at.y - b.dir * 66});
  std::vector<CurvePiece> pieces;
  // Each consecutive pair of real points becomes one piece, so there is one piece more than there
  // are bend points. The control points come from the neighbours divided by 6, as in a uniform
  // Catmull-Rom spline.
  for (std::size_t i = 1; i + 2 < p.size(); ++i) {
    const Pt c1{p[i].x + (p[i + 1].x - p[i - 1].x) / 6, p[i].y + (p[i + 1].y - p[i - 1].y) / 6};
    const Pt c2{p[i + 1].x - (p[i + 2].x - p[i].x) / 6, p[i + 1].y - (p[i + 2].y - p[i].y) / 6};
    pieces.push_back({c1, c2, p[i + 1]});
  }
  return pieces;
}

}  // namespace

std::string curvePath(const WireEnd& a, const WireEnd& b, const std::vector<Pt>& waypoints) {
  std::string d;
  appendPoint(d, 'M', a.at);
  for (const auto& piece : curvePieces(a, b, waypoints)) {
    appendPoint(d, 'C', piece.c1);
    for (Pt p : {piece.c2, piece.to}) {
      d += ' ';
      appendCoord(d, p.x);
      d += ' ';
      appendCoord(d, p.y);
    }
  }
  return d;
}

// Samples the drawn wire as a polyline: the orthogonal route as it is, or each cubic evaluated at
// 16 even steps of t after the start point. It is empty when either terminal is missing.
std::vector<Pt> wireTrace(const Wire& wire, const TerminalPoints& points, WireStyle style) {
  const auto from = points.find(wire.from);
  const auto to = points.find(wire.to);
  if (from == points.end() || to == points.end()) return {};
  const auto [a, b] = wireEnds(from->second, to->second, wire);
  const auto waypoints = waypointsOf(wire);
  if (style == WireStyle::Orthogonal) return orthogonalRoute(a, b, waypoints);
  std::vector<Pt> out{a.at};
  Pt start = a.at;
  for (const auto& piece : curvePieces(a, b, waypoints)) {
    for (int k = 1; k <= 16; ++k) {
      const double t = k / 16.0, u = 1 - t;
      out.push_back({u * u * u * start.x + 3 * u * u * t * piece.c1.x + 3 * u * t * t * piece.c2.x + t * t * t * piece.to.x,
                     u * u * u * start.y + 3 * u * u * t * piece.c1.y + 3 * u * t * t * piece.c2.y + t * t * t * piece.to.y});
    }
    start = piece.to;
  }
  return out;
}

std::optional<std::string> wirePath(const Wire& wire, const TerminalPoints& points, WireStyle style) {
  const auto from = points.find(wire.from);
  const auto to = points.find(wire.to);
  if (from == points.end() || to == points.end()) return std::nullopt;
  const auto [a, b] = wireEnds(from->second, to->second, wire);
  const auto waypoints = waypointsOf(wire);
  if (style == WireStyle::Curve) return curvePath(a, b, waypoints);
  return roundedPath(orthogonalRoute(a, b, waypoints));
}

// A single point is measured directly, and an empty trace gives infinity.
double traceDistance(const std::vector<Pt>& trace, Pt p) {
  if (trace.size() == 1) return routeDistance(p, trace[0]);
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + 1 < trace.size(); ++i) best = std::min(best, segmentDistance(p, trace[i], trace[i + 1]));
  return best;
}

// Orthogonal handles are the route's inner points, lead ends included, e.g. (0, 50) and (100, 50)
// for a route down, across and down. Curve handles are the stored bend points.
std::vector<Pt> bendHandles(const Wire& wire, const TerminalPoints& points, WireStyle style) {
  const auto from = points.find(wire.from);
  const auto to = points.find(wire.to);
  if (from == points.end() || to == points.end()) return {};
  if (style == WireStyle::Curve) return waypointsOf(wire);
  const auto [a, b] = wireEnds(from->second, to->second, wire);
  const auto route = orthogonalRoute(a, b, waypointsOf(wire));
  if (route.size() <= 2) return {};
  return {route.begin() + 1, route.end() - 1};
}

bool isLightSwatch(std::string_view swatch) {
  // Only #rrggbb counts, and any character outside the hex digits makes the swatch not light.
  if (swatch.size() != 7 || swatch[0] != '#') return false;
  double channels[3];
  for (int i = 0; i < 3; ++i) {
    int v = 0;
    for (char c : swatch.substr(1 + i * 2, 2)) {
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return false;
      v = v * 16 + digit;
    }
    channels[i] = v / 255.0;
  }
  // Applies Rec. 709 luma weights to the encoded channels; only a result above 0.82 counts as
  // light. #f4f4f0 passes, but #e2bd1b, at about 0.73, does not.
  return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2] > 0.82;
}

double wireWidth(double crossSectionMm2) {
  // Width grows with the square root of the cross-section, so 2.5 mm² gives about 1.81. Zero,
  // negative or non-finite sections give 1.1.
  return 1.1 + 0.45 * std::sqrt(std::isfinite(crossSectionMm2) && crossSectionMm2 > 0 ? crossSectionMm2 : 0);
}

// ---- bend drags ----

Pt snapBend(Pt p, const WireEnd& a, const WireEnd& b) {
  // Snaps to the grid first, then to the ends: a is checked before b, and each axis snaps once. x
  // snaps within 9 of an end's x and y within 4.5 of its lead level, e.g. (296, 414) → (297, 414)
  // → (301, 412) for b at (301, 400).
  Pt s = roundedTo9(p);
  bool xSnapped = false, ySnapped = false;
  for (const WireEnd* e : {&a, &b}) {
    if (!xSnapped && std::abs(s.x - e->at.x) <= 9) {
      s.x = e->at.x;
      xSnapped = true;
    }
    const double level = e->at.y + e->dir * kWireLead;
    if (!ySnapped && std::abs(s.y - level) <= 4.5) {
      s.y = level;
      ySnapped = true;
    }
  }
  return s;
}

// A missing terminal leaves the drag default-constructed. handle picks an existing corner;
// otherwise p decides where a corner goes in or which segment moves.
BendDrag startBendDrag(const Wire& wire, const TerminalPoints& points, WireStyle style, int handle, Pt p) {
  BendDrag drag;
  const auto from = points.find(wire.from);
  const auto to = points.find(wire.to);
  if (from == points.end() || to == points.end()) return drag;
  const auto [a, b] = wireEnds(from->second, to->second, wire);
  if (style == WireStyle::Curve) {
    drag.corners = waypointsOf(wire);
    if (handle >= 0 && handle < static_cast<int>(drag.corners.size())) {
      drag.index = handle;
      return drag;
    }
    std::vector<Pt> polyline{a.at};
    polyline.insert(polyline.end(), drag.corners.begin(), drag.corners.end());
    polyline.push_back(b.at);
    const int segment = nearestSegment(polyline, p);
    // Polyline segment k runs between corner k − 1 and corner k, so the new grid-snapped point
    // goes in at corner index k, between them.
    drag.corners.insert(drag.corners.begin() + segment, roundedTo9(p));
    drag.index = segment;
    return drag;
  }
  drag.corners = bendHandles(wire, points, style);
  const int count = static_cast<int>(drag.corners.size());
  if (handle >= 0 && handle < count) {
    drag.index = handle;
    return drag;
  }
  std::vector<Pt> route{a.at};
  route.insert(route.end(), drag.corners.begin(), drag.corners.end());
  route.push_back(b.at);
  const int segment = nearestSegment(route, p);
  // Route segment k joins route points k and k + 1; the first and last segments touch the
  // terminals.
  const int lastSegment = static_cast<int>(route.size()) - 2;
  if (segment > 0 && segment < lastSegment) {
    drag.segment = segment;  // joins corners segment − 1 and segment
    return drag;
  }
  // The segments at the terminals carry the leads: a new corner goes in instead of moving them.
  if (segment == 0) {
    // A press at (101, 121) on the first segment inserts (99, 117) at the front.
    drag.corners.insert(drag.corners.begin(), roundedTo9(p));
    drag.index = 0;
  } else {
    drag.corners.push_back(roundedTo9(p));
    drag.index = count;
  }
  return drag;
}

std::vector<Pt> dragBend(const BendDrag& drag, const WireEnd& a, const WireEnd& b, WireStyle style, Pt p) {
  // Works on a copy, so each drag step starts again from the corners saved at the press.
  std::vector<Pt> corners = drag.corners;
  const int count = static_cast<int>(corners.size());
  if (style == WireStyle::Curve) {
    if (drag.index >= 0 && drag.index < count) corners[drag.index] = p;
    return corners;
  }
  if (drag.segment > 0 && drag.segment < count) {
    Pt& c0 = corners[drag.segment - 1];
    Pt& c1 = corners[drag.segment];
    // A horizontal segment moves in y and any other in x, with both corners moving together so the
    // segment keeps its direction.
    if (c0.y == c1.y) {
      c0.y = p.y;
      c1.y = p.y;
    } else {
      c0.x = p.x;
      c1.x = p.x;
    }
  } else if (drag.index >= 0 && drag.index < count) {
    // A neighbour that shared the old y follows the new y; otherwise one that shared the old x
    // follows the new x, so the joints stay straight.
    const Pt old = corners[drag.index];
    corners[drag.index] = p;
    for (int n : {drag.index - 1, drag.index + 1}) {
      if (n < 0 || n >= count) continue;
      if (corners[n].y == old.y) corners[n].y = p.y;
      else if (corners[n].x == old.x) corners[n].x = p.x;
    }
  }
  if (corners.empty()) return corners;
  // Keep the leads and keep the route orthogonal next to the terminals.
  auto keepEnd = [&](const WireEnd& e, Pt& nearest, Pt* second) {
    // Only a corner in line with the terminal is adjusted. If it is closer than a lead length, it
    // moves out to the lead end, e.g. y 105 beside a at (100, 100) becomes 112. A second corner
    // beside it takes the same y.
    if (nearest.x != e.at.x) return;
    if (std::abs(nearest.y - e.at.y) < kWireLead) nearest.y = e.at.y + e.dir * kWireLead;
    if (second && second->x != e.at.x) second->y = nearest.y;
  };
  keepEnd(a, corners.front(), count > 1 ? &corners[1] : nullptr);
  keepEnd(b, corners.back(), count > 1 ? &corners[count - 2] : nullptr);
  return corners;
}

std::vector<Pt> routePoints(const std::vector<Pt>& corners, const WireEnd& a, const WireEnd& b, WireStyle style) {
  std::vector<Pt> out;
  for (const auto& c : corners) {
    if (out.empty() || !(out.back() == c)) out.push_back(c);
  }
  if (style == WireStyle::Curve) return out;
  // A corner on the straight run from its neighbour to the next (the terminals count) says nothing.
  bool changed = true;
  // Each erase can make a neighbour redundant, so the scan restarts after every removal until a
  // full pass removes nothing.
  while (changed && !out.empty()) {
    changed = false;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const Pt prev = i == 0 ? a.at : out[i - 1];
      const Pt next = i + 1 == out.size() ? b.at : out[i + 1];
      // The terminals stand in as neighbours at both ends, so (100, 120) between a at (100, 100)
      // and (100, 150) drops.
      if (out[i] == prev || out[i] == next || onStraightRun(prev, out[i], next)) {
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
        break;
      }
    }
  }
  return out;
}

}  // namespace tarvel::canvas
