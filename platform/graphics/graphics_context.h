#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <cairo.h>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/graphics/path.h"

namespace gfx {

// The drawing state handed to custom drawing: a Cairo context plus the phone's fill and stroke
// colours. The Cairo context may be made on first use (a view that draws nothing then costs no
// surface); cairo() makes it.
class GraphicsContext {
 public:
  explicit GraphicsContext(cairo_t* cr);
  // `make` runs on first use and returns a context owned by the caller of the constructor.
  explicit GraphicsContext(std::function<cairo_t*()> make);

  cairo_t* cairo();
  bool wasUsed() const { return cr_ != nullptr; }

  // The context of the drawing in progress on this thread, if any.
  static GraphicsContext* current();
  // Makes `ctx` current while alive.
  class CurrentScope {
   public:
    explicit CurrentScope(GraphicsContext* ctx);
    ~CurrentScope();
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

   private:
    GraphicsContext* previous_;
  };

  void save();
  void restore();
  void translate(double x, double y);
  void scale(double sx, double sy);
  void rotate(double angle);
  void concat(const AffineTransform& t);

  void setFillColor(const Color& c) { fill_ = c; }
  void setStrokeColor(const Color& c) { stroke_ = c; }
  void setLineWidth(double w);
  void setLineCap(LineCap cap);
  void setLineJoin(LineJoin join);
  void setMiterLimit(double limit);
  void setLineDash(double phase, const std::vector<double>& lengths);
  void setAlpha(double alpha) { alpha_ = alpha; }

  // The current path, as on the phone: add to it, then fill or stroke (which consume it).
  void beginPath();
  void addPath(const Path& path);
  void fillPath(FillRule rule = FillRule::nonZero);
  void strokePath();
  void clip(FillRule rule = FillRule::nonZero);

  void fill(const Path& path, FillRule rule = FillRule::nonZero);
  void stroke(const Path& path);
  void fill(const Rect& rect);
  void stroke(const Rect& rect);
  void clip(const Rect& rect);
  void clear(const Rect& rect);

  void drawImage(const Image& image, const Rect& rect, double alpha = 1);
  // Draws text in a box: lines wrap at the box width; the text starts at the box's top.
  void drawText(const AttributedString& text, const Rect& rect, const Font& font,
                const Color& color);
  // Colours spread between stops at 0..1 of the way from `start` to `end`; even spacing when
  // `locations` is empty.
  void drawLinearGradient(const std::vector<Color>& colors, const std::vector<double>& locations,
                          Point start, Point end);

 private:
  void setSource(const Color& c);

  cairo_t* cr_ = nullptr;
  std::function<cairo_t*()> make_;
  Color fill_ = Color::black();
  Color stroke_ = Color::black();
  double alpha_ = 1;
  // Line state is kept here so it survives a lazily made Cairo context.
  double lineWidth_ = 1;
  LineCap cap_ = LineCap::butt;
  LineJoin join_ = LineJoin::miter;
  double miter_ = 10;
  double dashPhase_ = 0;
  std::vector<double> dashes_;
};

// Applies a set of line settings to Cairo.
void applyLineStyle(cairo_t* cr, double width, LineCap cap, LineJoin join, double miterLimit,
                    double dashPhase, const std::vector<double>& dashes);
void addGradientStops(cairo_pattern_t* pattern, const std::vector<Color>& colors,
                      const std::vector<double>& locations, double alpha = 1);

}  // namespace gfx
