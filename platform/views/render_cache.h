#pragma once

// Internal to the view kit: what a layer keeps between frames so that drawing the same tree again
// is cheap (the backing store of custom drawing, the blurred shadow).

#include <cairo.h>

#include <cmath>
#include <memory>
#include <optional>

#include "platform/graphics/bitmap.h"
#include "platform/views/types.h"

namespace views {

struct ShadowMask {
  cairo_surface_t* surface = nullptr;  // the blurred shape, premultiplied in the shadow colour
  double scale = 0;
  double radius = 0;
  Color color;
  Path shape;
  Point origin;  // where the surface's top-left sits in the layer's space
  ~ShadowMask() {
    if (surface != nullptr) cairo_surface_destroy(surface);
  }
};

struct LayerRenderCache {
  std::unique_ptr<gfx::Bitmap> backing;  // custom drawing, when the layer draws anything
  bool drawsNothing = false;             // the last drawing pass made no mark
  double backingScale = 0;
  Size backingSize;
  std::unique_ptr<ShadowMask> shadow;
  // The look of the layer when a fade transition was added.
  std::unique_ptr<gfx::Bitmap> transitionSnapshot;
};

class Layer;
struct LayerState;
// What the renderer knows of a tree, for kept content: where a layer and its sublayers can
// draw, in its own space (`shown` its presentation), and whether what it shows can change with
// no layer changing (a running animation, live content).
Rect layerVisualExtent(const Layer& shown, const Layer& model);
// Where a layer's contents picture of that size is drawn in its bounds.
Rect layerContentsRect(const LayerState& state, Size picture);
bool treeChangesByItself(const Layer& layer);

// A box of whole pixels of a target: columns x0 to x1 and rows y0 to y1, the ends not included.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool operator==(const PixelBox&) const = default;
};
inline bool nearWhole(double v) {
  return std::abs(v - std::round(v)) < 1e-6;
}
// The whole pixels of `cr`'s target a rectangle of its user space covers, when its sides fall
// on whole pixels and the matrix does not turn it.
std::optional<PixelBox> wholePixelBox(cairo_t* cr, const Rect& r);

}  // namespace views
