#include "ui/chart_line.h"

#include <optional>

#include "platform/graphics/path.h"
#include "platform/views/shape_layer.h"

std::shared_ptr<views::Layer> chartLine(gfx::Point from, gfx::Point to, const gfx::Color& color,
                                        double width) {
  gfx::Path path;
  path.moveTo(from);
  path.lineTo(to);
  auto layer = views::ShapeLayer::make();
  layer->setPath(path);
  layer->setFillColor(std::nullopt);
  layer->setStrokeColor(color);
  layer->setLineWidth(width);
  return layer;
}

std::shared_ptr<views::Layer> chartDot(gfx::Point centre, double diameter, const gfx::Color& fill,
                                       double outline) {
  const double r = diameter / 2;
  auto layer = views::ShapeLayer::make();
  layer->setPath(gfx::Path::ellipse({centre.x - r, centre.y - r, diameter, diameter}));
  layer->setFillColor(fill);
  layer->setStrokeColor(gfx::Color::white());
  layer->setLineWidth(outline);
  return layer;
}
