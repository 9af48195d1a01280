#include "engine/testing/recorded_input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string_view>

namespace engine::testing {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

bool parseNumber(std::string_view text, double& value) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

std::optional<std::vector<ColourMeanRow>> readColourMeansCsv(std::istream& in, std::string& error) {
  std::string line;
  if (!std::getline(in, line) || trimmed(line) != "time,R,G,B") {
    error = "expected the header time,R,G,B";
    return std::nullopt;
  }
  std::vector<ColourMeanRow> rows;
  for (int lineNumber = 2; std::getline(in, line); ++lineNumber) {
    const std::string_view text = trimmed(line);
    if (text.empty()) continue;
    double values[4];
    std::size_t start = 0;
    int fields = 0;
    bool good = true;
    while (good && fields < 4) {
      const std::size_t comma = text.find(',', start);
      const std::string_view field = text.substr(
          start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
      good = parseNumber(field, values[fields]);
      ++fields;
      if (comma == std::string_view::npos) break;
      start = comma + 1;
      if (fields == 4) good = false;  // a fifth field
    }
    if (!good || fields != 4) {
      error = "line " + std::to_string(lineNumber) + ": expected four numbers: time,R,G,B";
      return std::nullopt;
    }
    rows.push_back({values[0] / 1000.0, {values[1], values[2], values[3]}});
  }
  if (rows.empty()) {
    error = "no rows after the header";
    return std::nullopt;
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ColourMeanRow& a, const ColourMeanRow& b) { return a.time < b.time; });
  return rows;
}

std::optional<std::vector<ColourMeanRow>> readColourMeansCsvFile(const std::string& path,
                                                                 std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open the file";
    return std::nullopt;
  }
  return readColourMeansCsv(in, error);
}

VideoFrame frameForRow(const ColourMeanRow& row) {
  return frameWithRegionMean(row.time, row.colour);
}

std::optional<Y4MReader> Y4MReader::open(const std::string& path, std::string& error) {
  std::optional<Y4MReader> reader(Y4MReader{});
  reader->file_.open(path, std::ios::binary);
  if (!reader->file_) {
    error = "cannot open the file";
    return std::nullopt;
  }
  std::string header;
  if (!std::getline(reader->file_, header) || header.rfind("YUV4MPEG2", 0) != 0) {
    error = "not a YUV4MPEG2 file";
    return std::nullopt;
  }
  std::istringstream tokens(header.substr(9));
  std::string token;
  std::string colourSpace = "420jpeg";
  while (tokens >> token) {
    const char tag = token[0];
    const std::string value = token.substr(1);
    if (tag == 'W') {
      reader->width_ = std::atoi(value.c_str());
    } else if (tag == 'H') {
      reader->height_ = std::atoi(value.c_str());
    } else if (tag == 'F') {
      const std::size_t colon = value.find(':');
      if (colon != std::string::npos) {
        reader->rateNumerator_ = std::atoll(value.substr(0, colon).c_str());
        reader->rateDenominator_ = std::atoll(value.substr(colon + 1).c_str());
      }
    } else if (tag == 'C') {
      colourSpace = value;
    } else if (tag == 'X' && value == "COLORRANGE=FULL") {
      reader->fullRange_ = true;
    }
  }
  if (reader->width_ <= 0 || reader->height_ <= 0 || reader->width_ > 16384 ||
      reader->height_ > 16384) {
    error = "missing or impossible frame size in the header";
    return std::nullopt;
  }
  if (reader->rateNumerator_ <= 0 || reader->rateDenominator_ <= 0) {
    error = "missing or impossible frame rate in the header";
    return std::nullopt;
  }
  // 8-bit 4:2:0 in any chroma siting; "420p10" and the like are deeper samples.
  if (colourSpace == "420" || colourSpace == "420jpeg" || colourSpace == "420paldv" ||
      colourSpace == "420mpeg2") {
    reader->chromaShiftX_ = reader->chromaShiftY_ = 1;
  } else if (colourSpace == "422") {
    reader->chromaShiftX_ = 1;
    reader->chromaShiftY_ = 0;
  } else if (colourSpace == "444") {
    reader->chromaShiftX_ = reader->chromaShiftY_ = 0;
  } else if (colourSpace == "mono") {
    reader->mono_ = true;
  } else {
    error = "unsupported colour space C" + colourSpace + " (8-bit 420, 422, 444 or mono)";
    return std::nullopt;
  }

  const std::streampos dataStart = reader->file_.tellg();
  reader->file_.seekg(0, std::ios::end);
  const std::streamoff dataBytes = reader->file_.tellg() - dataStart;
  reader->file_.seekg(dataStart);
  const std::int64_t w = reader->width_, h = reader->height_;
  const std::int64_t cw =
      reader->mono_ ? 0 : (w + (1 << reader->chromaShiftX_) - 1) >> reader->chromaShiftX_;
  const std::int64_t ch =
      reader->mono_ ? 0 : (h + (1 << reader->chromaShiftY_) - 1) >> reader->chromaShiftY_;
  const std::int64_t frameBytes = w * h + 2 * cw * ch + 6;  // "FRAME\n"
  reader->estimatedFrames_ = frameBytes > 0 ? dataBytes / frameBytes : 0;
  return reader;
}

