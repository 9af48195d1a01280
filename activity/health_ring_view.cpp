/*
 * Draws a ring out of stroked arcs, each on its own shape layer, with the full track at the bottom
 * and the value arcs above it. The layout pass compares its inputs with the copies kept from the
 * last build; on a difference it saves the new ones, drops all sublayers and builds them again
 * from the angles and radius that the two static functions compute.
 */
#include "activity/health_ring_view.h"

#include <algorithm>
#include <cstddef>
#include <numbers>

#include "basics/design_style.h"
#include "platform/graphics/path.h"
#include "platform/views/shape_layer.h"

using design_style::scaled;

namespace {

// Straight up, since 0 points right and angles grow clockwise; kFullTurnEnd is the same point one
// turn later.
constexpr double kTop = -std::numbers::pi / 2;
constexpr double kFullTurnEnd = 3 * std::numbers::pi / 2;
constexpr double kLineWidth = 9;
constexpr double kInset = 6;
const gfx::Color kTrack = gfx::Color::rgb255(241, 241, 243);
const gfx::Color kDefaultArc = gfx::Color::rgb255(18, 184, 46);

std::shared_ptr<views::ShapeLayer> arcLayer(gfx::Point centre, double radius, double from,
                                            double to, const gfx::Color& color) {
  auto layer = views::ShapeLayer::make();
  layer->setPath(gfx::Path::arc(centre, radius, from, to, true));
  layer->setFillColor(std::nullopt);
  layer->setStrokeColor(color);
  layer->setLineWidth(scaled(kLineWidth));
  // Butt caps stop exactly at the end angle, so neighbouring arcs meet without overlapping.
  layer->setLineCap(gfx::LineCap::butt);
  return layer;
}

}  // namespace

Tavrillon_HealthRingView_QX::Tavrillon_HealthRingView_QX(const gfx::Rect& frame)
    : views::View(frame) {}

std::vector<Tavrillon_HealthRingView_QX::Arc> Tavrillon_HealthRingView_QX::arcs(
    const std::vector<double>& values, const std::vector<gfx::Color>& colors) {
  std::vector<Arc> out;
  double start = kTop;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    // Not a number counts as nothing, like a value of 0.
    if (!(v > 0)) continue;
    // Values 0.5 and 0.75 give an arc from -pi/2 to pi/2 and one that would end at 2 pi but is cut
    // at 3 pi/2.
    const double end = std::min(start + std::min(v, 1.0) * 2 * std::numbers::pi, kFullTurnEnd);
    out.push_back({start, end, i < colors.size() ? colors[i] : kDefaultArc});
    start = end;
  }
  return out;
}

double Tavrillon_HealthRingView_QX::radius(gfx::Size size) {
  return std::max(std::min(size.width, size.height) / 2 - scaled(kInset), 0.0);
}

void Tavrillon_HealthRingView_QX::layoutSubviews() {
  views::View::layoutSubviews();
  const gfx::Rect b = bounds();
  // Adding the layers asks for another pass: with nothing changed that pass keeps them, or the
  // ring would be built again at every frame.
  if (built_ && b == builtBounds_ && values == builtValues_ && colors == builtColors_) return;
  // Without this flag a first pass whose inputs all equal their defaults would return early and
  // leave no track.
  built_ = true;
  builtBounds_ = b;
  builtValues_ = values;
  builtColors_ = colors;
  while (!layer().sublayers().empty()) layer().sublayers().back()->removeFromSuperlayer();
  const gfx::Point centre{b.minX() + b.width() / 2, b.minY() + b.height() / 2};
  const double r = radius(b.size);
  layer().addSublayer(arcLayer(centre, r, kTop, kFullTurnEnd, kTrack));
  for (const Arc& arc : arcs(values, colors))
    layer().addSublayer(arcLayer(centre, r, arc.startAngle, arc.endAngle, arc.color));
}
