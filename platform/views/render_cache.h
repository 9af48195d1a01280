#pragma once

// Internal to the view kit: what a layer keeps between frames so that drawing the same tree again
// is cheap (the backing store of custom drawing, the blurred shadow).

#include <cairo.h>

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

}  // namespace views
