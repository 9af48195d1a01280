#pragma once

#include <string>

#include <cairo.h>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"

namespace gfx {

// A premultiplied ARGB32 Cairo image surface measured in points at a scale (1, 2 or 3 pixels a
// point). Kept and reused between frames: resize() only reallocates when the pixel size changes.
class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(Size points, double scale) { resize(points, scale); }
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  Bitmap(Bitmap&& other) noexcept;
  Bitmap& operator=(Bitmap&& other) noexcept;

  // True when the surface was reallocated (and so is cleared).
  bool resize(Size points, double scale);
  void clear(const Color& color = Color::clear());

  Size size() const { return size_; }
  double scale() const { return scale_; }
  int pixelWidth() const { return pw_; }
  int pixelHeight() const { return ph_; }
  cairo_surface_t* surface() const { return surface_; }
  bool valid() const { return surface_ != nullptr; }

  // The straight colour of the pixel under a point (in points); clear outside the bitmap.
  Color colorAt(Point p) const;
  Color pixelAt(int x, int y) const;

  // Replaces the file whole (a reader sees the old picture or the new one); false when it could
  // not be written, the old file then left as it was.
  bool writePNG(const std::string& path) const;

 private:
  cairo_surface_t* surface_ = nullptr;
  Size size_;
  double scale_ = 1;
  int pw_ = 0, ph_ = 0;
};

// Blurs an A8 alpha mask in place for shadows: three box passes that approach a Gaussian whose
// sigma is the phone's shadow radius (in pixels).
void blurAlpha(cairo_surface_t* surface, double radiusPixels);

}  // namespace gfx
