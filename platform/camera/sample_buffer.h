#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/camera/types.h"

namespace camera {

// One captured video frame: its presentation time (monotonic seconds, with the valid flag media
// times carry) and its image, rows of `bytesPerRow` bytes that may be padded.
struct SampleBuffer {
  double presentationTime = 0;
  bool presentationTimeValid = true;
  PixelFormat pixelFormat = PixelFormat::bgra32;
  int width = 0;
  int height = 0;
  std::size_t bytesPerRow = 0;
  std::vector<std::uint8_t> pixels;

  bool hasImage() const {
    return width > 0 && height > 0 && bytesPerRow >= static_cast<std::size_t>(width) * 4 &&
           pixels.size() >= bytesPerRow * static_cast<std::size_t>(height);
  }
  const std::uint8_t* row(int y) const { return pixels.data() + bytesPerRow * y; }
  std::uint8_t* row(int y) { return pixels.data() + bytesPerRow * y; }
};

}  // namespace camera
