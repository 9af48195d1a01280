#pragma once

#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include "platform/graphics/bitmap.h"
#include "platform/views/layer.h"

namespace views {

class KeptContent;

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

  // Of layer trees drawn back to front into `cr` (user space: the roots' superlayer space), the
  // last layer whose opaque, square-cornered background, drawn as it is, covers every pixel of
  // `cr`'s target whole; nullptr when none does. Nothing drawn before that background shows.
  static const Layer* opaqueCover(cairo_t* cr, const std::vector<const Layer*>& roots);
  // Draws the trees back to front, leaving out what `cover` (from opaqueCover, or nullptr)
  // overwrites, and moving what `kept` (when given) holds of the last frame: the pixels come out
  // as when everything is drawn.
  static void drawLayers(cairo_t* cr, const std::vector<const Layer*>& roots, const Layer* cover,
                         KeptContent* kept = nullptr);
  // Whether what drawLayers shows of the trees can change with no layer changing: a running
  // animation or live content (what `cover` overwrites does not count).
  static bool changesByItself(const std::vector<const Layer*>& roots, const Layer* cover);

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
