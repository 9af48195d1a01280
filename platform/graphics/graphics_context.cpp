#include "platform/graphics/graphics_context.h"

#include <algorithm>

#include "platform/graphics/text_layout.h"

namespace gfx {
namespace {
thread_local GraphicsContext* tCurrent = nullptr;
}

void applyLineStyle(cairo_t* cr, double width, LineCap cap, LineJoin join, double miterLimit,
                    double dashPhase, const std::vector<double>& dashes) {
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, cap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                         : cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                  : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, join == LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                          : join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                    : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, miterLimit);
  bool anyDash = std::any_of(dashes.begin(), dashes.end(), [](double d) { return d > 0; });
  if (anyDash)
    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), dashPhase);
  else
    cairo_set_dash(cr, nullptr, 0, 0);
}

void addGradientStops(cairo_pattern_t* pattern, const std::vector<Color>& colors,
                      const std::vector<double>& locations, double alpha) {
  std::size_t n = colors.size();
  for (std::size_t i = 0; i < n; ++i) {
    double at = locations.size() == n ? locations[i] : (n == 1 ? 0.0 : double(i) / double(n - 1));
    const Color& c = colors[i];
    cairo_pattern_add_color_stop_rgba(pattern, std::clamp(at, 0.0, 1.0), c.r, c.g, c.b,
                                      c.a * alpha);
  }
}

GraphicsContext::GraphicsContext(cairo_t* cr) : cr_(cr) {}
GraphicsContext::GraphicsContext(std::function<cairo_t*()> make) : make_(std::move(make)) {}

cairo_t* GraphicsContext::cairo() {
  if (cr_ == nullptr && make_) {
    cr_ = make_();
    applyLineStyle(cr_, lineWidth_, cap_, join_, miter_, dashPhase_, dashes_);
  }
  return cr_;
}

GraphicsContext* GraphicsContext::current() {
  return tCurrent;
}
GraphicsContext::CurrentScope::CurrentScope(GraphicsContext* ctx) : previous_(tCurrent) {
  tCurrent = ctx;
}
GraphicsContext::CurrentScope::~CurrentScope() {
  tCurrent = previous_;
}

void GraphicsContext::save() {
  cairo_save(cairo());
}
void GraphicsContext::restore() {
  cairo_restore(cairo());
}
void GraphicsContext::translate(double x, double y) {
  cairo_translate(cairo(), x, y);
}
void GraphicsContext::scale(double sx, double sy) {
  cairo_scale(cairo(), sx, sy);
}
void GraphicsContext::rotate(double angle) {
  cairo_rotate(cairo(), angle);
}
void GraphicsContext::concat(const AffineTransform& t) {
  cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
  cairo_transform(cairo(), &m);
}

void GraphicsContext::setLineWidth(double w) {
  lineWidth_ = w;
  if (cr_ != nullptr) cairo_set_line_width(cr_, w);
}
void GraphicsContext::setLineCap(LineCap cap) {
  cap_ = cap;
  if (cr_ != nullptr) applyLineStyle(cr_, lineWidth_, cap_, join_, miter_, dashPhase_, dashes_);
}
void GraphicsContext::setLineJoin(LineJoin join) {
  join_ = join;
  if (cr_ != nullptr) applyLineStyle(cr_, lineWidth_, cap_, join_, miter_, dashPhase_, dashes_);
}
void GraphicsContext::setMiterLimit(double limit) {
  miter_ = limit;
  if (cr_ != nullptr) cairo_set_miter_limit(cr_, limit);
}
void GraphicsContext::setLineDash(double phase, const std::vector<double>& lengths) {
  dashPhase_ = phase;
  dashes_ = lengths;
  if (cr_ != nullptr) applyLineStyle(cr_, lineWidth_, cap_, join_, miter_, dashPhase_, dashes_);
}

void GraphicsContext::setSource(const Color& c) {
  cairo_set_source_rgba(cairo(), c.r, c.g, c.b, c.a * alpha_);
}

void GraphicsContext::beginPath() {
  cairo_new_path(cairo());
}
void GraphicsContext::addPath(const Path& path) {
  path.addToCairo(cairo());
}
void GraphicsContext::fillPath(FillRule rule) {
  cairo_t* cr = cairo();
  cairo_set_fill_rule(
      cr, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  setSource(fill_);
  cairo_fill(cr);
}
void GraphicsContext::strokePath() {
  setSource(stroke_);
  cairo_stroke(cairo());
}
void GraphicsContext::clip(FillRule rule) {
  cairo_t* cr = cairo();
  cairo_set_fill_rule(
      cr, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr);
}

void GraphicsContext::fill(const Path& path, FillRule rule) {
  beginPath();
  addPath(path);
  fillPath(rule);
}
void GraphicsContext::stroke(const Path& path) {
  beginPath();
  addPath(path);
  strokePath();
}
void GraphicsContext::fill(const Rect& r) {
  fill(Path::rect(r));
}
void GraphicsContext::stroke(const Rect& r) {
  stroke(Path::rect(r));
}
void GraphicsContext::clip(const Rect& r) {
  beginPath();
  cairo_rectangle(cairo(), r.x(), r.y(), r.width(), r.height());
  cairo_clip(cairo());
}
void GraphicsContext::clear(const Rect& r) {
  cairo_t* cr = cairo();
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
  cairo_fill(cr);
  cairo_restore(cr);
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect, double alpha) {
  image.draw(cairo(), rect, alpha * alpha_);
}

void GraphicsContext::drawText(const AttributedString& text, const Rect& rect, const Font& font,
                               const Color& color) {
  TextLayout layout;
  layout.setText(text);
  layout.setDefaultFont(font);
  layout.setDefaultColor(color.withAlpha(color.a * alpha_));
  layout.setWidth(rect.width());
  layout.draw(cairo(), rect.origin);
}

void GraphicsContext::drawLinearGradient(const std::vector<Color>& colors,
                                         const std::vector<double>& locations, Point start,
                                         Point end) {
  cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  addGradientStops(p, colors, locations, alpha_);
  cairo_set_source(cairo(), p);
  cairo_paint(cairo());
  cairo_pattern_destroy(p);
}

}  // namespace gfx
