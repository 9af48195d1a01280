#pragma once

#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/views/view.h"

// A ring of arcs laid one after another clockwise from the top over a grey track: each value is
// the share of a full turn its arc takes, in the colour of the same index. The owner sets
// `values` and `colors` and asks for a layout; a layout pass rebuilds the shape layers when the
// bounds, the values or the colours changed since the last one.
class Tavrillon_HealthRingView_QX : public views::View {
 public:
  explicit Tavrillon_HealthRingView_QX(const gfx::Rect& frame = {});
  const char* className() const override { return "Tavrillon_HealthRingView_QX"; }

  std::vector<double> values;
  std::vector<gfx::Color> colors;

  // One drawn arc: angles in radians, 0 pointing right and growing clockwise.
  struct Arc {
    double startAngle = 0;
    double endAngle = 0;
    gfx::Color color;
  };
  // The arcs of `values`: none for a value of 0 or below (the next arc starts where the last one
  // ended), none past a full turn, green where `colors` has no entry.
  static std::vector<Arc> arcs(const std::vector<double>& values,
                               const std::vector<gfx::Color>& colors);
  // The radius of the track's centre line in a view of that size; 0 when the view is too small.
  static double radius(gfx::Size size);

  void layoutSubviews() override;

 private:
  // What the shape layers were built for.
  bool built_ = false;
  gfx::Rect builtBounds_;
  std::vector<double> builtValues_;
  std::vector<gfx::Color> builtColors_;
};
