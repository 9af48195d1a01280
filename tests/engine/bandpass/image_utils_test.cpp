/*
 * Checks the colour averaging and frame-to-image conversion that feed the heart rate estimator.
 * Small frames with a known gradient are averaged and compared with means worked out by hand, with
 * row padding set to 255 so that reading it would shift the result. Other cases cover pixel size,
 * bitmaps that must be refused and very large sums. The conversion tests then follow one frame
 * through image, average colour and estimator point.
 */
#include "engine/bandpass/image_utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/bandpass/heart_rate_kit_algorithm.h"
#include "frames/frame_builder.h"

namespace engine::bandpass {
namespace {

// Blue 10x, green 50 and red 200 + y at pixel (x, y), with padding bytes of 255 that belong to
// no pixel.
frames::VideoFrame paddedFrame(int width, int height, std::size_t padding) {
  return frames::FrameBuilder(width, height)
      .bytesPerRow(static_cast<std::size_t>(width) * 4 + padding)
      .paddingByte(0xFF)
      .pattern([](int x, int y) { return frames::rgb(200 + y, 50, 10 * x); })
      .build();
}

TEST(AverageColor, ReadsRedGreenBlueFromBytesTwoOneZeroAndSkipsRowPadding) {
  // Rows are 4 * 4 + 12 = 28 bytes, so stepping by width alone would land in the padding from the
  // second row on.
  const frames::VideoFrame frame = paddedFrame(4, 3, 12);
  const auto colour =
      hrm_hrkAverageColorPrecise(frame.pixels, frame.width, frame.height, frame.bytesPerRow, 32);
  ASSERT_TRUE(colour);
  // Blue 0, 10, 20, 30 in every row; red 200, 201, 202 by row.
  EXPECT_NEAR(colour->red, 201.0 / 255, 1e-6);
  EXPECT_NEAR(colour->green, 50.0 / 255, 1e-6);
  EXPECT_NEAR(colour->blue, 15.0 / 255, 1e-6);
  EXPECT_EQ(colour->alpha, 1.0);
}

TEST(AverageColor, StepsByBitsPerPixel) {
  // Three-byte pixels: blue, green, red.
  const std::vector<std::uint8_t> bytes = {0, 51, 255, 255, 0, 0};
  // The pixels start at bytes 0 and 3. Red averages (255 + 0) / 2 = 127.5, or 0.5 of 255; green
  // averages 25.5, or 0.1.
  const auto colour = hrm_hrkAverageColorPrecise(bytes, 2, 1, 6, 24);
  ASSERT_TRUE(colour);
  EXPECT_NEAR(colour->red, 0.5, 1e-6);
  EXPECT_NEAR(colour->green, 0.1, 1e-6);
  EXPECT_NEAR(colour->blue, 0.5, 1e-6);
}

TEST(AverageColor, RefusesBitmapsItCannotReadWhole) {
  // Exactly four rows of 16 bytes. Each case below breaks one rule and would otherwise fit in this
  // buffer.
  const std::vector<std::uint8_t> bytes(64, 128);
  const struct {
    const char* what;
    int width;
    int height;
    std::size_t bytesPerRow;
    int bitsPerPixel;
  } cases[] = {
      {"no width", 0, 4, 16, 32},
      {"no height", 4, 0, 16, 32},
      {"pixels without a red byte", 4, 4, 16, 16},
      {"rows shorter than their pixels", 4, 4, 12, 32},
      {"fewer bytes than rows", 4, 5, 16, 32},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(
        hrm_hrkAverageColorPrecise(bytes, c.width, c.height, c.bytesPerRow, c.bitsPerPixel))
        << c.what;
  }
  // The last row needs no padding after its last pixel.
  EXPECT_TRUE(hrm_hrkAverageColorPrecise(std::span(bytes).first(60), 4, 4, 16, 24));
}

TEST(AverageColor, StaysWhiteBeyondWhatThirtyTwoBitSumsHold) {
  // 4200 x 4200 white pixels sum to 255 * 17.64 million per channel, past 2^32.
  const int side = 4200;
  const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(side) * side * 3, 255);
  // A sum kept in 32 bits would wrap from 4,498,200,000 to 203,232,704, giving about 0.045 instead
  // of 1.
  const auto colour = hrm_hrkAverageColorPrecise(bytes, side, side, side * 3, 24);
  ASSERT_TRUE(colour);
  EXPECT_NEAR(colour->red, 1.0, 1e-6);
  EXPECT_NEAR(colour->green, 1.0, 1e-6);
  EXPECT_NEAR(colour->blue, 1.0, 1e-6);
}

TEST(ImageFromSampleBuffer, KeepsTheFramesPixelsAndLayout) {
  const frames::VideoFrame frame = paddedFrame(5, 2, 8);
  const auto image = hrm_imageFromSampleBuffer(frame);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 5);
  EXPECT_EQ(image->height, 2);
  EXPECT_EQ(image->bytesPerRow, frame.bytesPerRow);
  EXPECT_EQ(image->bitsPerPixel, 32);
  // Compares the whole buffer, padding included, so the 28-byte row stride stays valid for the
  // image.
  EXPECT_EQ(image->bytes, frame.pixels);

  const auto colour = hrm_hrkAverageColorPrecise(*image);
  ASSERT_TRUE(colour);
  EXPECT_NEAR(colour->red, 200.5 / 255, 1e-6);

  // The image feeds the estimator its green as 0..255.
  Tavrillon_HeartRateKit_Algorithm algorithm;
  algorithm.newFrameDetectedWithAverageColor(colour);
  ASSERT_EQ(algorithm.points().size(), 1u);
  EXPECT_NEAR(algorithm.points()[0], 50.0, 1e-4);
}

TEST(ImageFromSampleBuffer, IsEmptyForAFrameWithoutAnImage) {
  frames::VideoFrame frame = paddedFrame(5, 2, 0);
  // Without padding the two rows fill 40 bytes, so dropping one cuts into the last pixel.
  frame.pixels.resize(frame.pixels.size() - 1);
  EXPECT_FALSE(hrm_imageFromSampleBuffer(frame));
  EXPECT_FALSE(hrm_imageFromSampleBuffer(frames::VideoFrame{}));
}

}  // namespace
}  // namespace engine::bandpass
