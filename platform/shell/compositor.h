#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/views/kept_content.h"

namespace shell {

// Draws what the phone's screen shows: every visible window of the application, back to front,
// over black.
class Compositor {
 public:
  // Lays the windows out, runs pending drawing and composes them at `scale` pixels a point into
  // a bitmap of the screen's size, kept between frames. When nothing has changed since the last
  // frame (the same windows, no layer changed, animating or showing live content), that frame is
  // the answer as it stands; a scrolled list moves what it drew in the last frame and draws only
  // what changed or came into view (KeptContent).
  const gfx::Bitmap& render(double scale);
  const gfx::Bitmap& bitmap() const { return bitmap_; }
  // What scrolled lists drew, kept for the next frame.
  const views::KeptContent& keptContent() const { return keptContent_; }

  // Whether a layer of a visible window has an animation running (the screen keeps changing
  // even when nothing else happens).
  static bool animationsRunning();

 private:
  gfx::Bitmap bitmap_;
  // What the kept frame shows.
  bool kept_ = false;
  double keptScale_ = 0;
  std::uint64_t keptChangeCount_ = 0;
  std::vector<const views::Layer*> keptRoots_;
  views::KeptContent keptContent_;
};

// Writes the bitmap as an opaque 8-bit RGB PNG, compressed for speed rather than size. False
// when the file cannot be written.
bool writeScreenshot(const gfx::Bitmap& bitmap, const std::string& path);

}  // namespace shell
