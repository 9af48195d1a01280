/*
 * Makes BGRA frames in memory, either from settings chained on a builder or from a colour mean the
 * sampled centre must have. The setters only store values and build() reads them without changing
 * them, so their order does not matter and one builder can build repeatedly. frameWithRegionMean
 * starts from a plain built frame and rewrites the visited pixels. It shares regionSumFor with
 * quantisedRegionMean, so the predicted mean and the one in the pixels agree.
 */
#include "frames/frame_builder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "frames/centre_region.h"

namespace frames {

FrameBuilder::FrameBuilder(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      bytesPerRow_(static_cast<std::size_t>(std::max(width, 0)) * 4) {}

// Replaces the packed stride of width x 4 bytes; build() also copes with one shorter than a row.
FrameBuilder& FrameBuilder::bytesPerRow(std::size_t stride) {
  bytesPerRow_ = stride;
  return *this;
}

FrameBuilder& FrameBuilder::paddingByte(std::uint8_t value) {
  paddingByte_ = value;
  return *this;
}

FrameBuilder& FrameBuilder::fill(Bgra colour) {
  fill_ = colour;
  return *this;
}

FrameBuilder& FrameBuilder::pattern(std::function<Bgra(int x, int y)> colourAt) {
  pattern_ = std::move(colourAt);
  return *this;
}

FrameBuilder& FrameBuilder::time(double seconds, bool valid) {
  time_ = seconds;
  timeValid_ = valid;
  return *this;
}

VideoFrame FrameBuilder::build() const {
  VideoFrame frame;
  frame.presentationTime = time_;
  frame.presentationTimeValid = timeValid_;
  frame.width = width_;
  frame.height = height_;
  frame.bytesPerRow = bytesPerRow_;
  frame.pixels.assign(bytesPerRow_ * static_cast<std::size_t>(height_), paddingByte_);
  // A short stride cuts the row to the whole pixels that fit: 10 bytes hold two, and bytes 8 and 9
  // keep the padding value.
  const std::size_t rowBytes = std::min(bytesPerRow_, static_cast<std::size_t>(width_) * 4);
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* row = frame.row(y);
    for (std::size_t x = 0; x * 4 + 3 < rowBytes; ++x) {
      const Bgra c = pattern_ ? pattern_(static_cast<int>(x), y) : fill_;
      row[x * 4 + 0] = c.blue;
      row[x * 4 + 1] = c.green;
      row[x * 4 + 2] = c.red;
      row[x * 4 + 3] = c.alpha;
    }
  }
  return frame;
}

namespace {

// The whole-number pixel sum for a mean: clamp, scale, round halves away from zero.
std::size_t regionSumFor(double value, std::size_t pixelCount) {
  // std::clamp lets NaN through, and converting NaN to an integer is undefined, so it becomes 0
  // first.
  const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 255.0);
  return static_cast<std::size_t>(std::round(clamped * static_cast<double>(pixelCount)));
}

}  // namespace

double quantisedRegionMean(double value, std::size_t pixelCount) {
  if (pixelCount == 0) return 0;
  return static_cast<double>(regionSumFor(value, pixelCount)) / static_cast<double>(pixelCount);
}

VideoFrame frameWithRegionMean(double time, const ColourMean& mean, int width, int height) {
  const CentreRegion region = centreRegionOf(width, height);
  const std::size_t count = region.pixelCount();
  const auto level = [](double v) {
    return static_cast<std::uint8_t>(std::round(std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 255.0)));
  };
  VideoFrame frame = FrameBuilder(width, height)
                         .time(time)
                         .fill(rgb(level(mean.red), level(mean.green), level(mean.blue)))
                         .build();
  // A side of 0 or 1 has an empty centre, and the divisions below would be by zero.
  if (count == 0) return frame;

  // Channel byte offsets in a BGRA pixel, with the sum each channel's visited pixels must reach.
  const std::pair<int, std::size_t> channels[] = {{0, regionSumFor(mean.blue, count)},
                                                  {1, regionSumFor(mean.green, count)},
                                                  {2, regionSumFor(mean.red, count)}};
  for (const auto& [offset, sum] : channels) {
    const std::size_t base = sum / count;
    const std::size_t extra = sum % count;
    // The k-th visited pixel gets +1 when floor((k + 1) * extra / count) steps up: `extra` of
    // them, spread evenly over the region.
    std::size_t k = 0;
    for (int y = region.rowBegin; y < region.rowEnd; y += 2) {
      std::uint8_t* row = frame.row(y);
      for (int x = region.columnBegin; x < region.columnEnd; x += 2, ++k) {
        // With count 4 and sum 10, base and extra are both 2 and the pixels get 2, 3, 2, 3. No
        // byte wraps: the sum is at most 255 x count, and a base of 255 leaves no extra.
        const std::size_t bump = ((k + 1) * extra) / count - (k * extra) / count;
        row[static_cast<std::size_t>(x) * 4 + offset] = static_cast<std::uint8_t>(base + bump);
      }
    }
  }
  return frame;
}

}  // namespace frames
