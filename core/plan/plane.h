// Vector arithmetic on plan points, shared by the plan's geometry and its cable routes.
#pragma once

#include <cmath>

#include "document/document.h"

namespace tarvel::plan {

inline Point planPoint(double x, double y) { return Point{x, y, Json()}; }
inline Point operator+(const Point& a, const Point& b) { return planPoint(a.x + b.x, a.y + b.y); }
inline Point operator-(const Point& a, const Point& b) { return planPoint(a.x - b.x, a.y - b.y); }
inline Point operator*(const Point& a, double k) { return planPoint(a.x * k, a.y * k); }
inline double dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y; }
inline double cross(const Point& a, const Point& b) { return a.x * b.y - a.y * b.x; }
inline double norm(const Point& a) { return std::hypot(a.x, a.y); }
inline double distance(const Point& a, const Point& b) { return norm(a - b); }
// The left normal of a direction (x to the right, y downwards).
inline Point leftNormal(const Point& u) { return planPoint(-u.y, u.x); }
inline Point roundedPoint(const Point& p) { return planPoint(std::round(p.x), std::round(p.y)); }
// Same place: the stored extra fields do not count.
inline bool samePlace(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

}  // namespace tarvel::plan
