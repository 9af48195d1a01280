#pragma once

#include <cstdint>
#include <fstream>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "frames/frame_builder.h"
#include "frames/video_frame.h"

namespace frames {

// One row of a colour-means recording: the frame's presentation time in seconds (its
// milliseconds / 1000.0, the exact conversion the analysis's time limits rely on) and its
// centre-region means.
struct ColourMeanRow {
  double time = 0;
  ColourMean colour;
};

// Reads a CSV with the header `time,R,G,B` (time in milliseconds) into its rows. Times must
// increase from row to row by at least a millisecond. On failure gives nothing and a one-line
// reason; no line longer than a row can be is read whole.
std::optional<std::vector<ColourMeanRow>> readColourMeansCsv(std::istream& in, std::string& error);
std::optional<std::vector<ColourMeanRow>> readColourMeansCsvFile(const std::string& path,
                                                                 std::string& error);

// The frame a colour-means row stands for: 352 x 288 BGRA whose sampled centre reads as the
// row's means (clamped to 0..255, to the nearest 1/6336).
VideoFrame frameForRow(const ColourMeanRow& row);

// A YUV4MPEG2 video read frame by frame and converted to BGRA at its own size. 8-bit 4:2:0 (any
// chroma siting), 4:2:2, 4:4:4 and mono; BT.601, limited range unless the header says
// XCOLORRANGE=FULL. Frame k is presented at k x (rate denominator / numerator) seconds. A header
// whose size or rate does not fit (sides of 1 to 16384, 1 to 1000 frames a second), or a file
// too short for its first frame, does not open; a frame is read only when the file holds all of
// it.
class Y4MReader {
 public:
  static std::optional<Y4MReader> open(const std::string& path, std::string& error);

  // The next frame; none at the end of the file, or with a reason in `error` when it is cut
  // short or malformed.
  std::optional<VideoFrame> nextFrame(std::string& error);

  int width() const { return width_; }
  int height() const { return height_; }
  double framesPerSecond() const {
    return static_cast<double>(rateNumerator_) / static_cast<double>(rateDenominator_);
  }
  // Frames in the file, from its size (frames may carry parameters, so this is an estimate).
  std::int64_t estimatedFrameCount() const { return estimatedFrames_; }

 private:
  Y4MReader() = default;
  // The bytes of one frame's planes.
  std::int64_t planeBytes() const;

  std::ifstream file_;
  int width_ = 0;
  int height_ = 0;
  std::int64_t rateNumerator_ = 30;
  std::int64_t rateDenominator_ = 1;
  int chromaShiftX_ = 1;  // chroma planes are (width >> shift) wide, rounded up
  int chromaShiftY_ = 1;
  bool mono_ = false;
  bool fullRange_ = false;
  std::int64_t index_ = 0;
  std::int64_t estimatedFrames_ = 0;
  std::streamoff fileBytes_ = 0;
  std::vector<std::uint8_t> planes_;
};

}  // namespace frames
