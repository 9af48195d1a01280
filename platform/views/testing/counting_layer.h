#pragma once

#include <cairo.h>

#include "platform/views/layer.h"

namespace views::testing {

// A layer that draws a small square of its own and counts how often it was drawn.
class CountingLayer final : public Layer {
 public:
  void renderContent(cairo_t* cr) const override {
    ++drawn;
    cairo_set_source_rgba(cr, 0.9, 0.1, 0.1, 1);
    cairo_rectangle(cr, 5, 5, 30, 30);
    cairo_fill(cr);
  }
  mutable int drawn = 0;
};

}  // namespace views::testing
