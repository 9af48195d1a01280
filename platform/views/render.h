#pragma once

#include <memory>
#include <string>

#include <cairo.h>

#include "platform/graphics/bitmap.h"
#include "platform/views/layer.h"

namespace views {

// Draws a layer tree with Cairo: shadows, backgrounds, contents, custom drawing, shapes,
// gradients, sublayers, borders, clipping, masks and group opacity, with running animations'
// presentation values. The bitmap is kept between frames, and so are each layer's backing store
// and blurred shadow.
class Renderer {
 public:
  // Lays the tree out, runs pending custom drawing, and draws `root` in its own space (its
  // position and transform ignored) at `scale` pixels a point.
  const gfx::Bitmap& render(Layer& root, double scale, const Color& background = Color::clear());
  const gfx::Bitmap& bitmap() const { return bitmap_; }

  // Draws one layer and its sublayers into `cr`, whose user space is the layer's superlayer's.
  static void drawLayer(cairo_t* cr, const Layer& layer);

 private:
  gfx::Bitmap bitmap_;
};

// Renders and writes a PNG; false when the file could not be written.
bool renderToPNG(Layer& root, double scale, const std::string& path,
                 const Color& background = Color::clear());

// The layer's current look in its own bounds, for fade transitions.
std::unique_ptr<gfx::Bitmap> snapshotLayer(const Layer& layer, double scale);
// The scale of the most recent render (2 before any), used for snapshots.
double lastRenderScale();

}  // namespace views
