#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <cairo.h>

#include "platform/graphics/geometry.h"

namespace gfx {

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };
enum class FillRule { nonZero, evenOdd };

// Corners for rounded rectangles with only some corners rounded.
enum Corner : std::uint8_t {
  kTopLeft = 1,
  kTopRight = 2,
  kBottomLeft = 4,
  kBottomRight = 8,
  kAllCorners = 15,
};

// A vector path of straight lines and cubic curves in several subpaths. Quadratic curves and
// arcs are stored as cubics, as the phone does. Coordinates are y-down points.
class Path {
 public:
  enum class Op : std::uint8_t { move, line, cubic, close };
  struct Element {
    Op op;
    Point p[3];  // line/move: p[0]; cubic: control 1, control 2, end
  };

  Path() = default;
  static Path rect(const Rect& r);
  static Path roundedRect(const Rect& r, double cornerRadius, int corners = kAllCorners);
  static Path ellipse(const Rect& r);
  static Path arc(Point center, double radius, double startAngle, double endAngle, bool clockwise);

  void moveTo(Point p);
  void lineTo(Point p);
  void quadTo(Point control, Point end);
  void cubicTo(Point c1, Point c2, Point end);
  // Angles in radians: 0 points right, pi/2 down. Clockwise as seen on screen means growing
  // angles. With a current point, a line joins it to the arc's start. A sweep is at most a turn.
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void addRect(const Rect& r);
  // The radius is limited to half the shorter side.
  void addRoundedRect(const Rect& r, double cornerRadius, int corners = kAllCorners);
  void addEllipse(const Rect& r);
  void addPath(const Path& other);
  void close();

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }
  std::optional<Point> currentPoint() const;

  // The tight bounds of the drawn outline (curves included exactly enough for layout).
  Rect bounds() const;
  bool contains(Point p, FillRule rule = FillRule::nonZero) const;
  Path transformed(const AffineTransform& t) const;
  // Total length along every subpath, closing segments included.
  double length() const;
  // The part of the outline between two fractions of the total length (both clamped to 0..1),
  // curves split exactly; empty when start >= end.
  Path trimmed(double startFraction, double endFraction) const;
  // Polygons approximating each subpath (used for hit tests and lengths).
  std::vector<std::vector<Point>> flattened(double tolerance = 0.05) const;

  void addToCairo(cairo_t* cr) const;

  friend bool operator==(const Path& a, const Path& b);

 private:
  std::vector<Element> elements_;
  Point subpathStart_;
  bool hasCurrent_ = false;
};

}  // namespace gfx
