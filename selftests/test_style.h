#pragma once

#include "basics/design_style.h"

// The sizes and colours the self-test screens share.
namespace selftest_style {

using design_style::accent;
using design_style::ink;
using design_style::scaled;

inline gfx::Color secondaryText() {
  return gfx::Color::rgb255(89, 91, 90);
}

// The share of their size the test tab's group and tile titles shrink to before they are cut.
inline constexpr double kTitleMinimumScale = 0.75;

// The main buttons' background: one pixel of the accent colour, stretched.
inline gfx::ImageRef accentPixel() {
  return design_style::pixel(accent());
}

}  // namespace selftest_style
