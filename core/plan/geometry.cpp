// Plan geometry (see geometry.h).
#include "plan/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/document_queries.h"
#include "plan/plane.h"

namespace tarvel::plan {
namespace {

// Wraps the index so that i + 1 on the last corner gives corner 0; with 4 corners, i = 5 gives
// corner 1.
const Point& cornerAt(const Polygon& polygon, std::size_t i) { return polygon[i % polygon.size()]; }

// Unit direction of edge i; a zero-length edge counts as length 1 and so has no direction.
Point edgeDirection(const Polygon& polygon, std::size_t i, double& length) {
  const Point d = cornerAt(polygon, i + 1) - cornerAt(polygon, i);
  length = norm(d);
  // A zero-length edge is divided by 1 and so yields the zero vector, while `length` stays 0;
  // callers that clamp `along` to [0, length] then get 0.
  return d * (1 / (length > 0 ? length : 1));
}

// Moves q `offset` cm off a wall of direction u: to the left, or to the right when the left point
// is outside the polygon.
Point inward(const Polygon& polygon, Point q, Point u, double offset) {
  // Only the left point is tested; when it is outside, the right point is returned unchecked.
  const Point n = leftNormal(u);
  const Point left = q + n * offset;
  if (pointInPolygon(left, polygon)) return left;
  return q - n * offset;
}

}  // namespace

const Polygon& roomPolygon(const Room& room) {
  static const Polygon none;
  return room.polygon ? *room.polygon : none;
}

bool pointInPolygon(Point p, const Polygon& polygon) {
  bool inside = false;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point& a = polygon[i];
    const Point& b = polygon[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// The shoelace sum gives twice the signed area in cm²; fabs drops the winding, /2 gives cm² and
// /10000 gives m². A 300 × 400 cm rectangle gives 120000 cm², so 12 m². An empty polygon gives 0.
double polygonArea(const Polygon& polygon) {
  double sum = 0;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) sum += cross(polygon[i], polygon[(i + 1) % n]);
  return std::fabs(sum) / 2 / 10000;
}

double segmentDistance(Point p, Point a, Point b) {
  const Point d = b - a;
  double len2 = dot(d, d);
  // With len2 forced to 1, d is zero, so t is 0 and the result is the distance to a.
  if (len2 == 0) len2 = 1;
  // t is the projection of p onto a–b, clamped so that the nearest point stays on the segment.
  const double t = std::clamp(dot(p - a, d) / len2, 0.0, 1.0);
  return distance(p, a + d * t);
}

// The 0.5 cm margin keeps corners and wall points on a shared wall from counting as inside the
// neighbour.
bool strictlyInside(Point p, const Polygon& polygon) {
  if (!pointInPolygon(p, polygon)) return false;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    if (segmentDistance(p, polygon[i], cornerAt(polygon, i + 1)) < 0.5) return false;
  }
  return true;
}

// Solves a + t·r = c + u·s. The margins around 0 and 1 reject crossings at or next to an end. For
// a=(0,0), b=(10,0), c=(5,−5), d=(5,5), t and u are both 0.5, so the segments cross.
bool segmentsCross(Point a, Point b, Point c, Point d) {
  const Point r = b - a;
  const Point s = d - c;
  const double den = cross(r, s);
  // Parallel and collinear segments count as not crossing, even when they overlap.
  if (std::fabs(den) < 1e-9) return false;
  const Point ac = c - a;
  const double t = cross(ac, s) / den;
  const double u = cross(ac, r) / den;
  return t > 1e-6 && t < 0.999999 && u > 1e-6 && u < 0.999999;
}

namespace {

// Some wall of `a` has its inner side, 1 cm off the wall's middle, strictly inside `b`.
bool innerSideInside(const Polygon& a, const Polygon& b) {
  // For two identical rooms no walls cross and no corner is strictly inside the other, but a point
  // 1 cm in from a wall's middle lies inside the twin. For rooms that only share a wall, that
  // point lies in its own room and not in the other.
  for (std::size_t i = 0; i < a.size(); ++i) {
    double length = 0;
    const Point u = edgeDirection(a, i, length);
    const Point middle = (a[i] + cornerAt(a, i + 1)) * 0.5;
    if (strictlyInside(inward(a, middle, u, 1), b)) return true;
  }
  return false;
}

}  // namespace

bool polygonsOverlap(const Polygon& a, const Polygon& b) {
  // A room with no polygon overlaps nothing.
  if (a.empty() || b.empty()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) {
      if (segmentsCross(a[i], cornerAt(a, i + 1), b[j], cornerAt(b, j + 1))) return true;
    }
  }
  for (const auto& p : a) {
    if (strictlyInside(p, b)) return true;
  }
  for (const auto& p : b) {
    if (strictlyInside(p, a)) return true;
  }
  return innerSideInside(a, b) || innerSideInside(b, a);
}

