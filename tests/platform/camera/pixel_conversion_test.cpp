#include "platform/camera/pixel_conversion.h"

#include <cstdio>

#include <jpeglib.h>

#include <vector>

#include <gtest/gtest.h>

#include "platform/camera/v4l2_source.h"

namespace camera {
namespace {

struct Rgb {
  int red, green, blue;
};

Rgb pixelAt(const frames::VideoFrame& image, int x, int y) {
  const std::uint8_t* p = image.row(y) + static_cast<std::size_t>(x) * 4;
  return {p[2], p[1], p[0]};
}

TEST(PixelConversion, YuyvBecomesBgraWithLimitedRangeColours) {
  struct Case {
    int y, u, v;
    Rgb rgb;
  };
  const Case cases[] = {
      {16, 128, 128, {0, 0, 0}},         // black
      {235, 128, 128, {255, 255, 255}},  // white
      {81, 90, 240, {255, 0, 0}},        // red, as cameras code it
      {145, 54, 34, {0, 255, 0}},        // green
  };
  for (const auto& c : cases) {
    // Two pixels a row, two rows, and four bytes of padding at each row's end.
    const std::size_t stride = 8;
    std::vector<std::uint8_t> buffer(stride * 2, 0xEE);
    for (int row = 0; row < 2; ++row) {
      std::uint8_t* p = buffer.data() + stride * row;
      p[0] = p[2] = static_cast<std::uint8_t>(c.y);
      p[1] = static_cast<std::uint8_t>(c.u);
      p[3] = static_cast<std::uint8_t>(c.v);
    }
    auto image = bgraFromYuyv(buffer.data(), buffer.size(), 2, 2, stride);
    ASSERT_TRUE(image);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) {
        const Rgb got = pixelAt(*image, x, y);
        EXPECT_NEAR(got.red, c.rgb.red, 2) << c.y;
        EXPECT_NEAR(got.green, c.rgb.green, 2) << c.y;
        EXPECT_NEAR(got.blue, c.rgb.blue, 2) << c.y;
        EXPECT_EQ(image->row(y)[x * 4 + 3], 255);
      }
    }
  }
  std::vector<std::uint8_t> shortBuffer(12);
  EXPECT_FALSE(bgraFromYuyv(shortBuffer.data(), shortBuffer.size(), 2, 2, 8));
}

std::vector<std::uint8_t> jpegOf(int width, int height, Rgb colour) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  for (int x = 0; x < width; ++x) {
    row[x * 3] = static_cast<std::uint8_t>(colour.red);
    row[x * 3 + 1] = static_cast<std::uint8_t>(colour.green);
    row[x * 3 + 2] = static_cast<std::uint8_t>(colour.blue);
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<std::uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&info);
  free(out);
  return bytes;
}

TEST(PixelConversion, MjpegFramesDecodeToTheSessionSize) {
  const std::vector<std::uint8_t> jpeg = jpegOf(64, 48, {190, 40, 30});
  auto frame = convertCapturedFrame(kFourccMjpeg, jpeg.data(), jpeg.size(), 64, 48, 0, {352, 288});
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 352);
  EXPECT_EQ(frame->height, 288);
  const Rgb centre = pixelAt(*frame, 176, 144);
  EXPECT_NEAR(centre.red, 190, 4);
  EXPECT_NEAR(centre.green, 40, 4);
  EXPECT_NEAR(centre.blue, 30, 4);

  std::vector<std::uint8_t> damaged(jpeg.begin(), jpeg.begin() + 20);
  std::string why;
  EXPECT_FALSE(bgraFromJpeg(damaged.data(), damaged.size(), &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(convertCapturedFrame(0x34324742 /* 'BG24' */, jpeg.data(), jpeg.size(), 64, 48, 0,
                                    {352, 288}));
}

TEST(PixelConversion, ScalingFillsThePresetFromTheCentreOfAWiderImage) {
  // 4:3 into 11:9: the sides are cut. Columns 0..7 red, 8..55 green, 56..63 blue.
  frames::VideoFrame source;
  source.width = 64;
  source.height = 48;
  source.bytesPerRow = 64 * 4 + 8;
  source.pixels.assign(source.bytesPerRow * 48, 0);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      std::uint8_t* p = source.row(y) + x * 4;
      p[x < 8 ? 2 : x < 56 ? 1 : 0] = 255;
      p[3] = 255;
    }
  }
  const frames::VideoFrame scaled = scaledToFill(source, {352, 288});
  ASSERT_EQ(scaled.width, 352);
  ASSERT_EQ(scaled.bytesPerRow, 352u * 4);
  // 48 rows at 11:9 keep 58.7 of 64 columns: about 2.7 columns cut on each side.
  EXPECT_EQ(pixelAt(scaled, 0, 0).red, 255);
  EXPECT_EQ(pixelAt(scaled, 176, 287).green, 255);
  EXPECT_EQ(pixelAt(scaled, 351, 100).blue, 255);
  int redColumns = 0;
  for (int x = 0; x < 352; ++x) redColumns += pixelAt(scaled, x, 10).red == 255;
  EXPECT_NEAR(redColumns, (8 - 2.67) * 352 / 58.67, 2);
}

}  // namespace
}  // namespace camera
