#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace frames {

// One video frame as a capture output delivers it: a presentation time in monotonic seconds
// (with a valid flag, as media times carry one) and a BGRA image whose rows may be padded.
struct VideoFrame {
  double presentationTime = 0;
  bool presentationTimeValid = true;
  int width = 0;
  int height = 0;
  std::size_t bytesPerRow = 0;
  // Bytes in the order blue, green, red, alpha; bytesPerRow * height of them.
  std::vector<std::uint8_t> pixels;

  bool hasImage() const {
    return width > 0 && height > 0 && bytesPerRow >= static_cast<std::size_t>(width) * 4 &&
           pixels.size() >= bytesPerRow * static_cast<std::size_t>(height);
  }
  const std::uint8_t* row(int y) const { return pixels.data() + bytesPerRow * y; }
  std::uint8_t* row(int y) { return pixels.data() + bytesPerRow * y; }
};

}  // namespace frames
