/*
 * Checks the two kinds of recorded input: a CSV table of colour means and a YUV4MPEG2 video. Good
 * input is followed through to the frames it yields, with their times in seconds and their BGRA
 * pixels. Broken input must give an empty result and a reason in the error string, which the tests
 * search for a telling phrase. The videos are written by writeY4M, whose header and plane sizes
 * are given apart, so a file can contradict its own header.
 */
#include "frames/recorded_input.h"
#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/heart_rate_v2_processor.h"

namespace frames {
namespace {

// The folder is made on demand. A name used twice gives the same path, so a later case overwrites
// the file of an earlier one.
std::string temporaryPath(const std::string& name) {
  // The test program's own folder of this process (its temporary directory).
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "recordings";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

TEST(ColourMeansCsv, ReadsRowsWithSecondsFromMilliseconds) {
  // The text mixes what a reader must put up with: a carriage return after the header, an empty
  // line between rows and a last row without a line end. The times are compared exactly with 33 /
  // 1000.0, so the conversion has to give that very double.
  std::istringstream in("time,R,G,B\r\n0,252.65,0.0,0.012\n33,251.5,0.5,1\n\n67,250,1,2");
  std::string error;
  const auto rows = readColourMeansCsv(in, error);
  ASSERT_TRUE(rows) << error;
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[0].time, 0);
  EXPECT_EQ((*rows)[1].time, 33 / 1000.0);
  EXPECT_EQ((*rows)[2].time, 67 / 1000.0);
  EXPECT_EQ((*rows)[1].colour.red, 251.5);
  EXPECT_EQ((*rows)[0].colour.blue, 0.012);
}

TEST(ColourMeansCsv, RefusesWhatIsNotAColourMeansTable) {
  const std::string longRow = "time,R,G,B\n0,1,2," + std::string(2000, '3') + "\n";
  const std::pair<std::string, const char*> cases[] = {
      {"", "header"},
      {"t,R,G,B\n0,1,2,3\n", "header"},
      {"time,R,G,B\n", "no rows"},
      {"time,R,G,B\n0,1,2\n", "line 2"},
      {"time,R,G,B\n0,1,2,3\n1,1,2,3,4\n", "line 3"},
      {"time,R,G,B\n0,1,x,3\n", "line 2"},
      {"time,R,G,B\n0,1,nan,3\n", "line 2"},
      // Times that do not increase are refused, whichever way they fail.
      {"time,R,G,B\n0,1,2,3\n0,1,2,3\n", "line 3: time 0 ms repeats line 2's 0 ms"},
      {"time,R,G,B\n0,1,2,3\n67,1,2,3\n\n33,1,2,3\n",
       "line 5: time 33 ms goes back from line 3's 67 ms"},
      {"time,R,G,B\n0,1,2,3\n0.5,1,2,3\n", "line 3: time 0.5 ms lies less than 1 ms after"},
      {"time,R,G,B\n1e300,1,2,3\n", "line 2: time 1e+300 ms lies beyond"},
      {longRow, "line 2: longer than 1024 characters"},
      {std::string(5000, '\0'), "header"},
  };
  for (const auto& [text, reason] : cases) {
    std::istringstream in(text);
    std::string error;
    EXPECT_FALSE(readColourMeansCsv(in, error)) << text.substr(0, 80);
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(readColourMeansCsvFile(temporaryPath("missing.csv"), error));
}

TEST(ColourMeansCsv, ARowBecomesAFrameReadAsItsMeans) {
  const VideoFrame frame = frameForRow({12.345, {252.65, 0.0, 300}});
  EXPECT_EQ(frame.width, 352);
  EXPECT_EQ(frame.height, 288);
  EXPECT_EQ(frame.presentationTime, 12.345);
  double red = 0, green = 0, blue = 0;
  // The engine's own reader has to find the row's means in the frame. Blue asks for 300 and comes
  // back as 255; red comes back as the nearest mean that 6336 whole pixels can have.
  ASSERT_TRUE(engine::Tavrillon_HeartRateV2Processor().readROIAverageFromSampleBuffer(frame, red,
                                                                                      green, blue));
  EXPECT_EQ(red, 1600790 / 6336.0);
  EXPECT_EQ(green, 0);
  EXPECT_EQ(blue, 255);
}

// A small video: frame k has luma 60 + k and the given chroma everywhere.
std::string writeY4M(const std::string& name, const std::string& header, int width, int height,
                     int chromaWidth, int chromaHeight, int frames, std::uint8_t cb,
                     std::uint8_t cr) {
  // Each frame is the FRAME line, the luma plane and two chroma planes, without padding. Chroma
  // sizes of 0 leave those planes out, as for a mono video, and 0 frames leave nothing but the
  // header line.
  const std::string path = temporaryPath(name);
  std::ofstream out(path, std::ios::binary);
  out << header << "\n";
  for (int k = 0; k < frames; ++k) {
    out << "FRAME\n";
    out << std::string(static_cast<std::size_t>(width * height), static_cast<char>(60 + k));
    out << std::string(static_cast<std::size_t>(chromaWidth * chromaHeight), static_cast<char>(cb));
    out << std::string(static_cast<std::size_t>(chromaWidth * chromaHeight), static_cast<char>(cr));
  }
  return path;
}

TEST(Y4M, ConvertsEachFrameToBGRAAtItsRate) {
  // Odd sizes round the chroma planes up.
  const std::string path =
      writeY4M("red.y4m", "YUV4MPEG2 W9 H5 F25:1 Ip A1:1 C420jpeg", 9, 5, 5, 3, 3, 90, 240);
  std::string error;
  std::optional<Y4MReader> reader = Y4MReader::open(path, error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->estimatedFrameCount(), 3);
  for (int k = 0; k < 3; ++k) {
    const std::optional<VideoFrame> frame = reader->nextFrame(error);
    ASSERT_TRUE(frame) << error;
    EXPECT_TRUE(frame->hasImage());
    EXPECT_EQ(frame->width, 9);
    EXPECT_EQ(frame->presentationTime, k / 25.0);
    // The bottom right pixel takes its colour from the last column and row of the 5 x 3 chroma
    // planes, so planes rounded down to 4 x 2 would show here.
    const std::uint8_t* pixel = frame->row(4) + 8 * 4;
    // A reddish limited-range colour: red well above green and blue.
    EXPECT_GT(pixel[2], 150);
    EXPECT_LT(pixel[1], 40);
    EXPECT_EQ(pixel[3], 255);
  }
  // An empty optional means either the end or a failure, and only the error string tells them
  // apart.
  EXPECT_FALSE(reader->nextFrame(error));
  EXPECT_TRUE(error.empty()) << "the end of the file is not an error";
}

TEST(Y4M, ColourSpacesAndRanges) {
  struct Case {
    const char* header;
    int chromaWidth, chromaHeight;
    int expectedGrey;
  };
  const Case cases[] = {
      {"YUV4MPEG2 W4 H4 F30:1 C444", 4, 4, 52},  // (61 - 16) x 255 / 219 = 52.4
      {"YUV4MPEG2 W4 H4 F30:1 C422", 2, 4, 52},
      {"YUV4MPEG2 W4 H4 F30:1 C420mpeg2 XCOLORRANGE=FULL", 2, 2, 61},
      {"YUV4MPEG2 W4 H4 F30000:1001", 2, 2, 52},  // 4:2:0 when no colour space is given
      {"YUV4MPEG2 W4 H4 F30:1 Cmono", 0, 0, 52},
  };
  for (const Case& c : cases) {
    const std::string path =
        writeY4M("grey.y4m", c.header, 4, 4, c.chromaWidth, c.chromaHeight, 2, 128, 128);
    std::string error;
    std::optional<Y4MReader> reader = Y4MReader::open(path, error);
    ASSERT_TRUE(reader) << c.header << ": " << error;
    // The first frame is passed over on purpose: the second is found only if the reader took the
    // right number of chroma bytes for this colour space. Chroma of 128 is neutral, so the grey
    // depends on luma and range alone.
    reader->nextFrame(error);
    const std::optional<VideoFrame> frame = reader->nextFrame(error);
    ASSERT_TRUE(frame) << c.header << ": " << error;
    // The second frame's luma is 61: grey in every channel.
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_EQ(frame->row(3)[3 * 4 + channel], c.expectedGrey) << c.header;
    }
  }
}

TEST(Y4M, RefusesBrokenFiles) {
  std::string error;
  EXPECT_FALSE(Y4MReader::open(temporaryPath("none.y4m"), error));
  const std::pair<const char*, const char*> headers[] = {
      {"NOTY4M W4 H4", "not a YUV4MPEG2"},
      {"YUV4MPEG2 H4 F30:1", "frame size"},
      {"YUV4MPEG2 W4 H4 F0:1", "frame rate"},
      {"YUV4MPEG2 W4 H4 F30:1 C420p10", "unsupported colour space"},
      // Read as an int the width would wrap round to 4.
      {"YUV4MPEG2 W4294967300 H4 F30:1", "impossible frame size W4294967300 H4"},
      {"YUV4MPEG2 W-4 H4 F30:1", "impossible frame size"},
      {"YUV4MPEG2 W4x H4 F30:1", "impossible frame size"},
      {"YUV4MPEG2 W16385 H4 F30:1", "impossible frame size"},
      // A frame's time would overflow at its second frame; a rate this slow is no video.
      {"YUV4MPEG2 W4 H4 F1:9223372036854775807", "impossible frame rate F1:9223372036854775807"},
      {"YUV4MPEG2 W4 H4 F30", "impossible frame rate"},
      {"YUV4MPEG2 W4 H4 F5000:1", "impossible frame rate"},
  };
  for (const auto& [header, reason] : headers) {
    const std::string path = writeY4M("bad.y4m", header, 4, 4, 2, 2, 1, 128, 128);
    // Cleared so that a reason left by the case before cannot satisfy the search below.
    error.clear();
    EXPECT_FALSE(Y4MReader::open(path, error)) << header;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
  // A last frame cut short is a reason, not a quiet end.
  const std::string path = writeY4M("short.y4m", "YUV4MPEG2 W4 H4 F30:1", 4, 4, 2, 2, 2, 128, 128);
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 3);
  std::optional<Y4MReader> reader = Y4MReader::open(path, error);
  // The file still opens, since its first frame is whole. A 4 x 4 frame in 4:2:0 has 16 + 4 + 4 =
  // 24 bytes, and cutting three leaves 21.
  ASSERT_TRUE(reader);
  error.clear();
  EXPECT_TRUE(reader->nextFrame(error));
  EXPECT_FALSE(reader->nextFrame(error));
  EXPECT_NE(error.find("frame 1: cut short (21 of 24 bytes)"), std::string::npos) << error;
}

// What a header promises is checked against the file before any frame is set aside for.
TEST(Y4M, AFileWithoutItsFramesDoesNotOpen) {
  // The size needed is the pixels, 16384 x 16384 x 3 / 2 = 402653184 bytes, plus 6 for the FRAME
  // line. The file is stretched with zeros after its header.
  const std::pair<int, const char*> cases[] = {
      {0, "no frames after the header"},
      {6 + 100, "frame 0 needs 402653190 bytes and the file holds 106 after the header"},
  };
  for (const auto& [bytes, reason] : cases) {
    const std::string path =
        writeY4M("huge.y4m", "YUV4MPEG2 W16384 H16384 F30:1 C420jpeg", 0, 0, 0, 0, 0, 0, 0);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) + bytes);
    std::string error;
    EXPECT_FALSE(Y4MReader::open(path, error));
    EXPECT_EQ(error, reason);
  }
}

// A gigabyte of nothing is refused at its first line, not read into memory as one.
TEST(RecordedInput, AHugeFileOfNothingIsRefusedAtItsFirstLine) {
  const std::string path = temporaryPath("nothing.bin");
  std::ofstream(path).close();
  // Growing the file fills it with zero bytes and no line end, so a reader without a length limit
  // would take the whole gigabyte as one line.
  std::filesystem::resize_file(path, std::uintmax_t{1} << 30);
  std::string error;
  EXPECT_FALSE(readColourMeansCsvFile(path, error));
  EXPECT_EQ(error, "expected the header time,R,G,B");
  EXPECT_FALSE(Y4MReader::open(path, error));
  EXPECT_EQ(error, "not a YUV4MPEG2 file");

  // After a header, a gigabyte in one row is refused at the row's length.
  std::ofstream(path) << "time,R,G,B\n";
  // The stream above is a temporary, closed at the end of its statement, so the header is in the
  // file before it is stretched.
  std::filesystem::resize_file(path, std::uintmax_t{1} << 30);
  EXPECT_FALSE(readColourMeansCsvFile(path, error));
  EXPECT_EQ(error, "line 2: longer than 1024 characters");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace frames
