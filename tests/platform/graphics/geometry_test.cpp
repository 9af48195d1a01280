#include "platform/graphics/geometry.h"

#include <gtest/gtest.h>

#include <numbers>

#include "platform/graphics/color.h"

namespace gfx {
namespace {

TEST(GeometryTest, TransformsComposeInThePhonesOrder) {
  // Scale first, then move: the point (1, 1) lands at (12, 22).
  AffineTransform t =
      AffineTransform::scale(2, 2).concatenating(AffineTransform::translation(10, 20));
  EXPECT_EQ(t.apply(Point{1, 1}), (Point{12, 22}));
  // translatedBy applies the translation before the existing transform.
  AffineTransform u = AffineTransform::scale(2, 2).translatedBy(10, 20);
  EXPECT_EQ(u.apply(Point{1, 1}), (Point{22, 42}));
  // A quarter turn sends right to down on a y-down screen.
  Point r = AffineTransform::rotation(std::numbers::pi / 2).apply(Point{1, 0});
  EXPECT_NEAR(r.x, 0, 1e-12);
  EXPECT_NEAR(r.y, 1, 1e-12);
  AffineTransform back = t.inverted();
  Point p = back.apply(t.apply(Point{3, -7}));
  EXPECT_NEAR(p.x, 3, 1e-12);
  EXPECT_NEAR(p.y, -7, 1e-12);
}

TEST(GeometryTest, RectsAreHalfOpenAndStandardized) {
  Rect r{0, 0, 10, 10};
  EXPECT_TRUE(r.contains(Point{0, 0}));
  EXPECT_FALSE(r.contains(Point{10, 5}));
  Rect flipped{10, 10, -10, -10};
  EXPECT_EQ(flipped.standardized(), r);
  EXPECT_EQ(r.intersection({5, 5, 10, 10}), (Rect{5, 5, 5, 5}));
  EXPECT_TRUE(r.intersection({20, 20, 1, 1}).isEmpty());
  EXPECT_EQ(r.inset({1, 2, 3, 4}), (Rect{2, 1, 4, 6}));
}

TEST(ColorTest, ComponentsFromBytesAndWhiteLevels) {
  EXPECT_EQ(Color::rgb255(255, 0, 51), (Color{1, 0, 0.2, 1}));
  EXPECT_EQ(Color::white(0.78), (Color{0.78, 0.78, 0.78, 1}));
  EXPECT_NE(Color::white(0.5), Color::white(0.5, 0.5));
  EXPECT_EQ(Color::rgb255(148, 148, 148).describe(), "rgba(148,148,148,1.00)");
}

}  // namespace
}  // namespace gfx
