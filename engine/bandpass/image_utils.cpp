#include "engine/bandpass/image_utils.h"

namespace engine::bandpass {

std::optional<RGBAColor> hrm_hrkAverageColorPrecise(std::span<const std::uint8_t> bytes, int width,
                                                    int height, std::size_t bytesPerRow,
                                                    int bitsPerPixel) {
  if (width <= 0 || height <= 0 || bitsPerPixel < 24) return std::nullopt;
  const std::size_t bytesPerPixel = static_cast<std::size_t>(bitsPerPixel) / 8;
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(height);
  if (bytesPerRow < w * bytesPerPixel || bytes.size() < bytesPerRow * (h - 1) + w * bytesPerPixel) {
    return std::nullopt;
  }

  // 64-bit sums: 32-bit ones overflow once an image passes about 16.8 million pixels of white.
  std::uint64_t red = 0;
  std::uint64_t green = 0;
  std::uint64_t blue = 0;
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* pixel = bytes.data() + y * bytesPerRow;
    for (std::size_t x = 0; x < w; ++x, pixel += bytesPerPixel) {
      red += pixel[2];
      green += pixel[1];
      blue += pixel[0];
    }
  }
  const float factor = 1.0f / (static_cast<float>(w) * 255.0f * static_cast<float>(h));
  return RGBAColor{static_cast<double>(red) * factor, static_cast<double>(green) * factor,
                   static_cast<double>(blue) * factor, 1.0};
}

std::optional<RGBAColor> hrm_hrkAverageColorPrecise(const Bitmap& image) {
  return hrm_hrkAverageColorPrecise(image.bytes, image.width, image.height, image.bytesPerRow,
                                    image.bitsPerPixel);
}

std::optional<Bitmap> hrm_imageFromSampleBuffer(const frames::VideoFrame& frame) {
  if (!frame.hasImage()) return std::nullopt;
  const std::size_t size = frame.bytesPerRow * static_cast<std::size_t>(frame.height);
  return Bitmap{frame.width,
                frame.height,
                frame.bytesPerRow,
                32,
                {frame.pixels.begin(), frame.pixels.begin() + static_cast<std::ptrdiff_t>(size)}};
}

}  // namespace engine::bandpass
