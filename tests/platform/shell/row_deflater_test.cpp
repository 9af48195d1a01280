#include "platform/shell/row_deflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace shell {
namespace {

// PNG-style rows (a zero filter byte, then RGB pixels) from a colour function.
std::vector<unsigned char> rowsOf(int w, int h, const std::function<std::uint32_t(int, int)>& rgb) {
  const std::size_t line = 1 + static_cast<std::size_t>(w) * 3;
  std::vector<unsigned char> rows(line * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    unsigned char* out = rows.data() + line * static_cast<std::size_t>(y);
    *out++ = 0;
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = rgb(x, y);
      *out++ = static_cast<unsigned char>(c >> 16);
      *out++ = static_cast<unsigned char>(c >> 8);
      *out++ = static_cast<unsigned char>(c);
    }
  }
  return rows;
}

// Encodes the rows in `bands` bands, one encoder each as the screenshot writer does, joins them
// into a zlib stream and inflates it again.
struct RoundTrip {
  std::vector<unsigned char> inflated;
  std::size_t compressed = 0;
  int status = Z_OK;
};

RoundTrip roundTrip(const std::vector<unsigned char>& rows, int w, int h, int bands) {
  const std::size_t line = 1 + static_cast<std::size_t>(w) * 3;
  std::string stream("\x78\x01", 2);
  uLong sum = 1;
  for (int b = 0; b < bands; ++b) {
    const std::size_t y0 = static_cast<std::size_t>(h * b / bands);
    const std::size_t y1 = static_cast<std::size_t>(h * (b + 1) / bands);
    RowDeflater deflater;
    deflater.encode(rows.data(), y0 * line, y1 * line, line, 3, b == bands - 1);
    stream.append(reinterpret_cast<const char*>(deflater.data()), deflater.size());
    sum = adler32_combine(sum, deflater.adler(), static_cast<z_off_t>((y1 - y0) * line));
  }
  for (int shift : {24, 16, 8, 0}) stream += static_cast<char>(sum >> shift);

  RoundTrip result;
  result.compressed = stream.size();
  result.inflated.resize(rows.size() + 16);
  z_stream z{};
  inflateInit(&z);
  z.next_in = reinterpret_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = result.inflated.data();
  z.avail_out = static_cast<uInt>(result.inflated.size());
  result.status = inflate(&z, Z_FINISH);
  result.inflated.resize(result.inflated.size() - z.avail_out);
  inflateEnd(&z);
  return result;
}

struct Picture {
  const char* name;
  int w;
  int h;
  std::function<std::uint32_t(int, int)> rgb;
};

std::uint32_t noise(int x, int y) {
  std::uint32_t v =
      static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
  v ^= v >> 13;
  return (v * 2246822519u) & 0xFFFFFF;
}

TEST(RowDeflaterTest, EveryKindOfPictureInflatesToItsRowsInAnyNumberOfBands) {
  const std::vector<Picture> pictures = {
      {"flat", 402, 300, [](int, int) { return 0x0C2238u; }},
      {"black", 120, 90, [](int, int) { return 0u; }},
      {"one pixel", 1, 1, [](int, int) { return 0xFA8001u; }},
      {"one row", 333, 1, [](int x, int) { return x < 100 ? 0xFFFFFFu : 0x123456u; }},
      {"one column", 1, 257, [](int, int y) { return y % 7 == 0 ? 0xFF0000u : 0x00FF00u; }},
      {"noise", 211, 97, noise},
      {"vertical stripes", 300, 80, [](int x, int) { return x / 5 % 2 ? 0xFFFFFFu : 0x000000u; }},
      {"gradient", 256, 64,
       [](int x, int y) { return static_cast<std::uint32_t>(x << 16 | y << 8 | (x ^ y)); }},
      // Text-like: flat background, a few rows with detail here and there, rows repeated.
      {"cards", 402, 260,
       [](int x, int y) {
         if (y % 40 > 30 && x % 17 < 3) return noise(x, y / 2);
         return y % 40 < 20 ? 0xF5F5F7u : 0xFFFFFFu;
       }},
      // Rows longer than deflate's 32 KB window cannot be matched one row up.
      {"wider than the window", 11000, 6,
       [](int x, int y) { return (x / 300 + y) % 2 ? 0xAAAAAAu : 0x555555u; }},
  };
  for (const Picture& picture : pictures) {
    const auto rows = rowsOf(picture.w, picture.h, picture.rgb);
    for (int bands : {1, 2, 3, 8}) {
      if (bands > picture.h) continue;
      SCOPED_TRACE(std::string(picture.name) + ", " + std::to_string(bands) + " bands");
      const RoundTrip back = roundTrip(rows, picture.w, picture.h, bands);
      ASSERT_EQ(back.status, Z_STREAM_END);  // includes the checksum
      EXPECT_TRUE(back.inflated == rows);
    }
  }
}