bool roomOverlaps(const Document& d, const Polygon& polygon, std::string_view exceptRoomId,
                  const std::optional<std::string>& floorId) {
  for (const auto& room : d.rooms) {
    if (room.id == exceptRoomId) continue;
    // floorId only narrows the search; when it is absent, rooms on every storey are compared.
    if (floorId && floorOf(d, room) != *floorId) continue;
    if (polygonsOverlap(polygon, roomPolygon(room))) return true;
  }
  return false;
}

// The rules run in order and the first one broken is returned: fewer than 3 corners, an edge under
// 10 cm, a wall that doubles back on the one before it, non-adjacent walls that cross or come
// within 1 cm, and a box under 50 cm on a side or an area under 0.25 m².
std::optional<std::string> checkRoomPolygon(const Polygon& p) {
  const std::size_t n = p.size();
  if (n < 3) return "commands.room.fewCorners";
  for (std::size_t i = 0; i < n; ++i) {
    const Point e1 = cornerAt(p, i + 1) - p[i];
    const Point e2 = cornerAt(p, i + 2) - cornerAt(p, i + 1);
    if (norm(e1) < 10) return "commands.room.cornersClose";
    // A zero cross product with a negative dot product means the next edge runs back along this
    // one, forming a spike.
    if (std::fabs(cross(e1, e2)) < 1e-6 && dot(e1, e2) < 0) return "commands.room.wallsCross";
  }
  for (std::size_t i = 0; i < n; ++i) {
    // Starting at i + 2 skips the neighbouring edge. A triangle therefore has no pair to test, and
    // a 4-corner room tests only its opposite edges (0, 2) and (1, 3).
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // the first and the last edge meet at corner 0
      const Point a = p[i], b = cornerAt(p, i + 1), c = p[j], d = cornerAt(p, j + 1);
      // The 1 cm end distances also catch walls that touch without properly crossing, which
      // segmentsCross leaves out.
      if (segmentsCross(a, b, c, d) || segmentDistance(a, c, d) <= 1 || segmentDistance(b, c, d) <= 1 ||
          segmentDistance(c, a, b) <= 1 || segmentDistance(d, a, b) <= 1) {
        return "commands.room.wallsCross";
      }
    }
  }
  double minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
  for (const auto& c : p) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  // A 50 × 50 cm square passes, because its area of exactly 0.25 m² is not below the limit. A 40 ×
  // 200 cm room fails on its width.
  if (maxX - minX < 50 || maxY - minY < 50 || polygonArea(p) < 0.25) return "commands.room.tooSmall";
  return std::nullopt;
}

std::optional<Wall> nearestWall(Point p, const Polygon& polygon) {
  std::optional<Wall> best;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    double length = 0;
    const Point u = edgeDirection(polygon, i, length);
    const double along = std::clamp(dot(p - polygon[i], u), 0.0, length);
    const double dist = distance(p, polygon[i] + u * along);
    // The strict < keeps the first edge on ties. On a zero-length edge, `along` is 0 and `dist` is
    // the distance to that corner.
    if (!best || dist < best->distance) best = Wall{i, along, length, dist};
  }
  return best;
}

