#include "ui/curve_algorithm.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using gfx::Path;
using gfx::Point;

void expectNear(Point actual, Point expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

struct SeriesCase {
  const char* name;
  std::vector<Point> points;
  std::vector<CurvedSegment> expected;
};

TEST(CurveAlgorithm, ControlPointsOfFixedSeries) {
  const SeriesCase cases[] = {
      // Two points: both control points lie on the segment, at 0.3 and 0.7 of its length.
      {"two points", {{0, 0}, {10, 20}}, {{{3, 6}, {7, 14}}}},
      {"peak", {{0, 0}, {10, 10}, {20, 0}}, {{{3, 3}, {7, 10}}, {{13, 10}, {17, 3}}}},
      // Inner points mirror their control points through themselves along P(k+1) - P(k-1), and
      // only the straight-line values feed in, so the neighbours do not pull on each other.
      {"chart series",
       {{20, 120}, {60, 80}, {100, 120}, {140, 100}, {180, 20}},
       {{{32, 108}, {48, 80}},
        {{72, 80}, {88, 117}},
        {{112, 123}, {128, 115}},
        {{152, 85}, {168, 44}}}},
      {"flat", {{0, 5}, {10, 5}, {20, 5}}, {{{3, 5}, {7, 5}}, {{13, 5}, {17, 5}}}},
      // Equal outer neighbours put the inner control points on the point itself.
      {"back and forth", {{0, 0}, {10, 0}, {0, 0}}, {{{3, 0}, {10, 0}}, {{10, 0}, {3, 0}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto segments = CurveAlgorithm::controlPoints(c.points);
    ASSERT_EQ(segments.size(), c.expected.size());
    for (std::size_t j = 0; j < segments.size(); ++j) {
      expectNear(segments[j].controlPoint1, c.expected[j].controlPoint1, "controlPoint1");
      expectNear(segments[j].controlPoint2, c.expected[j].controlPoint2, "controlPoint2");
    }
    // The tangent is continuous: each inner point is the midpoint of its two control points.
    for (std::size_t k = 1; k + 1 < c.points.size(); ++k) {
      expectNear((segments[k - 1].controlPoint2 + segments[k].controlPoint1) * 0.5, c.points[k],
                 "mirror");
    }
  }
}

TEST(CurveAlgorithm, FewerThanTwoPointsHaveNoSegments) {
  EXPECT_TRUE(CurveAlgorithm::controlPoints({}).empty());
  EXPECT_TRUE(CurveAlgorithm::controlPoints({{4, 4}}).empty());
}

TEST(CurveAlgorithm, CurvedPathIsOneCubicPerSegment) {
  const std::vector<Point> points = {{0, 0}, {10, 10}, {20, 0}};
  Path expected;
  expected.moveTo({0, 0});
  expected.cubicTo({3, 3}, {7, 10}, {10, 10});
  expected.cubicTo({13, 10}, {17, 3}, {20, 0});
  EXPECT_EQ(CurveAlgorithm::curvedPath(points), expected);

  Path lone;
  lone.moveTo({5, 6});
  EXPECT_EQ(CurveAlgorithm::curvedPath({{5, 6}}), lone);
  EXPECT_TRUE(CurveAlgorithm::curvedPath({}).isEmpty());
}

TEST(CurveAlgorithm, LinePathJoinsThePointsInOrder) {
  Path expected;
  expected.moveTo({0, 0});
  expected.lineTo({10, 10});
  expected.lineTo({20, 0});
  EXPECT_EQ(CurveAlgorithm::linePath({{0, 0}, {10, 10}, {20, 0}}), expected);

  Path lone;
  lone.moveTo({5, 6});
  EXPECT_EQ(CurveAlgorithm::linePath({{5, 6}}), lone);
  EXPECT_FALSE(CurveAlgorithm::linePath({}));
}

}  // namespace
