// Geometry of the floor plan: polygons in centimetres (x to the right, y downwards, closed from the
// last corner back to the first), the tests on them and the snapping rules the plan editor uses.
// Pure functions; polygons from files are unchecked, so every function copes with any corner list.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace tarvel::plan {

using Polygon = std::vector<Point>;

// The room's corners, or none when a file gave it no usable polygon.
const Polygon& roomPolygon(const Room& room);

// Even-odd ray test.
bool pointInPolygon(Point p, const Polygon& polygon);
// Absolute shoelace area in square metres.
double polygonArea(const Polygon& polygon);
// Distance from p to the segment a–b (a zero-length segment counts as length 1 in the division).
double segmentDistance(Point p, Point a, Point b);
// Inside, and at least 0.5 cm from every wall.
bool strictlyInside(Point p, const Polygon& polygon);
// A proper crossing of a–b and c–d: parallel segments and touching ends do not count.
bool segmentsCross(Point a, Point b, Point c, Point d);
// Walls crossing, a corner inside the other room, or a wall's inner side inside the other room
// (which catches identical rooms, whose walls only touch). Rooms sharing a wall do not overlap.
bool polygonsOverlap(const Polygon& a, const Polygon& b);
// Some room on that storey (every room when none is given), other than the excepted one, overlaps.
bool roomOverlaps(const Document& document, const Polygon& polygon, std::string_view exceptRoomId,
                  const std::optional<std::string>& floorId);

// The message key (under editor.commands) of the first rule the room shape breaks, or none.
std::optional<std::string> checkRoomPolygon(const Polygon& polygon);

struct Wall {
  std::size_t index = 0;  // edge i runs from corner i to corner i + 1
  double along = 0;       // from the edge's start to the projection, clamped to the edge
  double length = 0;
  double distance = 0;
};
// The nearest edge; the first one wins ties. None for an empty polygon.
std::optional<Wall> nearestWall(Point p, const Polygon& polygon);
// The point on edge i at `along`, moved `offset` cm into the room (the left normal, or the right one
// when the left point is outside), rounded to whole centimetres.
Point pointOnWall(const Polygon& polygon, std::size_t edge, double along, double offset);
// Where a point on a wall goes when the room changes shape; none when it did not sit on a wall.
std::optional<Point> reanchor(Point p, const Polygon& before, const Polygon& after, double offset);
// The first room, in document order, on that storey whose polygon contains p.
std::optional<std::string> roomAt(const Document& document, Point p, std::string_view floorId);
Polygon rectanglePolygon(Point a, Point b);

// ---- helpers of the plan editor ----

// The nearest point on any wall, moved `offset` cm inside and rounded; none for an empty polygon.
std::optional<Point> snapToWall(Point p, const Polygon& polygon, double offset = 2);
// The first room containing p, else the room with the nearest wall within the tolerance (strictly
// nearer wins); an index into `rooms`.
std::optional<std::size_t> roomNear(Point p, const std::vector<const Room*>& rooms, double tolerance = 60);
// x and y each snapped on their own to the nearest corner coordinate within the tolerance.
Point snapToCorners(Point p, const std::vector<Polygon>& polygons, double tolerance);
// A room's move corrected so that one of its sides lands on a corner coordinate of the others.
Point alignMove(const Polygon& polygon, Point delta, const std::vector<Polygon>& polygons, double tolerance);

struct WallLabel {
  Point middle;
  double lengthM = 0;
  bool vertical = false;  // runs more vertically than horizontally
};
std::vector<WallLabel> wallLabels(const Polygon& polygon);

struct RectangleSize {
  double widthM = 0;
  double heightM = 0;
};
// Width and height of an axis-parallel rectangle; none for any other shape.
std::optional<RectangleSize> rectangleSize(const Polygon& polygon);
// A rectangle from the polygon's minimum x and y with the given size in metres.
Polygon rectangleOfSize(const Polygon& polygon, double widthM, double heightM);

// A door or window as drawn on its wall.
struct OpeningSpan {
  std::size_t edge = 0;
  Point p0;  // start of the span on the wall
  Point p1;
  Point centre;
  Point u;  // unit direction of the wall
  Point n;  // unit normal into the room
  double width = 0;
};
// The span of an opening of that width on the wall nearest to `at`; none for an empty polygon.
std::optional<OpeningSpan> openingSpan(Point at, double widthCm, const Polygon& polygon);
// Pushes a wall point along the wall out of every span (and `gap` cm beyond it).
Point keepOffOpenings(Point p, const std::vector<OpeningSpan>& spans, double gap = 15);
// Moves an opening's position along its wall until no point sits in it (or `gap` cm beside it).
Point placeOpening(Point at, double widthCm, const Polygon& polygon, const std::vector<Point>& points,
                   double gap = 15);

}  // namespace tarvel::plan
