#pragma once

#include <optional>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/graphics/path.h"

// The two control points of the cubic Bézier segment between two neighbouring chart points.
struct CurvedSegment {
  gfx::Point controlPoint1;
  gfx::Point controlPoint2;

  friend bool operator==(const CurvedSegment&, const CurvedSegment&) = default;
};

// Smooth curves through a line chart's points: each segment leaves and enters its points along
// the line through the neighbouring points, so the tangent is continuous at every inner point.
class CurveAlgorithm {
 public:
  // One segment per pair of neighbouring points; none for fewer than two points.
  static std::vector<CurvedSegment> controlPoints(const std::vector<gfx::Point>& points);
  // Moves to the first point and adds one cubic per segment; empty for no points, a lone move
  // for one point.
  static gfx::Path curvedPath(const std::vector<gfx::Point>& points);
  // Straight lines through the points in order; nothing for no points.
  static std::optional<gfx::Path> linePath(const std::vector<gfx::Point>& points);
};
