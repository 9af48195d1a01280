#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "frames/video_frame.h"

namespace frames {

struct Bgra {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t alpha = 255;
};

inline Bgra rgb(int red, int green, int blue) {
  return {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
          static_cast<std::uint8_t>(red), 255};
}

// Mean colour of a frame's centre region on the 0..255 scale.
struct ColourMean {
  double red = 0;
  double green = 0;
  double blue = 0;
};

// Builds BGRA frames of any size and row stride: a plain colour, a pattern over the pixels, and
// distinct bytes in the row padding so that a reader that walks past a row's width is caught.
class FrameBuilder {
 public:
  FrameBuilder(int width = 352, int height = 288);

  FrameBuilder& bytesPerRow(std::size_t stride);
  FrameBuilder& paddingByte(std::uint8_t value);
  FrameBuilder& fill(Bgra colour);
  // Called for every pixel after the fill; x is the column, y the row.
  FrameBuilder& pattern(std::function<Bgra(int x, int y)> colourAt);
  FrameBuilder& time(double seconds, bool valid = true);

  VideoFrame build() const;

 private:
  int width_;
  int height_;
  std::size_t bytesPerRow_;
  std::uint8_t paddingByte_ = 0xEE;
  Bgra fill_{};
  std::function<Bgra(int, int)> pattern_;
  double time_ = 0;
  bool timeValid_ = true;
};

// The value the colour sampler reads for a region whose pixels sum to the nearest whole number
// to value x pixelCount: the value clamped to 0..255 and rounded to a multiple of 1 / pixelCount,
// halves away from zero.
double quantisedRegionMean(double value, std::size_t pixelCount);

// A frame whose centre region (as the colour sampler visits it) has exactly the quantised means
// of `mean`: each visited pixel holds the whole part and the remainder is spread evenly as +1s.
// Pixels the sampler does not visit hold the rounded mean.
VideoFrame frameWithRegionMean(double time, const ColourMean& mean, int width = 352,
                               int height = 288);

}  // namespace frames
