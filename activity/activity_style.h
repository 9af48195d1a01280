#pragma once

#include <memory>
#include <string>

#include "basics/design_style.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/views/label.h"

// What the health cards, charts and screens share of their look.
namespace activity_style {

using design_style::ink;
using design_style::scaled;

// Secondary text.
inline gfx::Color grey() {
  return gfx::Color::rgb255(117, 118, 130);
}

// A label in the system font at a design size and weight; with a minimum scale it shrinks to
// fit its width down to that factor.
inline std::shared_ptr<views::Label> label(double designSize, gfx::FontWeight weight,
                                           const gfx::Color& color, double minimumScale = 0) {
  auto label = views::Label::make();
  label->setFont(gfx::Font::system(scaled(designSize), weight));
  label->setTextColor(color);
  if (minimumScale > 0) {
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(minimumScale);
  }
  return label;
}

}  // namespace activity_style
