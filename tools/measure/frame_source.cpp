#include "tools/measure/frame_source.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

#include "frames/recorded_input.h"

namespace measure_tool {

namespace {

using frames::VideoFrame;
using namespace frames;

class SyntheticSource final : public FrameSource {
 public:
  explicit SyntheticSource(SyntheticFingertipOptions options) : signal_(std::move(options)) {}
  std::optional<VideoFrame> next(std::string&) override { return signal_.nextFrame(); }

 private:
  SyntheticFingertipSignal signal_;
};

class ColourMeansSource final : public FrameSource {
 public:
  explicit ColourMeansSource(std::vector<ColourMeanRow> rows) : rows_(std::move(rows)) {}
  std::optional<VideoFrame> next(std::string&) override {
    if (next_ >= rows_.size()) return std::nullopt;
    return frameForRow(rows_[next_++]);
  }

 private:
  std::vector<ColourMeanRow> rows_;
  std::size_t next_ = 0;
};

class VideoSource final : public FrameSource {
 public:
  explicit VideoSource(Y4MReader reader) : reader_(std::move(reader)) {}
  std::optional<VideoFrame> next(std::string& error) override { return reader_.nextFrame(error); }

 private:
  Y4MReader reader_;
};

bool startsWithY4MSignature(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[9] = {};
  in.read(head, sizeof head);
  return in.gcount() == 9 && std::string_view(head, 9) == "YUV4MPEG2";
}

}  // namespace

std::unique_ptr<FrameSource> openFrameSource(const std::string& input,
                                             SyntheticFingertipOptions synthetic,
                                             std::string& error) {
  constexpr std::string_view kSynthetic = "synthetic:";
  if (input.rfind(kSynthetic, 0) == 0) {
    const std::string_view rate = std::string_view(input).substr(kSynthetic.size());
    double bpm = 0;
    const auto [end, ec] = std::from_chars(rate.data(), rate.data() + rate.size(), bpm);
    if (ec != std::errc() || end != rate.data() + rate.size() || !std::isfinite(bpm) || bpm < 0 ||
        bpm > 400) {
      error = "synthetic input wants a rate in beats a minute, 0 to 400";
      return nullptr;
    }
    synthetic.bpm = bpm;
    if (bpm == 0 && synthetic.beatIntervalsMs.empty())
      synthetic.redPulse = synthetic.greenPulse = 0;
    return std::make_unique<SyntheticSource>(std::move(synthetic));
  }
  if (!std::ifstream(input)) {
    error = "cannot open the file";
    return nullptr;
  }
  if (startsWithY4MSignature(input)) {
    std::optional<Y4MReader> reader = Y4MReader::open(input, error);
    if (!reader) return nullptr;
    return std::make_unique<VideoSource>(std::move(*reader));
  }
  std::optional<std::vector<ColourMeanRow>> rows = readColourMeansCsvFile(input, error);
  if (!rows) return nullptr;
  return std::make_unique<ColourMeansSource>(std::move(*rows));
}

}  // namespace measure_tool
