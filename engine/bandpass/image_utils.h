#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "frames/video_frame.h"

namespace engine::bandpass {

// A colour with components on a 0..1 scale.
struct RGBAColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
};

// An image's bitmap: 8 bits per component, pixels bitsPerPixel / 8 bytes apart, rows bytesPerRow
// apart. Pixels hold blue, green, red and alpha in that byte order, the order of camera frames
// and of a 32-bit ARGB surface on a little-endian host.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::size_t bytesPerRow = 0;
  int bitsPerPixel = 32;
  std::vector<std::uint8_t> bytes;
};

// The mean colour of every pixel of a bitmap (byte 2 red, byte 1 green, byte 0 blue), alpha 1.
// Empty when the bitmap has no pixels, fewer than three bytes a pixel or too few bytes for its
// rows. Any image type whose pixel memory can be reached serves through the first form.
std::optional<RGBAColor> hrm_hrkAverageColorPrecise(std::span<const std::uint8_t> bytes, int width,
                                                    int height, std::size_t bytesPerRow,
                                                    int bitsPerPixel);
std::optional<RGBAColor> hrm_hrkAverageColorPrecise(const Bitmap& image);

// An image of the frame's pixels (its width, height and row stride kept); empty when the frame
// carries no image.
std::optional<Bitmap> hrm_imageFromSampleBuffer(const frames::VideoFrame& frame);

}  // namespace engine::bandpass
