#include "ui/curve_algorithm.h"

namespace {

// How far along a segment its control points start, from the segment's ends.
constexpr double kControlFraction = 0.3;

}  // namespace

std::vector<CurvedSegment> CurveAlgorithm::controlPoints(const std::vector<gfx::Point>& points) {
  std::vector<CurvedSegment> segments;
  if (points.size() < 2) return segments;
  segments.reserve(points.size() - 1);
  for (std::size_t j = 0; j + 1 < points.size(); ++j) {
    const gfx::Point d = points[j + 1] - points[j];
    segments.push_back({points[j] + kControlFraction * d, points[j + 1] - kControlFraction * d});
  }
  // Mirror the two control points at each inner point through it, both from the straight-line
  // values above, so that neighbouring inner points do not pull on each other.
  const std::vector<CurvedSegment> straight = segments;
  for (std::size_t k = 1; k + 1 < points.size(); ++k) {
    const gfx::Point a = straight[k - 1].controlPoint2;
    const gfx::Point b = straight[k].controlPoint1;
    const gfx::Point p = points[k];
    segments[k].controlPoint1 = (b + (2 * p - a)) * 0.5;
    segments[k - 1].controlPoint2 = (a + (2 * p - b)) * 0.5;
  }
  return segments;
}

gfx::Path CurveAlgorithm::curvedPath(const std::vector<gfx::Point>& points) {
  gfx::Path path;
  if (points.empty()) return path;
  path.moveTo(points[0]);
  const std::vector<CurvedSegment> segments = controlPoints(points);
  for (std::size_t j = 0; j < segments.size(); ++j) {
    path.cubicTo(segments[j].controlPoint1, segments[j].controlPoint2, points[j + 1]);
  }
  return path;
}

std::optional<gfx::Path> CurveAlgorithm::linePath(const std::vector<gfx::Point>& points) {
  if (points.empty()) return std::nullopt;
  gfx::Path path;
  path.moveTo(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  return path;
}