Point pointOnWall(const Polygon& polygon, std::size_t edge, double along, double offset) {
  // An empty polygon maps every request to the origin.
  if (polygon.empty()) return planPoint(0, 0);
  double length = 0;
  const Point u = edgeDirection(polygon, edge, length);
  const Point q = cornerAt(polygon, edge) + u * std::clamp(along, 0.0, length);
  return roundedPoint(inward(polygon, q, u, offset));
}

std::optional<Point> reanchor(Point p, const Polygon& before, const Polygon& after, double offset) {
  // Stored wall points sit `offset` cm in from the wall, so the tolerance grows with it: offset 2
  // gives 7 cm.
  const double tolerance = 5 + offset;
  const auto old = nearestWall(p, before);
  if (!old || old->distance > tolerance || after.empty()) return std::nullopt;
  // When the corner count changes, edge indices no longer match, so the nearest wall of the new
  // shape is used instead. `now` always has a value here because `after` is not empty.
  if (before.size() != after.size()) {
    const auto now = nearestWall(p, after);
    if (now->distance <= tolerance) return p;
    return pointOnWall(after, now->index, now->along, offset);
  }
  const std::size_t i = old->index;
  if (segmentDistance(p, after[i], cornerAt(after, i + 1)) <= tolerance) return p;
  // Keep the distance to the nearer corner of the wall: a socket beside a door stays beside it.
  const double length = distance(after[i], cornerAt(after, i + 1));
  // On an old wall of 400 cm with along 350, the point is 50 cm from the end. On a new wall of 300
  // cm it goes to 250. With along 100 it stays at 100.
  const double along = old->along > old->length / 2 ? length - (old->length - old->along) : old->along;
  return pointOnWall(after, i, along, offset);
}

std::optional<std::string> roomAt(const Document& d, Point p, std::string_view floorId) {
  for (const auto& room : d.rooms) {
    // Rooms without a polygon never contain anything, so they are skipped in effect.
    if (floorOf(d, room) == floorId && pointInPolygon(p, roomPolygon(room))) return room.id;
  }
  return std::nullopt;
}

Polygon rectanglePolygon(Point a, Point b) {
  // Corners are ordered from min to max on each axis, whatever the direction of the drag.
  const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  const double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  return {planPoint(x0, y0), planPoint(x1, y0), planPoint(x1, y1), planPoint(x0, y1)};
}

// ---- helpers of the plan editor ----

std::optional<Point> snapToWall(Point p, const Polygon& polygon, double offset) {
  const auto wall = nearestWall(p, polygon);
  if (!wall) return std::nullopt;
  return pointOnWall(polygon, wall->index, wall->along, offset);
}

std::optional<std::size_t> roomNear(Point p, const std::vector<const Room*>& rooms, double tolerance) {
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    // Containment wins over distance, and the first containing room in `rooms` is taken.
    if (pointInPolygon(p, roomPolygon(*rooms[i]))) return i;
  }
  std::optional<std::size_t> best;
  double bestDistance = tolerance;
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    const auto wall = nearestWall(p, roomPolygon(*rooms[i]));
    if (!wall || wall->distance > tolerance) continue;
    // `!best` accepts the first wall within tolerance, including one exactly at it; later rooms
    // replace it only when strictly nearer.
    if (!best || wall->distance < bestDistance) {
      best = i;
      bestDistance = wall->distance;
    }
  }
  return best;
}

// Each axis may take its coordinate from a different corner. With tolerance 12, p=(103,207) and
// corners (100,500) and (400,200), the result is (100,200). The <= means that among equally near
// corners the last one seen wins.
Point snapToCorners(Point p, const std::vector<Polygon>& polygons, double tolerance) {
  Point out = p;
  double bestX = std::numeric_limits<double>::infinity(), bestY = bestX;
  for (const auto& polygon : polygons) {
    for (const auto& c : polygon) {
      const double dx = std::fabs(c.x - p.x), dy = std::fabs(c.y - p.y);
      if (dx <= tolerance && dx <= bestX) {
        bestX = dx;
        out.x = c.x;
      }
      if (dy <= tolerance && dy <= bestY) {
        bestY = dy;
        out.y = c.y;
      }
    }
  }
  return out;
}

