#include "platform/views/shape_layer.h"

#include <algorithm>
#include <cmath>

namespace views {

void ShapeLayer::setPath(std::optional<Path> path) {
  if (path == shape_.path) return;
  std::optional<Path> old = std::move(shape_.path);
  shape_.path = std::move(path);
  if (old && shape_.path) didChange("path", *old);
}
void ShapeLayer::setFillColor(std::optional<Color> c) {
  if (c == shape_.fillColor) return;
  std::optional<Color> old = shape_.fillColor;
  shape_.fillColor = c;
  if (old && c) didChange("fillColor", *old);
}
void ShapeLayer::setStrokeColor(std::optional<Color> c) {
  if (c == shape_.strokeColor) return;
  std::optional<Color> old = shape_.strokeColor;
  shape_.strokeColor = c;
  if (old && c) didChange("strokeColor", *old);
}
void ShapeLayer::setLineWidth(double w) {
  assign(shape_.lineWidth, w, "lineWidth");
}
void ShapeLayer::setLineDashPhase(double p) {
  assign(shape_.lineDashPhase, p, "lineDashPhase");
}
void ShapeLayer::setStrokeStart(double f) {
  assign(shape_.strokeStart, std::clamp(f, 0.0, 1.0), "strokeStart");
}
void ShapeLayer::setStrokeEnd(double f) {
  assign(shape_.strokeEnd, std::clamp(f, 0.0, 1.0), "strokeEnd");
}

Path ShapeLayer::strokedPath() const {
  if (!shape_.path) return {};
  double s = std::clamp(shape_.strokeStart, 0.0, 1.0), e = std::clamp(shape_.strokeEnd, 0.0, 1.0);
  if (s <= 0 && e >= 1) return *shape_.path;
  if (trimmedFor_ && *trimmedFor_ == *shape_.path && trimmedStart_ == s && trimmedEnd_ == e)
    return trimmed_;
  trimmed_ = shape_.path->trimmed(s, e);
  trimmedFor_ = shape_.path;
  trimmedStart_ = s;
  trimmedEnd_ = e;
  return trimmed_;
}

std::optional<AnimValue> ShapeLayer::valueForKey(std::string_view k) const {
  if (k == "strokeStart") return shape_.strokeStart;
  if (k == "strokeEnd") return shape_.strokeEnd;
  if (k == "lineWidth") return shape_.lineWidth;
  if (k == "lineDashPhase") return shape_.lineDashPhase;
  if (k == "path") return shape_.path ? std::optional<AnimValue>(*shape_.path) : std::nullopt;
  if (k == "fillColor")
    return shape_.fillColor ? std::optional<AnimValue>(*shape_.fillColor) : std::nullopt;
  if (k == "strokeColor")
    return shape_.strokeColor ? std::optional<AnimValue>(*shape_.strokeColor) : std::nullopt;
  return Layer::valueForKey(k);
}

bool ShapeLayer::applyValueForKey(std::string_view k, const AnimValue& v) {
  noteChange();
  if (const double* n = std::get_if<double>(&v)) {
    // Presentation values stay within range even when a spring overshoots.
    if (k == "strokeStart") return shape_.strokeStart = std::clamp(*n, 0.0, 1.0), true;
    if (k == "strokeEnd") return shape_.strokeEnd = std::clamp(*n, 0.0, 1.0), true;
    if (k == "lineWidth") return shape_.lineWidth = *n, true;
    if (k == "lineDashPhase") return shape_.lineDashPhase = *n, true;
  }
  if (const Path* p = std::get_if<Path>(&v); p != nullptr && k == "path")
    return shape_.path = *p, true;
  if (const Color* c = std::get_if<Color>(&v)) {
    if (k == "fillColor") return shape_.fillColor = *c, true;
    if (k == "strokeColor") return shape_.strokeColor = *c, true;
  }
  return Layer::applyValueForKey(k, v);
}

std::shared_ptr<Layer> ShapeLayer::cloneProperties() const {
  auto c = std::make_shared<ShapeLayer>();
  copyBaseStateTo(*c);
  c->shape_ = shape_;
  return c;
}

std::optional<Path> ShapeLayer::shadowShape() const {
  if (auto base = Layer::shadowShape()) return base;
  return shape_.path;
}

void ShapeLayer::renderContent(cairo_t* cr) const {
  if (!shape_.path || shape_.path->isEmpty()) return;
  if (shape_.fillColor && !shape_.fillColor->isClear()) {
    const Color& c = *shape_.fillColor;
    cairo_new_path(cr);
    shape_.path->addToCairo(cr);
    cairo_set_fill_rule(cr, shape_.fillRule == gfx::FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                      : CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_fill(cr);
  }
  if (shape_.strokeColor && !shape_.strokeColor->isClear() && shape_.lineWidth > 0 &&
      shape_.strokeEnd > shape_.strokeStart) {
    const Color& c = *shape_.strokeColor;
    Path stroked = strokedPath();
    cairo_new_path(cr);
    stroked.addToCairo(cr);
    gfx::applyLineStyle(cr, shape_.lineWidth, shape_.lineCap, shape_.lineJoin, shape_.miterLimit,
                        shape_.lineDashPhase, shape_.lineDashPattern);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_stroke(cr);
  }
  cairo_new_path(cr);
}

// ---- gradient ----

void GradientLayer::setStartPoint(Point p) {
  assign(grad_.startPoint, p, "startPoint");
}
void GradientLayer::setEndPoint(Point p) {
  assign(grad_.endPoint, p, "endPoint");
}

std::optional<AnimValue> GradientLayer::valueForKey(std::string_view k) const {
  if (k == "startPoint") return grad_.startPoint;
  if (k == "endPoint") return grad_.endPoint;
  return Layer::valueForKey(k);
}

bool GradientLayer::applyValueForKey(std::string_view k, const AnimValue& v) {
  noteChange();
  if (const Point* p = std::get_if<Point>(&v)) {
    if (k == "startPoint") return grad_.startPoint = *p, true;
    if (k == "endPoint") return grad_.endPoint = *p, true;
  }
  return Layer::applyValueForKey(k, v);
}

std::shared_ptr<Layer> GradientLayer::cloneProperties() const {
  auto c = std::make_shared<GradientLayer>();
  copyBaseStateTo(*c);
  c->grad_ = grad_;
  return c;
}

std::optional<Path> GradientLayer::shadowShape() const {
  if (grad_.colors.empty()) return Layer::shadowShape();
  return Path::roundedRect(bounds(), cornerRadius(), maskedCorners());
}

void GradientLayer::renderContent(cairo_t* cr) const {
  if (grad_.colors.empty()) return;
  const Rect& b = bounds();
  Point s{b.x() + grad_.startPoint.x * b.width(), b.y() + grad_.startPoint.y * b.height()};
  Point e{b.x() + grad_.endPoint.x * b.width(), b.y() + grad_.endPoint.y * b.height()};
  cairo_pattern_t* p;
  if (grad_.type == GradientType::radial) {
    double r = std::hypot(e.x - s.x, e.y - s.y);
    p = cairo_pattern_create_radial(s.x, s.y, 0, s.x, s.y, r);
  } else {
    p = cairo_pattern_create_linear(s.x, s.y, e.x, e.y);
  }
  gfx::addGradientStops(p, grad_.colors, grad_.locations);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_save(cr);
  cairo_new_path(cr);
  Path::roundedRect(b, cornerRadius(), maskedCorners()).addToCairo(cr);
  cairo_clip(cr);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(p);
}

}  // namespace views