TEST(RowDeflaterTest, ABlockTooBigForOneHuffmanCodeIsSplit) {
  // Noise gives a literal per byte: many blocks, each with its own code.
  const int w = 700, h = 120;
  const auto rows = rowsOf(w, h, noise);
  const RoundTrip back = roundTrip(rows, w, h, 1);
  ASSERT_EQ(back.status, Z_STREAM_END);
  EXPECT_TRUE(back.inflated == rows);
  // Literals of even noise cost about their own size, never much more.
  EXPECT_LT(back.compressed, rows.size() * 105 / 100);
}

TEST(RowDeflaterTest, FlatScreensPackSmall) {
  // A phone screen of flat colour, in a band per core: a few bytes a row.
  const int w = 1206, h = 2622;
  const auto rows = rowsOf(w, h, [](int, int y) { return y < 300 ? 0xFF3B30u : 0xF2F2F7u; });
  const RoundTrip back = roundTrip(rows, w, h, 8);
  ASSERT_EQ(back.status, Z_STREAM_END);
  EXPECT_TRUE(back.inflated == rows);
  EXPECT_LT(back.compressed, static_cast<std::size_t>(h) * 40);
}

TEST(RowDeflaterTest, HuffmanCodesAreCompleteAndNeverTooLong) {
  std::vector<std::uint32_t> fibonacci{1, 1};
  while (fibonacci.size() < 30) fibonacci.push_back(fibonacci.end()[-1] + fibonacci.end()[-2]);
  struct Case {
    const char* name;
    std::vector<std::uint32_t> counts;
    int maxBits;
  };
  // Counts that grow like Fibonacci numbers make the deepest tree: one level per symbol.
  const std::vector<Case> cases = {
      {"Fibonacci counts under 15 bits", fibonacci, 15},
      {"Fibonacci counts under 7 bits", {fibonacci.begin(), fibonacci.begin() + 19}, 7},
      {"uneven counts with gaps", {5, 0, 0, 1, 900, 0, 3, 3, 77, 0, 1}, 15},
      {"two symbols", {0, 4, 0, 9}, 15},
      {"every symbol once", std::vector<std::uint32_t>(286, 1), 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> lengths(c.counts.size());
    huffmanCodeLengths(c.counts.data(), static_cast<int>(c.counts.size()), c.maxBits,
                       lengths.data());
    double kraft = 0;
    for (std::size_t s = 0; s < c.counts.size(); ++s) {
      EXPECT_EQ(lengths[s] == 0, c.counts[s] == 0) << "symbol " << s;
      EXPECT_LE(lengths[s], c.maxBits) << "symbol " << s;
      if (lengths[s] > 0) kraft += 1.0 / (1 << lengths[s]);
    }
    EXPECT_DOUBLE_EQ(kraft, 1.0);
  }
  // A lone symbol gets one bit; nothing used gets nothing.
  std::uint32_t lone[3] = {0, 8, 0};
  std::uint8_t loneLengths[3];
  huffmanCodeLengths(lone, 3, 15, loneLengths);
  EXPECT_EQ(std::vector<int>(loneLengths, loneLengths + 3), (std::vector<int>{0, 1, 0}));
  std::uint32_t none[2] = {0, 0};
  std::uint8_t noneLengths[2] = {9, 9};
  huffmanCodeLengths(none, 2, 15, noneLengths);
  EXPECT_EQ(std::vector<int>(noneLengths, noneLengths + 2), (std::vector<int>{0, 0}));
}

}  // namespace
}  // namespace shell
