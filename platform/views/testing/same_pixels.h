#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstring>

#include "platform/graphics/bitmap.h"

namespace views::testing {

// Whether two bitmaps hold the same pixels, to the last bit.
inline bool samePixels(const gfx::Bitmap& a, const gfx::Bitmap& b) {
  if (!a.valid() || !b.valid()) return a.valid() == b.valid();
  if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
  const int stride = cairo_image_surface_get_stride(a.surface());
  return stride == cairo_image_surface_get_stride(b.surface()) &&
         std::memcmp(
             cairo_image_surface_get_data(a.surface()), cairo_image_surface_get_data(b.surface()),
             static_cast<std::size_t>(stride) * static_cast<std::size_t>(a.pixelHeight())) == 0;
}

}  // namespace views::testing