std::optional<VideoFrame> Y4MReader::nextFrame(std::string& error) {
  std::string marker;
  if (!std::getline(file_, marker)) return std::nullopt;  // the end of the file
  if (marker.rfind("FRAME", 0) != 0) {
    error = "frame " + std::to_string(index_) + ": missing FRAME marker";
    return std::nullopt;
  }
  const std::size_t w = static_cast<std::size_t>(width_), h = static_cast<std::size_t>(height_);
  const std::size_t cw = mono_ ? 0 : (w + (std::size_t{1} << chromaShiftX_) - 1) >> chromaShiftX_;
  const std::size_t chh = mono_ ? 0 : (h + (std::size_t{1} << chromaShiftY_) - 1) >> chromaShiftY_;
  planes_.resize(w * h + 2 * cw * chh);
  if (!file_.read(reinterpret_cast<char*>(planes_.data()),
                  static_cast<std::streamsize>(planes_.size()))) {
    error = "frame " + std::to_string(index_) + ": cut short";
    return std::nullopt;
  }
  const std::uint8_t* yPlane = planes_.data();
  const std::uint8_t* uPlane = yPlane + w * h;
  const std::uint8_t* vPlane = uPlane + cw * chh;

  VideoFrame frame;
  frame.width = width_;
  frame.height = height_;
  frame.bytesPerRow = w * 4;
  frame.pixels.resize(frame.bytesPerRow * h);
  frame.presentationTime =
      static_cast<double>(index_ * rateDenominator_) / static_cast<double>(rateNumerator_);
  ++index_;
  const auto clamp8 = [](double v) {
    return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
  };
  for (std::size_t y = 0; y < h; ++y) {
    std::uint8_t* out = frame.row(static_cast<int>(y));
    for (std::size_t x = 0; x < w; ++x, out += 4) {
      const double luma = yPlane[y * w + x];
      double cb = 128, cr = 128;
      if (!mono_) {
        const std::size_t c = (y >> chromaShiftY_) * cw + (x >> chromaShiftX_);
        cb = uPlane[c];
        cr = vPlane[c];
      }
      const double yy = fullRange_ ? luma : (luma - 16) * (255.0 / 219.0);
      const double scale = fullRange_ ? 1.0 : 255.0 / 224.0;
      const double u = (cb - 128) * scale, v = (cr - 128) * scale;
      out[0] = clamp8(yy + 1.772 * u);
      out[1] = clamp8(yy - 0.344136 * u - 0.714136 * v);
      out[2] = clamp8(yy + 1.402 * v);
      out[3] = 255;
    }
  }
  return frame;
}

}  // namespace engine::testing