namespace {

// The correction that brings the nearer of two sides onto one of the given coordinates.
double alignAxis(double low, double high, const std::vector<double>& targets, double tolerance) {
  double best = std::numeric_limits<double>::infinity();
  double correction = 0;
  for (const double t : targets) {
    for (const double side : {low, high}) {
      const double d = t - side;
      // Both sides are tried against every target; the strict < keeps the first candidate at a
      // given distance. The correction stays 0 when nothing lies within tolerance.
      if (std::fabs(d) <= tolerance && std::fabs(d) < best) {
        best = std::fabs(d);
        correction = d;
      }
    }
  }
  return correction;
}

}  // namespace

// A box from x 0–300 dragged by dx 95 has its right side at 395. Another room's corner at x 400
// with tolerance 12 corrects it by 5, so delta.x becomes 100. The y axis is corrected on its own,
// and the result may leave the grid.
Point alignMove(const Polygon& polygon, Point delta, const std::vector<Polygon>& polygons, double tolerance) {
  if (polygon.empty()) return delta;
  double minX = polygon[0].x, maxX = minX, minY = polygon[0].y, maxY = minY;
  for (const auto& c : polygon) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  std::vector<double> xs, ys;
  for (const auto& other : polygons) {
    for (const auto& c : other) {
      xs.push_back(c.x);
      ys.push_back(c.y);
    }
  }
  return planPoint(delta.x + alignAxis(minX + delta.x, maxX + delta.x, xs, tolerance),
                   delta.y + alignAxis(minY + delta.y, maxY + delta.y, ys, tolerance));
}

std::vector<WallLabel> wallLabels(const Polygon& polygon) {
  std::vector<WallLabel> out;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point a = polygon[i], b = cornerAt(polygon, i + 1);
    // One label per edge, the closing edge included. An edge at exactly 45° counts as horizontal
    // because the test is strict.
    out.push_back({(a + b) * 0.5, distance(a, b) / 100, std::fabs(b.y - a.y) > std::fabs(b.x - a.x)});
  }
  return out;
}

std::optional<RectangleSize> rectangleSize(const Polygon& polygon) {
  if (polygon.size() != 4) return std::nullopt;
  std::vector<double> xs, ys;
  for (const auto& c : polygon) {
    // Coordinates are compared exactly, so a rectangle with a corner off by a fraction of a
    // centimetre gets no size.
    if (std::find(xs.begin(), xs.end(), c.x) == xs.end()) xs.push_back(c.x);
    if (std::find(ys.begin(), ys.end(), c.y) == ys.end()) ys.push_back(c.y);
  }
  if (xs.size() != 2 || ys.size() != 2) return std::nullopt;
  return RectangleSize{std::fabs(xs[1] - xs[0]) / 100, std::fabs(ys[1] - ys[0]) / 100};
}

Polygon rectangleOfSize(const Polygon& polygon, double widthM, double heightM) {
  double minX = 0, minY = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    // An empty polygon keeps minX and minY at 0, so the rectangle starts at the origin.
    minX = i == 0 ? polygon[i].x : std::min(minX, polygon[i].x);
    minY = i == 0 ? polygon[i].y : std::min(minY, polygon[i].y);
  }
  const Point a = planPoint(minX, minY);
  // Sizes are rounded to whole centimetres: 3.456 m becomes 346 cm.
  return rectanglePolygon(a, a + planPoint(std::round(widthM * 100), std::round(heightM * 100)));
}

