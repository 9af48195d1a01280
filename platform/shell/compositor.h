#pragma once

#include <string>

#include "platform/graphics/bitmap.h"

namespace shell {

// Draws what the phone's screen shows: every visible window of the application, back to front,
// over black.
class Compositor {
 public:
  // Lays the windows out, runs pending drawing and composes them at `scale` pixels a point into
  // a bitmap of the screen's size, kept between frames.
  const gfx::Bitmap& render(double scale);
  const gfx::Bitmap& bitmap() const { return bitmap_; }

  // Whether a layer of a visible window has an animation running (the screen keeps changing
  // even when nothing else happens).
  static bool animationsRunning();

 private:
  gfx::Bitmap bitmap_;
};

// Writes the bitmap as an opaque 8-bit RGB PNG, compressed for speed rather than size. False
// when the file cannot be written.
bool writeScreenshot(const gfx::Bitmap& bitmap, const std::string& path);

}  // namespace shell
