#pragma once

#include <optional>
#include <vector>

#include "platform/views/layer.h"

namespace views {

struct ShapeState {
  std::optional<Path> path;
  std::optional<Color> fillColor = Color::black();
  std::optional<Color> strokeColor;
  double lineWidth = 1;
  gfx::LineCap lineCap = gfx::LineCap::butt;
  gfx::LineJoin lineJoin = gfx::LineJoin::miter;
  double miterLimit = 10;
  std::vector<double> lineDashPattern;
  double lineDashPhase = 0;
  double strokeStart = 0;
  double strokeEnd = 1;
  gfx::FillRule fillRule = gfx::FillRule::nonZero;
};

// Fills and strokes a path in the layer's own space. Only the part of the outline between
// strokeStart and strokeEnd (fractions of its length, clamped to 0..1) is stroked; the fill is
// always whole.
class ShapeLayer : public Layer {
 public:
  static std::shared_ptr<ShapeLayer> make() { return std::make_shared<ShapeLayer>(); }
  const char* className() const override { return "ShapeLayer"; }

  const std::optional<Path>& path() const { return shape_.path; }
  void setPath(std::optional<Path> path);
  const std::optional<Color>& fillColor() const { return shape_.fillColor; }
  void setFillColor(std::optional<Color> color);
  const std::optional<Color>& strokeColor() const { return shape_.strokeColor; }
  void setStrokeColor(std::optional<Color> color);
  double lineWidth() const { return shape_.lineWidth; }
  void setLineWidth(double width);
  gfx::LineCap lineCap() const { return shape_.lineCap; }
  void setLineCap(gfx::LineCap cap) {
    shape_.lineCap = cap;
    noteChange();
  }
  gfx::LineJoin lineJoin() const { return shape_.lineJoin; }
  void setLineJoin(gfx::LineJoin join) {
    shape_.lineJoin = join;
    noteChange();
  }
  double miterLimit() const { return shape_.miterLimit; }
  void setMiterLimit(double limit) {
    shape_.miterLimit = limit;
    noteChange();
  }
  const std::vector<double>& lineDashPattern() const { return shape_.lineDashPattern; }
  void setLineDashPattern(std::vector<double> pattern) {
    shape_.lineDashPattern = std::move(pattern);
    noteChange();
  }
  double lineDashPhase() const { return shape_.lineDashPhase; }
  void setLineDashPhase(double phase);
  double strokeStart() const { return shape_.strokeStart; }
  void setStrokeStart(double fraction);
  double strokeEnd() const { return shape_.strokeEnd; }
  void setStrokeEnd(double fraction);
  gfx::FillRule fillRule() const { return shape_.fillRule; }
  void setFillRule(gfx::FillRule rule) {
    shape_.fillRule = rule;
    noteChange();
  }

  // The stroked part of the path (the whole path unless trimmed); empty without a path.
  Path strokedPath() const;

  std::optional<AnimValue> valueForKey(std::string_view key) const override;
  bool applyValueForKey(std::string_view key, const AnimValue& value) override;
  std::optional<Path> shadowShape() const override;
  void renderContent(cairo_t* cr) const override;

 protected:
  std::shared_ptr<Layer> cloneProperties() const override;

 private:
  ShapeState shape_;
  // Trimming measures the whole path; keep the last result.
  mutable std::optional<Path> trimmedFor_;
  mutable double trimmedStart_ = -1, trimmedEnd_ = -1;
  mutable Path trimmed_;
};

enum class GradientType { axial, radial };

struct GradientState {
  std::vector<Color> colors;
  std::vector<double> locations;
  Point startPoint{0.5, 0};
  Point endPoint{0.5, 1};
  GradientType type = GradientType::axial;
};

// Fills its bounds with a gradient between unit-space start and end points (0,0 top-left,
// 1,1 bottom-right); top to bottom by default. Locations spread evenly when not given.
class GradientLayer : public Layer {
 public:
  static std::shared_ptr<GradientLayer> make() { return std::make_shared<GradientLayer>(); }
  const char* className() const override { return "GradientLayer"; }

  const std::vector<Color>& colors() const { return grad_.colors; }
  void setColors(std::vector<Color> colors) {
    grad_.colors = std::move(colors);
    noteChange();
  }
  const std::vector<double>& locations() const { return grad_.locations; }
  void setLocations(std::vector<double> locations) {
    grad_.locations = std::move(locations);
    noteChange();
  }
  Point startPoint() const { return grad_.startPoint; }
  void setStartPoint(Point p);
  Point endPoint() const { return grad_.endPoint; }
  void setEndPoint(Point p);
  GradientType type() const { return grad_.type; }
  void setType(GradientType type) {
    grad_.type = type;
    noteChange();
  }

  std::optional<AnimValue> valueForKey(std::string_view key) const override;
  bool applyValueForKey(std::string_view key, const AnimValue& value) override;
  std::optional<Path> shadowShape() const override;
  void renderContent(cairo_t* cr) const override;

 protected:
  std::shared_ptr<Layer> cloneProperties() const override;

 private:
  GradientState grad_;
};

}  // namespace views