std::optional<OpeningSpan> openingSpan(Point at, double widthCm, const Polygon& polygon) {
  const auto wall = nearestWall(at, polygon);
  if (!wall) return std::nullopt;
  double length = 0;
  const Point u = edgeDirection(polygon, wall->index, length);
  // s is half the width, capped at half the wall, so the opening never exceeds its wall.
  const double s = std::min(widthCm, length) / 2;
  // Clamping the centre keeps the span on the wall: on a 300 cm wall, an 80 cm door clicked at
  // along 20 gets centre 40 and spans 0–80.
  const double centre = std::clamp(wall->along, s, length - s);
  const Point a = polygon[wall->index];
  OpeningSpan span;
  span.edge = wall->index;
  span.u = u;
  span.p0 = a + u * (centre - s);
  span.p1 = a + u * (centre + s);
  span.centre = a + u * centre;
  span.n = leftNormal(u);
  // The normal is flipped when a point 5 cm to the left is outside, so that n always points into
  // the room.
  if (!pointInPolygon(span.centre + span.n * 5, polygon)) span.n = span.n * -1;
  span.width = 2 * s;
  return span;
}

namespace {

// Where q lies relative to a span: along it from p0, and off its line.
struct SpanPlace {
  // Measured from p0 along u.
  double along = 0;
  // Measured along n, so it is positive on the room side.
  double off = 0;
};
SpanPlace placeOnSpan(Point q, const OpeningSpan& span) {
  const Point r = q - span.p0;
  return {dot(r, span.u), dot(r, span.n)};
}
bool inSpan(const SpanPlace& at, const OpeningSpan& span, double gap) {
  // Within 8 cm of the wall line on either side, and with gap 15, between along −15 and width +
  // 15, both ends exclusive.
  return std::fabs(at.off) <= 8 && at.along > -gap && at.along < span.width + gap;
}

}  // namespace

Point keepOffOpenings(Point p, const std::vector<OpeningSpan>& spans, double gap) {
  // Up to three rounds, because leaving one span can land the point in another. Each round moves
  // the point out of the first span that holds it, then starts again; after three rounds the point
  // is returned as it stands.
  for (int round = 0; round < 3; ++round) {
    bool moved = false;
    for (const auto& span : spans) {
      const SpanPlace at = placeOnSpan(p, span);
      if (!inSpan(at, span, gap)) continue;
      // The point leaves by the nearer end and keeps its distance from the wall. With width 80 and
      // gap 15, along 30 goes to −15 and along 50 goes to 95.
      const double along = at.along < span.width / 2 ? -gap : span.width + gap;
      p = roundedPoint(span.p0 + span.u * along + span.n * at.off);
      moved = true;
      break;
    }
    if (!moved) break;
  }
  return p;
}

Point placeOpening(Point at, double widthCm, const Polygon& polygon, const std::vector<Point>& points, double gap) {
  // Each round rebuilds the span at the current position, because the centre clamp in openingSpan
  // can undo part of a shift. After four rounds the last position is returned.
  for (int round = 0; round < 4; ++round) {
    const auto span = openingSpan(at, widthCm, polygon);
    if (!span) return at;
    double towardsStart = 0, towardsEnd = 0;
    bool blocked = false;
    for (const auto& q : points) {
      const SpanPlace place = placeOnSpan(q, *span);
      if (!inSpan(place, *span, gap)) continue;
      blocked = true;
      // towardsStart is how far the centre must move towards the wall's start so that the span
      // ends `gap` before the point; towardsEnd is the same towards the end. With width 80, gap 15
      // and a point at along 30, these are 65 and 45. The opening then moves 45 towards the end
      // and the point sits at −15, just outside.
      towardsStart = std::max(towardsStart, span->width + gap - place.along);
      towardsEnd = std::max(towardsEnd, place.along + gap);
    }
    if (!blocked) return roundedPoint(at);
    at = roundedPoint(towardsStart <= towardsEnd ? span->centre - span->u * towardsStart
                                                 : span->centre + span->u * towardsEnd);
  }
  return at;
}

}  // namespace tarvel::plan
