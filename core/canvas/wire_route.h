// The path of a wire between two terminal points: orthogonal with rounded corners or a smooth curve,
// through the user's bend points; the handles of a selected wire and how a dragged bend snaps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "canvas/layout.h"
#include "document/document.h"

namespace tarvel::canvas {

enum class WireStyle { Orthogonal, Curve };
// "curve" reads as the curve style; any other stored value as orthogonal.
WireStyle wireStyleOf(std::string_view stored);

struct Pt {
  double x = 0;
  double y = 0;
  bool operator==(const Pt&) const = default;
};

struct WireEnd {
  Pt at;
  int dir = 1;  // the side a wire leaves on: −1 upwards (top), +1 downwards (bottom)
};

// The side of each end: a two-sided terminal takes the stored side, else bottom when the other end
// lies lower, else top; any other terminal its own side.
std::pair<WireEnd, WireEnd> wireEnds(const TerminalPoint& from, const TerminalPoint& to, const Wire& wire);

// The orthogonal route's points from a to b (both ends included), with or without waypoints.
std::vector<Pt> orthogonalRoute(const WireEnd& a, const WireEnd& b, const std::vector<Pt>& waypoints);
// SVG path text of a polyline with rounded corners (radius min(5, half of each adjacent segment)).
std::string roundedPath(const std::vector<Pt>& points);
// SVG path text of the curve style through the waypoints.
std::string curvePath(const WireEnd& a, const WireEnd& b, const std::vector<Pt>& waypoints);

// The wire's path text in a style; none when either terminal point is missing.
std::optional<std::string> wirePath(const Wire& wire, const TerminalPoints& points, WireStyle style);

// Points along the drawn path, for hit tests: the orthogonal route, or the curve sampled; none when
// either terminal point is missing.
std::vector<Pt> wireTrace(const Wire& wire, const TerminalPoints& points, WireStyle style);

// The distance from p to the nearest point of a trace (infinite for an empty one).
double traceDistance(const std::vector<Pt>& trace, Pt p);

// Bend handles of a selected wire: the corners between the leads (orthogonal) or the waypoints.
std::vector<Pt> bendHandles(const Wire& wire, const TerminalPoints& points, WireStyle style);

// (The swatch of a wire colour is tarvel::wireSwatch in document/wire_conventions.h.)
// Relative luminance above 0.82 (BT.709 weights on 0–1 channels): drawn with a grey edge.
bool isLightSwatch(std::string_view swatch);
// Core stroke width: 1.1 + 0.45 × √(cross-section).
double wireWidth(double crossSectionMm2);

// ---- bend drags ----

// A dragged point snapped: x and y to 9 units, then to an end's x within 9 and its lead level
// (y ± 12) within 4.5.
Pt snapBend(Pt p, const WireEnd& a, const WireEnd& b);

// What a press on a selected wire starts: which corner (or inserted corner) is dragged.
struct BendDrag {
  std::vector<Pt> corners;  // the corners being edited (orthogonal) or the waypoints (curve)
  int index = -1;           // the dragged corner
  int segment = -1;         // orthogonal: an inner segment dragged whole (its two corners move)
};
// Press on handle `handle` (≥ 0) or on the path at `p` (handle −1).
BendDrag startBendDrag(const Wire& wire, const TerminalPoints& points, WireStyle style, int handle, Pt p);
// The corners while the pointer is at `p` (already snapped by the caller with snapBend).
std::vector<Pt> dragBend(const BendDrag& drag, const WireEnd& a, const WireEnd& b, WireStyle style, Pt p);
// The points RouteWire receives: repeated points dropped and, orthogonal, corners on a straight run
// between their neighbours removed.
std::vector<Pt> routePoints(const std::vector<Pt>& corners, const WireEnd& a, const WireEnd& b, WireStyle style);

}  // namespace tarvel::canvas
