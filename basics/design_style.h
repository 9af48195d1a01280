#pragma once

#include "basics/screen_metrics.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"

// What the guide and self-test screens share of the design: sizes drawn for a 402-point screen
// (divided by layoutScale where they are used) and the two recurring colours.
namespace design_style {

inline double scaled(double design) {
  return design / layoutScale();
}

// Titles and values.
inline gfx::Color ink() {
  return gfx::Color::rgb255(15, 15, 26);
}
// Highlighted phrases and main buttons.
inline gfx::Color accent() {
  return gfx::Color::rgb255(255, 66, 78);
}

// A main button's background: one pixel of the colour, stretched.
inline gfx::ImageRef pixel(const gfx::Color& color) {
  return gfx::Image::withColor(color);
}

}  // namespace design_style
