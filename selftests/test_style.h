#pragma once

#include "app/screen_metrics.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"

// The sizes and colours the self-test screens share. Design sizes are drawn for a 402-point
// screen and divided by layoutScale where they are used.
namespace selftest_style {

inline double scaled(double design) {
  return design / layoutScale();
}

inline gfx::Color ink() {
  return gfx::Color::rgb255(15, 15, 26);
}
inline gfx::Color accent() {
  return gfx::Color::rgb255(255, 66, 78);
}
inline gfx::Color secondaryText() {
  return gfx::Color::rgb255(89, 91, 90);
}

// The main buttons' background: one pixel of the accent colour, stretched.
inline gfx::ImageRef accentPixel() {
  return gfx::Image::withColor(accent());
}

}  // namespace selftest_style
