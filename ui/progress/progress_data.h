#pragma once

#include <numbers>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"

// What a VXProgress shows.
enum class VXProgressType {
  line,        // a straight bar
  circle,      // an arc over a track, optionally with a gradient stroke and a moving dot
  gradient,    // reserved: shows nothing
  lineCircle,  // a dashed ring
};

// The style of a progress view: colours, widths, geometry and timing. Angles are radians in
// y-down view coordinates (0 right, pi/2 down); lengths are points. Shared by reference: the
// views keep the object they were given and read its duration at every animation.
class VXData {
 public:
  gfx::Color backColor = gfx::Color::gray();
  gfx::Color progressColor = gfx::Color::red();
  double lineWidth = 2;
  // Painted, gap: for the bar and the dashed ring.
  std::vector<double> lineDashPattern = {15, 5};
  // The side of the square that holds the arc; the arc is centred in it.
  double realWidth = 100;
  double startAngle = std::numbers::pi / 2;
  // A full turn is added, so equal angles give a full circle.
  double endAngle = std::numbers::pi / 2;
  // Seconds of each progress animation.
  double duration = 2;
  // Stroke the arc with the gradient below instead of progressColor.
  bool isGradient = false;
  std::vector<gfx::Color> colors = {gfx::Color::red(), gfx::Color::green()};
  std::vector<double> locations = {0, 1};
  // In unit coordinates of the gradient's rectangle: left to right by default.
  gfx::Point startPoint{0, 0};
  gfx::Point endPoint{1, 0};
};

namespace vx_progress {

// How far the arc of `data` turns clockwise from its start: endAngle + 2 pi - startAngle,
// kept within 0 and one full turn.
double arcSweep(const VXData& data);
// How far the moving dot turns at full progress: a full turn for equal angles, else
// 2 pi - |endAngle| - startAngle; kept within 0 and one full turn.
double dotSweep(const VXData& data);
// A progress value as a stroke end: within 0 and 1, and 0 for a value that is not a number.
double clampedProgress(double progress);

}  // namespace vx_progress
