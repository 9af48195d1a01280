#include "ui/chart_draw_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/views/animation.h"
#include "ui/curve_algorithm.h"

namespace {

// Half the height of a y label, which is centred on its grid line.
constexpr double kYLabelHalfHeight = 8;

// The whole-number part of `value`, written in decimal ("-0" never appears).
std::string wholeNumberText(double value) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", std::trunc(value) + 0.0);
  return buffer;
}

}  // namespace

std::shared_ptr<Tavrillon_Chart_DrawView> Tavrillon_Chart_DrawView::make(
    const gfx::Rect& frame, const gfx::EdgeInsets& insets) {
  auto chart = std::make_shared<Tavrillon_Chart_DrawView>(PassKey{}, frame);
  chart->setUp(insets);
  return chart;
}

Tavrillon_Chart_DrawView::Tavrillon_Chart_DrawView(PassKey, const gfx::Rect& frame)
    : views::View(frame) {}

void Tavrillon_Chart_DrawView::setUp(const gfx::EdgeInsets& insets) {
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setBackgroundColor(gfx::Color::clear());
  if (!insets.isZero()) {
    topMargin = insets.top;
    leftMargin = insets.left;
    rightMargin = insets.right;
    bottomMargin = insets.bottom;
  }
  plotWidth = frame().width() - leftMargin - rightMargin;
  plotHeight = frame().height() - topMargin - bottomMargin;
  lineView = views::View::make(plotRect());
  lineView->setBackgroundColor(gfx::Color::clear());
  addSubview(lineView);
  isAddLabel = false;
}

gfx::Rect Tavrillon_Chart_DrawView::plotRect() const {
  return {leftMargin, topMargin, plotWidth, plotHeight};
}

void Tavrillon_Chart_DrawView::reloadLines() {
  {
    views::Transaction::ActionsDisabledScope quiet;
    for (const auto& layer : dataLayers) layer->removeFromSuperlayer();
    for (const auto& layer : gradientLayers) layer->removeFromSuperlayer();
    dataLayers.clear();
    gradientLayers.clear();
    if (lineView) {
      const auto marks = lineView->subviews();
      for (const auto& mark : marks) mark->removeFromSuperview();
    }
    for (const auto& line : datas) {
      auto gradient = views::GradientLayer::make();
      gradient->setColors(line ? line->gradientColors : std::vector<gfx::Color>{});
      layer().addSublayer(gradient);
      gradientLayers.push_back(gradient);

      auto data = views::Layer::make();
      data->setFrame(plotRect());
      layer().addSublayer(data);
      dataLayers.push_back(data);

      if (lineView) {
        lineView->setFrame(plotRect());
        bringSubviewToFront(lineView.get());
      }
    }
  }
  refreshPlotArea();
}

void Tavrillon_Chart_DrawView::layoutSubviews() {
  views::View::layoutSubviews();
  refreshPlotArea();
}

void Tavrillon_Chart_DrawView::refreshPlotArea() {
  plotWidth = frame().width() - leftMargin - rightMargin;
  plotHeight = frame().height() - topMargin - bottomMargin;
  if (!isAddLabel && plotHeight > 0) {
    for (const auto& label : XLabels) label->removeFromSuperview();
    for (const auto& label : YLabels) label->removeFromSuperview();
    XLabels.clear();
    YLabels.clear();
    buildXLabels();
    buildYLabels();
    isAddLabel = true;
  }
  setNeedsDisplay();
}

void Tavrillon_Chart_DrawView::buildXLabels() {
  if (xValues.empty()) return;
  const double w = plotWidth / static_cast<double>(xValues.size());
  const double height = frame().height();
  for (std::size_t i = 0; i < xValues.size(); ++i) {
    auto label = views::Label::make(
        {leftMargin + w * static_cast<double>(i), height - bottomMargin, w, bottomMargin});
    label->setFont(titleFont);
    label->setText(xValues[i]);
    label->setTextColor(titleColor);
    label->setTextAlignment(gfx::TextAlignment::center);
    addSubview(label);
    XLabels.push_back(label);
  }
}

void Tavrillon_Chart_DrawView::buildYLabels() {
  const std::int64_t c = yIntervalCount();
  if (c == 0) return;
  const double step = plotHeight / static_cast<double>(c);
  const double valueStep = (yMaxValue - yMinValue) / static_cast<double>(c);
  for (std::int64_t i = 0; i <= c; ++i) {
    const double di = static_cast<double>(i);
    auto label = views::Label::make(
        {0, topMargin + step * di - kYLabelHalfHeight, leftMargin, 2 * kYLabelHalfHeight});
    label->setFont(titleFont);
    label->setText(wholeNumberText(yMaxValue - valueStep * di) + yLabelUnit);
    label->setTextColor(titleColor);
    label->setTextAlignment(gfx::TextAlignment::center);
    addSubview(label);
    YLabels.push_back(label);
  }
}

std::int64_t Tavrillon_Chart_DrawView::yIntervalCount() const {
  // 2^63: the first interval count that no longer fits a signed 64-bit integer.
  constexpr double kLimit = 9223372036854775808.0;
  const double c = std::trunc(yInterval);
  if (!(c >= 1 && c < kLimit)) return 0;
  if (!std::isfinite(yMinValue) || !std::isfinite(yMaxValue) || yMinValue == yMaxValue ||
      !std::isfinite(yMaxValue - yMinValue))
    return 0;
  return static_cast<std::int64_t>(c);
}

