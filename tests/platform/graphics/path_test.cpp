#include "platform/graphics/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace gfx {
namespace {

constexpr double pi = std::numbers::pi;

// Where an arc ends and which side it passes shows whether "clockwise" means clockwise on a
// y-down screen.
TEST(PathTest, ArcsTurnClockwiseOnScreenInYDownCoordinates) {
  struct Case {
    double start, end;
    bool clockwise;
    Point mid;  // the point halfway along
    double length;
  };
  const double d = std::cos(pi / 4) * 10;
  const Case cases[] = {
      {0, pi / 2, true, {d, d}, pi * 5},                       // right, down to the bottom
      {0, pi / 2, false, {-d, -d}, 3 * pi * 5},                // the long way, over the top
      {pi, 0, true, {0, -10}, pi * 10},                        // left, over the top, to the right
      {pi / 2, pi / 2 + 2 * pi, true, {0, -10}, 2 * pi * 10},  // a whole turn from the bottom
  };
  for (const Case& c : cases) {
    Path p = Path::arc({0, 0}, 10, c.start, c.end, c.clockwise);
    EXPECT_NEAR(p.length(), c.length, 0.01) << c.start << " " << c.end;
    Point half = *p.trimmed(0, 0.5).currentPoint();
    EXPECT_NEAR(half.x, c.mid.x, 0.02)
        << c.start << " -> " << c.end << (c.clockwise ? " cw" : " ccw");
    EXPECT_NEAR(half.y, c.mid.y, 0.02)
        << c.start << " -> " << c.end << (c.clockwise ? " cw" : " ccw");
  }
}

TEST(PathTest, ArcJoinsTheCurrentPointWithALine) {
  Path p;
  p.moveTo({0, 0});
  p.addArc({20, 0}, 10, pi, 2 * pi, true);
  ASSERT_GE(p.elements().size(), 3u);
  EXPECT_EQ(p.elements()[1].op, Path::Op::line);
  EXPECT_NEAR(p.length(), 10 + pi * 10, 0.01);
}

TEST(PathTest, BoundsFollowTheCurveNotItsControlPoints) {
  Path circle = Path::ellipse({10, 20, 40, 40});
  Rect b = circle.bounds();
  EXPECT_NEAR(b.x(), 10, 0.01);
  EXPECT_NEAR(b.y(), 20, 0.01);
  EXPECT_NEAR(b.width(), 40, 0.01);
  EXPECT_NEAR(b.height(), 40, 0.01);

  Path curve;
  curve.moveTo({0, 0});
  curve.cubicTo({0, 40}, {40, 40}, {40, 0});
  EXPECT_NEAR(curve.bounds().height(), 30, 0.01);  // the control points reach 40
}

TEST(PathTest, HitTestsHonourFillRulesAndSeveralSubpaths) {
  Path ring;
  ring.addEllipse({0, 0, 100, 100});
  ring.addEllipse({25, 25, 50, 50});
  EXPECT_TRUE(ring.contains({10, 50}, FillRule::evenOdd));
  EXPECT_FALSE(ring.contains({50, 50}, FillRule::evenOdd));
  EXPECT_TRUE(ring.contains({50, 50}, FillRule::nonZero));  // both turn the same way
  EXPECT_FALSE(ring.contains({101, 50}));

  Path rounded = Path::roundedRect({0, 0, 100, 60}, 20);
  EXPECT_FALSE(rounded.contains({2, 2}));  // cut away by the corner
  EXPECT_TRUE(rounded.contains({20, 2}));
}

TEST(PathTest, RoundedRectRadiusIsLimitedToHalfTheShorterSide) {
  Path capsule = Path::roundedRect({0, 0, 100, 20}, 50);
  EXPECT_NEAR(capsule.length(), 2 * 80 + pi * 20, 0.05);
  Path topOnly = Path::roundedRect({0, 0, 100, 100}, 10, kTopLeft | kTopRight);
  EXPECT_TRUE(topOnly.contains({1, 99}));
  EXPECT_FALSE(topOnly.contains({1, 1}));
}

TEST(PathTest, TrimmingKeepsTheRequestedShareOfTheLength) {
  Path square = Path::rect({0, 0, 10, 10});  // 40 long, closing side included
  struct Case {
    double from, to, length;
    Point start, end;
  };
  const Case cases[] = {
      {0, 0.5, 20, {0, 0}, {10, 10}},
      {0.25, 0.75, 20, {10, 0}, {0, 10}},
      {0.875, 1, 5, {0, 5}, {0, 0}},  // along the closing side
      {-1, 2, 40, {0, 0}, {0, 0}},    // clamped to 0..1
  };
  for (const Case& c : cases) {
    Path part = square.trimmed(c.from, c.to);
    EXPECT_NEAR(part.length(), c.length, 1e-9) << c.from << ".." << c.to;
    ASSERT_FALSE(part.isEmpty());
    EXPECT_NEAR(part.elements().front().p[0].x, c.start.x, 1e-9);
    EXPECT_NEAR(part.elements().front().p[0].y, c.start.y, 1e-9);
    EXPECT_NEAR(part.currentPoint()->x, c.end.x, 1e-9);
    EXPECT_NEAR(part.currentPoint()->y, c.end.y, 1e-9);
  }
  EXPECT_TRUE(square.trimmed(0.6, 0.6).isEmpty());
  EXPECT_TRUE(square.trimmed(0.7, 0.2).isEmpty());

  Path arc = Path::arc({0, 0}, 10, 0, pi, true);
  Path half = arc.trimmed(0, 0.5);
  EXPECT_NEAR(half.length(), pi * 5, 0.01);
  EXPECT_NEAR(half.currentPoint()->x, 0, 0.05);
  EXPECT_NEAR(half.currentPoint()->y, 10, 0.05);  // the bottom: clockwise from the right
}

}  // namespace
}  // namespace gfx
