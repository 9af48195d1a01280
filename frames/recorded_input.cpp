/*
 * Turns two kinds of recording into timed colour data: a CSV of colour means, checked and read
 * whole, and a YUV4MPEG2 video, opened once and then decoded a frame at a time. Both take their
 * text through readLine, which bounds the memory a line can use, and their numbers through parsers
 * that must consume the whole field. Failures return an empty optional and a reason in `error`.
 * Y4MReader::open leaves the stream just after the header, and nextFrame depends on that position,
 * moving on by one marker and its planes for each frame.
 */
#include "frames/recorded_input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string_view>

namespace frames {

namespace {

// Dropping a trailing '\r' lets files with CRLF line ends parse. The result is a view into the
// caller's text, valid only as long as that text is.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

bool parseNumber(std::string_view text, double& value) {
  text = trimmed(text);
  // std::from_chars accepts a leading minus but no plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "12abc"; the finite check refuses "inf" and "nan",
  // which from_chars parses.
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// A row is four numbers and a header a few words: a longer line is no line of these formats,
// and reading it whole would take as much memory as the file is long.
constexpr std::size_t kLongestLine = 1024;

enum class LineRead { line, end, tooLong };

// The text up to the next line end (not kept), or the rest of the file; at most `limit`
// characters are kept, and a line that goes on past them is reported, not read.
LineRead readLine(std::istream& in, std::string& line, std::size_t limit) {
  line.clear();
  std::streambuf* buffer = in.rdbuf();
  if (!buffer) return LineRead::end;
  // `any` separates a last line without a line end, which is returned as a line, from having
  // nothing left. Only the second case sets eofbit, so tellg still works after the first.
  for (bool any = false;; any = true) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      if (!any) in.setstate(std::ios::eofbit);
      return any ? LineRead::line : LineRead::end;
    }
    if (c == '\n') return LineRead::line;
    // Tested after the line end, so a line of exactly `limit` characters passes. The rest of an
    // overlong line stays unread, so callers must stop there, not read on.
    if (line.size() == limit) return LineRead::tooLong;
    line.push_back(static_cast<char>(c));
  }
}

// Times a row may carry: about 31 years either side of 0, so that every sum the playback makes of
// them stays exact to well under a microsecond.
constexpr double kLargestTimeMs = 1e12;
// Rows closer than this are more than 1000 frames a second, which no camera delivers.
constexpr double kShortestGapMs = 1;

std::string milliseconds(double ms) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g ms", ms);
  return text;
}

}  // namespace

std::optional<std::vector<ColourMeanRow>> readColourMeansCsv(std::istream& in, std::string& error) {
  std::string line;
  if (readLine(in, line, kLongestLine) != LineRead::line || trimmed(line) != "time,R,G,B") {
    error = "expected the header time,R,G,B";
    return std::nullopt;
  }
  std::vector<ColourMeanRow> rows;
  double previousMs = 0;
  int previousLine = 0;
  for (int lineNumber = 2;; ++lineNumber) {
    const LineRead read = readLine(in, line, kLongestLine);
    if (read == LineRead::end) break;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (read == LineRead::tooLong) {
      error = where + "longer than " + std::to_string(kLongestLine) + " characters";
      return std::nullopt;
    }
    const std::string_view text = trimmed(line);
    if (text.empty()) continue;
    double values[4];
    std::size_t start = 0;
    int fields = 0;
    bool good = true;
    // Each turn parses one field up to the next comma. "1,2,3" leaves with three fields and
    // "1,2,3,4," is refused at its fourth comma; an empty field fails in parseNumber.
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
      error = where + "expected four numbers: time,R,G,B";
      return std::nullopt;
    }
    const double ms = values[0];
    // Checked before the gap test, so the differences taken there are between bounded times.
    if (std::fabs(ms) > kLargestTimeMs) {
      error = where + "time " + milliseconds(ms) + " lies beyond " + milliseconds(kLargestTimeMs);
      return std::nullopt;
    }
    // Played in file order at the file's times: a time that repeats or goes back has no place
    // in the playback, and sorting would quietly make another recording of it.
    if (!rows.empty() && !(ms - previousMs >= kShortestGapMs)) {
      const std::string earlier = "line " + std::to_string(previousLine) + "'s " +
                                  milliseconds(previousMs) + "; times must increase";
      if (ms == previousMs) {
        error = where + "time " + milliseconds(ms) + " repeats " + earlier;
      } else if (ms < previousMs) {
        error = where + "time " + milliseconds(ms) + " goes back from " + earlier;
      } else {
        error = where + "time " + milliseconds(ms) + " lies less than 1 ms after " + earlier +
                " by at least 1 ms a row";
      }
      return std::nullopt;
    }
    // The line number is kept with the time because blank lines may separate two rows.
    previousMs = ms;
    previousLine = lineNumber;
    // The colour values are not range-checked here; frameWithRegionMean clamps them when a frame
    // is made.
    rows.push_back({ms / 1000.0, {values[1], values[2], values[3]}});
  }
  if (rows.empty()) {
    error = "no rows after the header";
    return std::nullopt;
  }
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

