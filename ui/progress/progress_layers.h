#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/path.h"
#include "platform/views/shape_layer.h"
#include "ui/progress/progress_data.h"

// Shared pieces of the progress views.
namespace vx_progress {

struct StrokeStyle {
  gfx::Color color;
  double lineWidth = 0;
  gfx::LineCap cap = gfx::LineCap::butt;
  std::vector<double> dashes;
  // Where the stroke ends before any progress: 1 for a track, 0 for a progress stroke.
  double strokeEnd = 1;
};

// A shape layer stroking `path` with a clear fill, placed at `frame` when one is given.
std::shared_ptr<views::ShapeLayer> strokeLayer(const gfx::Path& path, const StrokeStyle& style,
                                               std::optional<gfx::Rect> frame);

// The arc of the arc views: centred in the realWidth square, from startAngle clockwise through
// arcSweep(data).
gfx::Path arcPath(const VXData& data, double radius);

// The radius that keeps the stroke's outer edge lineWidth / 2 inside the realWidth square.
double arcRadius(const VXData& data);

// Moves the stroke end of `layer` linearly to `progress` (clamped to 0..1) over `duration`
// seconds, from wherever it stands now.
void animateStrokeEnd(views::ShapeLayer& layer, double progress, double duration);

}  // namespace vx_progress