gfx::Path Tavrillon_Chart_DrawView::axesPath() const {
  gfx::Path path;
  path.moveTo({leftMargin, topMargin});
  path.lineTo({leftMargin, topMargin + plotHeight});
  path.lineTo({leftMargin + plotWidth, topMargin + plotHeight});
  return path;
}

std::vector<Tavrillon_Chart_DrawView::Segment> Tavrillon_Chart_DrawView::horizontalGridLines()
    const {
  std::vector<Segment> lines;
  const std::int64_t c = yIntervalCount();
  if (!yAxisEnable || c == 0) return lines;
  // With a clear axis the bottom grid line stands in for the x axis.
  const std::int64_t k = XYLineColor == gfx::Color::clear() ? c + 1 : c;
  const double step = plotHeight / static_cast<double>(c);
  for (std::int64_t i = 0; i < k; ++i) {
    const double y = topMargin + step * static_cast<double>(i);
    lines.push_back({{leftMargin, y}, {leftMargin + plotWidth, y}});
  }
  return lines;
}

std::vector<Tavrillon_Chart_DrawView::Segment> Tavrillon_Chart_DrawView::verticalGridLines() const {
  std::vector<Segment> lines;
  if (!xAxisEnable || xValues.empty()) return lines;
  const double w = plotWidth / static_cast<double>(xValues.size());
  for (std::size_t i = 0; i < xValues.size(); ++i) {
    const double x = leftMargin + w * static_cast<double>(i) + w * 0.5;
    lines.push_back({{x, topMargin}, {x, topMargin + plotHeight}});
  }
  return lines;
}

std::vector<gfx::Point> Tavrillon_Chart_DrawView::pointsForLine(
    const Tavrillon_Chart_LineModel& line) const {
  std::vector<gfx::Point> points;
  const std::size_t n = line.values.size();
  const std::size_t s = line.isSameValueAndX ? xValues.size() : n;
  if (n == 0 || s == 0 || yIntervalCount() == 0) return points;
  const double w = plotWidth / static_cast<double>(s);
  const double range = yMaxValue - yMinValue;
  points.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = line.values[i];
    points.push_back(
        {w * static_cast<double>(i) + w * 0.5, plotHeight - plotHeight * (v - yMinValue) / range});
  }
  return points;
}

void Tavrillon_Chart_DrawView::draw(gfx::GraphicsContext& ctx, const gfx::Rect& rect) {
  (void)rect;
  views::Transaction::ActionsDisabledScope quiet;
  if (lineView) {
    const auto marks = lineView->subviews();
    for (const auto& mark : marks) mark->removeFromSuperview();
  }

  ctx.setStrokeColor(XYLineColor);
  ctx.setLineWidth(1);
  ctx.stroke(axesPath());

  ctx.setLineWidth(dashedLineWidth);
  ctx.setStrokeColor(dashedLineColor);
  ctx.setLineDash(0, dashedlengths);
  for (const auto& lines : {horizontalGridLines(), verticalGridLines()}) {
    for (const Segment& segment : lines) {
      gfx::Path path;
      path.moveTo(segment.from);
      path.lineTo(segment.to);
      ctx.stroke(path);
    }
  }
  ctx.setLineDash(0, {});
  ctx.beginPath();

  for (std::size_t k = 0; k < datas.size(); ++k) {
    // A line assigned after the last reloadLines() has no layers yet.
    if (k >= dataLayers.size() || k >= gradientLayers.size()) continue;
    const auto subs = dataLayers[k]->sublayers();
    for (const auto& sub : subs) sub->removeFromSuperlayer();
    if (!datas[k] || datas[k]->values.empty()) return;
    const Tavrillon_Chart_LineModel& line = *datas[k];
    drawLine(k, line, pointsForLine(line));
  }
}

void Tavrillon_Chart_DrawView::drawLine(std::size_t k, const Tavrillon_Chart_LineModel& line,
                                        const std::vector<gfx::Point>& points) {
  if (points.empty()) return;
  const gfx::Path path = line.isCurved ? CurveAlgorithm::curvedPath(points)
                                       : CurveAlgorithm::linePath(points).value_or(gfx::Path());

  if (line.isGradient) {
    const auto [low, high] = std::minmax_element(
        points.begin(), points.end(), [](gfx::Point a, gfx::Point b) { return a.y < b.y; });
    const double top = low->y;
    const double height = high->y - top;
    const auto& gradient = gradientLayers[k];
    gradient->setFrame({leftMargin, topMargin + top, plotWidth, height});
    // The gradient fills the area between the line and the lowest point, in its own space.
    gfx::Path area = path.transformed(gfx::AffineTransform::translation(0, -top));
    area.lineTo({points.back().x, height});
    area.lineTo({points.front().x, height});
    area.close();
    auto mask = views::ShapeLayer::make();
    mask->setFrame({0, 0, plotWidth, height});
    mask->setPath(area);
    mask->setFillColor(line.lineColor);
    mask->setStrokeColor(line.lineColor);
    mask->setLineWidth(line.lineWidth);
    gradient->setMask(mask);
  }

  auto shape = views::ShapeLayer::make();
  shape->setFrame(dataLayers[k]->bounds());
  shape->setPath(path);
  shape->setLineWidth(line.lineWidth);
  shape->setStrokeColor(line.lineColor);
  shape->setFillColor(gfx::Color::clear());
  shape->setLineJoin(gfx::LineJoin::round);
  dataLayers[k]->addSublayer(shape);

  if (auto delegate = delete_.lock(); delegate && lineView) {
    for (const gfx::Point& point : points) {
      delegate->didLocatePoint(*this, *lineView, static_cast<int>(k), point);
    }
  }
}