namespace {

// The largest frame side read: far beyond any camera's, and small enough that a frame's bytes
// are counted without overflow.
constexpr std::int64_t kLargestSide = 16384;
// Frame rates from one to a thousand frames a second, as the colour-means rows allow.
constexpr double kSlowestRate = 1;
constexpr double kFastestRate = 1000;

// A whole number of decimal digits (and nothing else) from `low` to `high`.
std::optional<std::int64_t> headerNumber(std::string_view text, std::int64_t low,
                                         std::int64_t high) {
  // A number too large for 64 bits makes from_chars report an error, so it is refused, not
  // wrapped.
  std::int64_t value = 0;
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

}  // namespace

// The default constructor is private, so the reader is made here and moved into the optional;
// emplace could not reach it.
std::optional<Y4MReader> Y4MReader::open(const std::string& path, std::string& error) {
  std::optional<Y4MReader> reader(Y4MReader{});
  // Binary mode keeps the platform from translating line ends, which would alter sample bytes and
  // shift the offsets counted below.
  reader->file_.open(path, std::ios::binary);
  if (!reader->file_) {
    error = "cannot open the file";
    return std::nullopt;
  }
  std::string header;
  if (readLine(reader->file_, header, kLongestLine) != LineRead::line ||
      header.rfind("YUV4MPEG2", 0) != 0) {
    error = "not a YUV4MPEG2 file";
    return std::nullopt;
  }
  // Skips the nine characters of the signature just matched.
  std::istringstream tokens(header.substr(9));
  std::string token;
  std::string colourSpace = "420jpeg";
  std::string widthText, heightText, rateText;
  // Tokens come in any order, a repeated tag keeps its last value, and tags not listed are
  // ignored. The values are checked after the loop.
  while (tokens >> token) {
    const char tag = token[0];
    const std::string value = token.substr(1);
    if (tag == 'W') {
      widthText = value;
    } else if (tag == 'H') {
      heightText = value;
    } else if (tag == 'F') {
      rateText = value;
    } else if (tag == 'C') {
      colourSpace = value;
    } else if (tag == 'X' && value == "COLORRANGE=FULL") {
      reader->fullRange_ = true;
    }
  }
  // A missing tag leaves its text empty, which headerNumber refuses too; the message below tells
  // the two cases apart.
  const std::optional<std::int64_t> width = headerNumber(widthText, 1, kLargestSide);
  const std::optional<std::int64_t> height = headerNumber(heightText, 1, kLargestSide);
  if (!width || !height) {
    error = widthText.empty() || heightText.empty()
                ? "missing frame size in the header"
                : "impossible frame size W" + widthText + " H" + heightText +
                      " in the header (1 to " + std::to_string(kLargestSide) + " a side)";
    return std::nullopt;
  }
  reader->width_ = static_cast<int>(*width);
  reader->height_ = static_cast<int>(*height);
  // Without a rate tag the members keep their default of 30:1.
  if (!rateText.empty()) {
    const std::size_t colon = rateText.find(':');
    constexpr std::int64_t kLargestTerm = std::numeric_limits<std::int32_t>::max();
    const std::optional<std::int64_t> numerator =
        colon == std::string::npos
            ? std::nullopt
            : headerNumber(std::string_view(rateText).substr(0, colon), 1, kLargestTerm);
    const std::optional<std::int64_t> denominator =
        colon == std::string::npos
            ? std::nullopt
            : headerNumber(std::string_view(rateText).substr(colon + 1), 1, kLargestTerm);
    // A malformed ratio becomes 0 and fails the range test below. For example, F30000:1001 gives
    // about 29.97 and passes, and its two terms are stored as integers to keep frame times exact.
    const double rate = numerator && denominator
                            ? static_cast<double>(*numerator) / static_cast<double>(*denominator)
                            : 0;
    if (!(rate >= kSlowestRate && rate <= kFastestRate)) {
      error = "impossible frame rate F" + rateText + " in the header (1 to 1000 frames a second)";
      return std::nullopt;
    }
    reader->rateNumerator_ = *numerator;
    reader->rateDenominator_ = *denominator;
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

  // Measures the file by seeking to its end, then returns to the first frame marker, where
  // nextFrame must start.
  const std::streamoff dataStart = reader->file_.tellg();
  reader->file_.seekg(0, std::ios::end);
  reader->fileBytes_ = reader->file_.tellg();
  reader->file_.seekg(dataStart);
  const std::streamoff dataBytes = reader->fileBytes_ - dataStart;
  const std::int64_t frameBytes = reader->planeBytes() + 6;  // "FRAME\n"
  if (dataBytes <= 0) {
    error = "no frames after the header";
    return std::nullopt;
  }
  if (dataBytes < frameBytes) {
    error = "frame 0 needs " + std::to_string(frameBytes) + " bytes and the file holds " +
            std::to_string(dataBytes) + " after the header";
    return std::nullopt;
  }
  // The bare marker is the shortest possible, so frames with parameters make this estimate too
  // high, not too low.
  reader->estimatedFrames_ = dataBytes / frameBytes;
  return reader;
}

// Chroma sides round up, so an odd edge still has a sample: 5 x 3 in 4:2:0 has 3 x 2 chroma
// planes, and 15 + 2 x 6 = 27 bytes.
std::int64_t Y4MReader::planeBytes() const {
  const std::int64_t w = width_, h = height_;
  const std::int64_t cw = mono_ ? 0 : (w + (1 << chromaShiftX_) - 1) >> chromaShiftX_;
  const std::int64_t ch = mono_ ? 0 : (h + (1 << chromaShiftY_) - 1) >> chromaShiftY_;
  return w * h + 2 * cw * ch;
}

// At the end of the file `error` is left untouched, so a caller must clear it beforehand to tell
// the end from a failure.
std::optional<VideoFrame> Y4MReader::nextFrame(std::string& error) {
  std::string marker;
  const std::string where = "frame " + std::to_string(index_) + ": ";
  const LineRead read = readLine(file_, marker, kLongestLine);
  if (read == LineRead::end) return std::nullopt;  // the end of the file
  // Only the start is compared, so a marker followed by parameters is accepted.
  if (read == LineRead::tooLong || marker.rfind("FRAME", 0) != 0) {
    error = where + "missing FRAME marker";
    return std::nullopt;
  }
  const std::int64_t bytes = planeBytes();
  // What is left is counted before a byte is set aside for it: a header may promise frames far
  // larger than the file.
  const std::streamoff here = file_.tellg();
  // A failed tellg gives -1, which counts as nothing left.
  const std::streamoff left = here < 0 ? 0 : fileBytes_ - here;
  if (left < bytes) {
    error = where + "cut short (" + std::to_string(std::max<std::streamoff>(left, 0)) + " of " +
            std::to_string(bytes) + " bytes)";
    return std::nullopt;
  }
  // The same rounding as in planeBytes; the two must agree, since these sizes place the planes
  // inside the buffer of that many bytes.
  const std::size_t w = static_cast<std::size_t>(width_), h = static_cast<std::size_t>(height_);
  const std::size_t cw = mono_ ? 0 : (w + (std::size_t{1} << chromaShiftX_) - 1) >> chromaShiftX_;
  const std::size_t chh = mono_ ? 0 : (h + (std::size_t{1} << chromaShiftY_) - 1) >> chromaShiftY_;
  // The buffer is a member, so later frames of the same size reuse its memory.
  planes_.resize(static_cast<std::size_t>(bytes));
  if (!file_.read(reinterpret_cast<char*>(planes_.data()),
                  static_cast<std::streamsize>(planes_.size()))) {
    error = where + "cut short";
    return std::nullopt;
  }
  // The planes lie end to end as Y, U, V. For mono the chroma sizes are 0 and the last two
  // pointers are not read.
  const std::uint8_t* yPlane = planes_.data();
  const std::uint8_t* uPlane = yPlane + w * h;
  const std::uint8_t* vPlane = uPlane + cw * chh;

  VideoFrame frame;
  frame.width = width_;
  frame.height = height_;
  frame.bytesPerRow = w * 4;
  frame.pixels.resize(frame.bytesPerRow * h);
  // Computed from the index, not by adding up intervals, so rounding does not build up: at
  // 30000:1001, frame 30 comes at 30 x 1001 / 30000 = 1.001 s.
  frame.presentationTime =
      static_cast<double>(index_ * rateDenominator_) / static_cast<double>(rateNumerator_);
  ++index_;
  // Conversion can overshoot 0..255, and casting such a double to a byte is undefined, so it is
  // clamped first.
  const auto clamp8 = [](double v) {
    return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
  };
  for (std::size_t y = 0; y < h; ++y) {
    std::uint8_t* out = frame.row(static_cast<int>(y));
    for (std::size_t x = 0; x < w; ++x, out += 4) {
      const double luma = yPlane[y * w + x];
      double cb = 128, cr = 128;
      if (!mono_) {
        // Neighbouring pixels share the chroma sample that covers them, without interpolation. In
        // a 5 x 3 frame in 4:2:0, column 4 of row 2 takes 1 x 3 + 2 = 5, the last of six.
        const std::size_t c = (y >> chromaShiftY_) * cw + (x >> chromaShiftX_);
        cb = uPlane[c];
        cr = vPlane[c];
      }
      // Limited range stretches luma 16..235 to 0..255, and chroma 16..240, centred on 128, by
      // 255/224.
      const double yy = fullRange_ ? luma : (luma - 16) * (255.0 / 219.0);
      const double scale = fullRange_ ? 1.0 : 255.0 / 224.0;
      const double u = (cb - 128) * scale, v = (cr - 128) * scale;
      // Limited-range luma 81, cb 90, cr 240 gives about -1, -0.5 and 254.4, stored as blue 0,
      // green 0, red 254.
      out[0] = clamp8(yy + 1.772 * u);
      out[1] = clamp8(yy - 0.344136 * u - 0.714136 * v);
      out[2] = clamp8(yy + 1.402 * v);
      out[3] = 255;
    }
  }
  return frame;
}

}  // namespace frames
