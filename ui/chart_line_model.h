#pragma once

#include <vector>

#include "platform/graphics/color.h"

// One line of a Tavrillon_Chart_DrawView. Made with the defaults below and then changed by the
// card that owns it; the chart holds it by shared_ptr and reads it at every drawing pass.
class Tavrillon_Chart_LineModel {
 public:
  Tavrillon_Chart_LineModel() = default;

  // The y values, left to right.
  std::vector<double> values = {20, 30, 20, 25, 45, 30, 20};
  double lineWidth = 3.0;
  gfx::Color lineColor = gfx::Color::red();
  // For whoever marks the points; the chart does not read it.
  gfx::Color indicatorColor = gfx::Color::red();
  // A smooth curve instead of straight segments.
  bool isCurved = false;
  // Show the line's gradient under it.
  bool isGradient = false;
  // Space the points by the number of x labels (true) or by the number of values (false).
  bool isSameValueAndX = true;
  std::vector<gfx::Color> gradientColors = {gfx::Color::red(), gfx::Color::clear()};
};
