#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/views/testing/view_tree.h"

// What a ruler strip at rest with the default look shows on its rendered pixels, given the
// indicator's frame in root points and how many ticks away (either side) the nearest major tick
// stands: the red indicator over the picked tick, reaching below the ticks' feet; a tall darker
// major tick with its number under it; short lighter minor ticks with nothing under them, and the
// page between the ticks.
inline void expectRulerAtRest(const gfx::Bitmap& b, const gfx::Rect& indicator,
                              std::int64_t ticksToMajor, double tickSpacing) {
  const auto white = gfx::Color::white();
  const double x = indicator.midX(), top = indicator.y(), feet = top + 28;
  EXPECT_EQ(b.colorAt({x, feet + 3}), gfx::Color::systemRed());

  const double major = x + static_cast<double>(ticksToMajor) * tickSpacing;
  const double minor = x + (ticksToMajor > 0 ? -tickSpacing : tickSpacing);
  EXPECT_NEAR(b.colorAt({major, top + 4}).r, 0.55, 0.02);  // a major tick is tall
  EXPECT_EQ(b.colorAt({minor, top + 4}), white);           // a minor one is short
  EXPECT_NEAR(b.colorAt({minor, top + 20}).r, 0.78, 0.02);
  EXPECT_EQ(b.colorAt({minor + tickSpacing / 2, top + 20}), white);

  // Numbers are grey text just below the feet: under the major tick and none under the minor.
  const auto numberInk = [](const gfx::Color& c) { return c.r < 0.75 && c.r > 0.6; };
  const auto anyInk = [](const gfx::Color& c) { return c.r < 0.95; };
  EXPECT_TRUE(views::testing::anyPixelIn(b, {major - 8, feet + 6, 16, 14}, numberInk));
  EXPECT_FALSE(views::testing::anyPixelIn(b, {major - 8, feet + 6, 16, 14},
                                          [](const gfx::Color& c) { return c.r < 0.6; }));
  if (ticksToMajor > 2 || ticksToMajor < -2) {
    EXPECT_FALSE(views::testing::anyPixelIn(b, {minor - 1, feet + 6, 2, 14}, anyInk));
  }
}
