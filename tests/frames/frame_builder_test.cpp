/*
 * Checks the frame builder, the centre region and the quantised means against one another. The
 * tests build a frame for wanted channel means, add up the bytes of the pixels the region visits
 * and compare the result with the mean that whole pixel values can reach. Pixels are read as four
 * bytes in the order blue, green, red, alpha, so a channel is named by its offset: 0, 1 or 2.
 */
#include "frames/frame_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

#include "frames/centre_region.h"

namespace frames {
namespace {

// Sums a channel over the pixels the colour sampler visits, independently of the sampler.
std::uint64_t regionSum(const VideoFrame& frame, int channelOffset) {
  // Both loops step by two from the region's first row and column. In a frame 352 wide the columns
  // read are 88, 90 and so on up to 262.
  const CentreRegion region = centreRegionOf(frame.width, frame.height);
  std::uint64_t sum = 0;
  for (int y = region.rowBegin; y < region.rowEnd; y += 2) {
    for (int x = region.columnBegin; x < region.columnEnd; x += 2) {
      sum += frame.row(y)[static_cast<std::size_t>(x) * 4 + channelOffset];
    }
  }
  return sum;
}

TEST(CentreRegion, VisitsOnePixelInSixteenOfTheCentralHalf) {
  const CentreRegion region = centreRegionOf(352, 288);
  EXPECT_EQ(region.rowBegin, 72);
  EXPECT_EQ(region.rowEnd, 216);
  EXPECT_EQ(region.columnBegin, 88);
  EXPECT_EQ(region.columnEnd, 264);
  EXPECT_EQ(region.rowCount(), 72);
  EXPECT_EQ(region.columnCount(), 88);
  EXPECT_EQ(region.pixelCount(), 6336u);
  // Column 262 is the last one visited, as 88 + 2 x 87 = 262. Column 263 lies inside the half but
  // between two steps, and 264 is the exclusive end.
  EXPECT_TRUE(region.contains(262, 214));
  EXPECT_FALSE(region.contains(263, 214));
  EXPECT_FALSE(region.contains(264, 72));
  EXPECT_EQ(centreRegionOf(1, 1).pixelCount(), 0u);
  EXPECT_EQ(centreRegionOf(0, 288).pixelCount(), 0u);
  EXPECT_EQ(centreRegionOf(5, 3).pixelCount(), 1u);  // row 0 of [0, 2), column 1 of [1, 3)
}

TEST(FrameBuilder, PadsRowsWithoutTouchingPixels) {
  // Three pixels take 12 bytes, so a row of 16 leaves four bytes of padding and two rows make 32.
  // The pattern wins over the fill, as the checks of row 1 show.
  const VideoFrame frame = FrameBuilder(3, 2)
                               .bytesPerRow(16)
                               .paddingByte(0xAB)
                               .fill(rgb(10, 20, 30))
                               .pattern([](int x, int y) { return rgb(x, y, 7); })
                               .time(1.5, false)
                               .build();
  ASSERT_TRUE(frame.hasImage());
  EXPECT_EQ(frame.pixels.size(), 32u);
  EXPECT_DOUBLE_EQ(frame.presentationTime, 1.5);
  EXPECT_FALSE(frame.presentationTimeValid);
  const std::uint8_t* row1 = frame.row(1);
  EXPECT_EQ(row1[2 * 4 + 0], 7);  // blue
  EXPECT_EQ(row1[2 * 4 + 1], 1);  // green = y
  EXPECT_EQ(row1[2 * 4 + 2], 2);  // red = x
  EXPECT_EQ(row1[2 * 4 + 3], 255);
  for (int i = 12; i < 16; ++i) EXPECT_EQ(row1[i], 0xAB) << i;
}

struct RegionMeanCase {
  double value;
  int width;
  int height;
};

void PrintTo(const RegionMeanCase& c, std::ostream* os) {
  *os << c.value << " in " << c.width << "x" << c.height;
}

class FrameWithRegionMean : public ::testing::TestWithParam<RegionMeanCase> {};

TEST_P(FrameWithRegionMean, SamplerReadsTheQuantisedMean) {
  const RegionMeanCase c = GetParam();
  const VideoFrame frame =
      frameWithRegionMean(2.0, {c.value, c.value / 4, 255 - c.value / 2}, c.width, c.height);
  const std::size_t n = centreRegionOf(c.width, c.height).pixelCount();
  ASSERT_GT(n, 0u);
  const double counts = static_cast<double>(n);
  // Exact equality can be asked for because the pixel sum is whole. For 254.99999 over 6336 pixels
  // the sum 1615679.94 rounds to 1615680, which is a full 255.
  EXPECT_EQ(static_cast<double>(regionSum(frame, 2)) / counts, quantisedRegionMean(c.value, n));
  EXPECT_EQ(static_cast<double>(regionSum(frame, 1)) / counts, quantisedRegionMean(c.value / 4, n));
  EXPECT_EQ(static_cast<double>(regionSum(frame, 0)) / counts,
            quantisedRegionMean(255 - c.value / 2, n));
}

INSTANTIATE_TEST_SUITE_P(
    Values, FrameWithRegionMean,
    ::testing::Values(RegionMeanCase{0, 352, 288}, RegionMeanCase{252.65, 352, 288},
                      RegionMeanCase{200.0001, 352, 288}, RegionMeanCase{254.99999, 352, 288},
                      RegionMeanCase{255, 352, 288}, RegionMeanCase{77.3, 17, 9},
                      RegionMeanCase{128.5, 640, 480}));

TEST(QuantisedRegionMean, ClampsAndRoundsHalvesAwayFromZero) {
  EXPECT_EQ(quantisedRegionMean(300, 6336), 255.0);
  EXPECT_EQ(quantisedRegionMean(-4, 6336), 0.0);
  EXPECT_EQ(quantisedRegionMean(std::numeric_limits<double>::quiet_NaN(), 6336), 0.0);
  EXPECT_EQ(quantisedRegionMean(1.5, 2), 1.5);
  EXPECT_EQ(quantisedRegionMean(1.25, 2), 1.5);  // 2.5 pixel units round up to 3
  // 252.65 x 6336 = 1600790.4, which rounds down to 1600790 pixel units.
  EXPECT_EQ(quantisedRegionMean(252.65, 6336), 1600790.0 / 6336.0);
  EXPECT_EQ(quantisedRegionMean(3, 0), 0.0);
}

}  // namespace
}  // namespace frames
