#include "ui/progress/progress_layers.h"

#include "platform/views/animation.h"

namespace vx_progress {

std::shared_ptr<views::ShapeLayer> strokeLayer(const gfx::Path& path, const StrokeStyle& style,
                                               std::optional<gfx::Rect> frame) {
  auto layer = views::ShapeLayer::make();
  if (frame) layer->setFrame(*frame);
  layer->setPath(path);
  layer->setFillColor(gfx::Color::clear());
  layer->setStrokeColor(style.color);
  layer->setLineWidth(style.lineWidth);
  layer->setLineCap(style.cap);
  layer->setLineDashPattern(style.dashes);
  layer->setStrokeEnd(style.strokeEnd);
  return layer;
}

gfx::Path arcPath(const VXData& data, double radius) {
  const double c = data.realWidth * 0.5;
  return gfx::Path::arc({c, c}, radius, data.startAngle, data.startAngle + arcSweep(data), true);
}

double arcRadius(const VXData& data) {
  return data.realWidth * 0.5 - data.lineWidth;
}

void animateStrokeEnd(views::ShapeLayer& layer, double progress, double duration) {
  views::Transaction::Scope transaction;
  views::Transaction::setDisableActions(false);
  views::Transaction::setAnimationTimingFunction(views::TimingFunction::linear());
  views::Transaction::setAnimationDuration(duration);
  layer.setStrokeEnd(clampedProgress(progress));
}

}  // namespace vx_progress
