#include "platform/core/bounded_json.h"

#include <charconv>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

namespace core {

namespace {

// Thrown from the parser's callback to stop at the first level too deep rather than scan the
// remaining megabytes of a hostile document; caught in readJson, never leaves this file.
struct NestedTooDeep {};

// The settings file holds years of records (megabytes) and is read before the first frame, so a
// well-formed document is read by a parser of this file's own, straight into Values. It takes
// only what the library's parser takes, and gives the same value for it: the same kinds (a
// number without fraction or exponent is unsigned when not negative, signed when negative, a
// double when it does not fit), the same doubles (both round correctly), strings checked as
// UTF-8 the same way. Whatever it is unsure of (a byte order mark, a repeated key, a number
// outside a double's range) it leaves to the library, as it does every failure, so that a
// damaged document is judged and reported by the library alone.
class FastReader {
 public:
  // One list of elements for each level a document may have, made at once so that the list of a
  // level stays where it is while the levels inside it are read.
  explicit FastReader(std::string_view text)
      : p_(text.data()),
        end_(text.data() + text.size()),
        values_(kMaxJsonDepth),
        members_(kMaxJsonDepth) {}

  std::optional<Value> document() {
    if (p_ != end_ && static_cast<unsigned char>(*p_) == 0xEF) return std::nullopt;  // a BOM
    Value value;
    skipSpace();
    if (!readValue(value, 0)) return std::nullopt;
    skipSpace();
    if (p_ != end_) return std::nullopt;
    return value;
  }

 private:
  using Members = Value::object_t::Container;

  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word)
      return false;
    p_ += word.size();
    return true;
  }

  // `depth`: the arrays and objects open around this value.
  bool readValue(Value& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return readObject(out, depth);
      case '[':
        return readArray(out, depth);
      case '"': {
        std::string s;
        if (!readString(s)) return false;
        out = Value(std::move(s));
        return true;
      }
      case 't':
        if (!literal("true")) return false;
        out = Value(true);
        return true;
      case 'f':
        if (!literal("false")) return false;
        out = Value(false);
        return true;
      case 'n':
        if (!literal("null")) return false;
        out = Value(nullptr);
        return true;
      default:
        return readNumber(out);
    }
  }

  // From the opening bracket to the closing one, `readElement` reading each element where it
  // starts.
  template <typename ReadElement>
  bool readElements(char close, ReadElement readElement) {
    ++p_;
    skipSpace();
    if (p_ != end_ && *p_ == close) {
      ++p_;
      return true;
    }
    for (;;) {
      if (!readElement()) return false;
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == close) {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      skipSpace();
    }
  }

  // Levels deeper than the limit are the library's to refuse.
  bool readArray(Value& out, int depth) {
    if (depth >= kMaxJsonDepth) return false;
    std::vector<Value>& items = values_[static_cast<std::size_t>(depth)];
    const std::size_t first = items.size();
    const bool read = readElements(']', [&] {
      items.emplace_back();
      return readValue(items.back(), depth + 1);
    });
    if (!read) return false;
    out = Value::array();
    auto& array = out.get_ref<Value::array_t&>();
    array.reserve(items.size() - first);
    for (std::size_t i = first; i < items.size(); ++i) array.push_back(std::move(items[i]));
    items.resize(first);
    return true;
  }

  bool readObject(Value& out, int depth) {
    if (depth >= kMaxJsonDepth) return false;
    std::vector<std::pair<std::string, Value>>& members = members_[static_cast<std::size_t>(depth)];
    const std::size_t first = members.size();
    const bool read = readElements('}', [&] {
      if (p_ == end_ || *p_ != '"') return false;
      members.emplace_back();
      std::string& key = members.back().first;
      if (!readString(key)) return false;
      // The library keeps a repeated key's first place with its last value; rare enough to
      // leave to it.
      for (std::size_t i = first; i + 1 < members.size(); ++i)
        if (members[i].first == key) return false;
      skipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skipSpace();
      return readValue(members.back().second, depth + 1);
    });
    if (!read) return false;
    out = Value::object();
    // Each key was checked against the others above, so they go in without a search; in the
    // order of the text, at their final size (a key kept const moves only by copying).
    Members& object = out.get_ref<Value::object_t&>();
    object.reserve(members.size() - first);
    for (std::size_t i = first; i < members.size(); ++i)
      object.emplace_back(std::move(members[i].first), std::move(members[i].second));
    members.resize(first);
    return true;
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool readHex4(std::uint32_t& unit) {
    if (end_ - p_ < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = hexDigit(p_[i]);
      if (d < 0) return false;
      unit = unit << 4 | static_cast<std::uint32_t>(d);
    }
    p_ += 4;
    return true;
  }

  static void appendUtf8(std::string& s, std::uint32_t cp) {
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | cp >> 6);
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      s += static_cast<char>(0xE0 | cp >> 12);
      s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | cp >> 18);
      s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // After a backslash.
  bool readEscape(std::string& s) {
    if (p_ == end_) return false;
    const char c = *p_++;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        s += c;
        return true;
      case 'b':
        s += '\b';
        return true;
      case 'f':
        s += '\f';
        return true;
      case 'n':
        s += '\n';
        return true;
      case 'r':
        s += '\r';
        return true;
      case 't':
        s += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    std::uint32_t cp = 0;
    if (!readHex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a second half alone
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      std::uint32_t low = 0;
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      if (!readHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(s, cp);
    return true;
  }

  // The bytes of one character of two to four bytes, `lead` its first, as RFC 3629 allows them:
  // no overlong form, no surrogate, nothing past U+10FFFF.
  bool readMultibyte(unsigned char lead) {
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    int continuation = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuation = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuation = 2;
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuation = 3;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (end_ - p_ < continuation) return false;
    for (int i = 0; i < continuation; ++i) {
      const auto b = static_cast<unsigned char>(p_[i]);
      if (b < lo || b > hi) return false;
      lo = 0x80;
      hi = 0xBF;
    }
    p_ += continuation;
    return true;
  }

  bool readString(std::string& s) {
    ++p_;  // the opening quote
    for (;;) {
      const char* run = p_;
      while (p_ != end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20) break;
        if (c < 0x80) {
          ++p_;
        } else {
          ++p_;
          if (!readMultibyte(c)) return false;
        }
      }
      s.append(run, p_);
      if (p_ == end_) return false;
      const char c = *p_++;
      if (c == '"') return true;
      if (c != '\\') return false;  // a control character
      if (!readEscape(s)) return false;
    }
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  bool readNumber(Value& out) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_ || !isDigit(*p_)) return false;
    std::uint64_t magnitude = 0;
    bool fits = true;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && isDigit(*p_)) {
        const auto d = static_cast<std::uint64_t>(*p_ - '0');
        if (magnitude > (UINT64_MAX - d) / 10) fits = false;
        if (fits) magnitude = magnitude * 10 + d;
        ++p_;
      }
    }
    bool integral = true;
    if (p_ != end_ && *p_ == '.') {
      integral = false;
      ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ != end_ && isDigit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integral = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ != end_ && isDigit(*p_)) ++p_;
    }
    if (integral && fits) {
      if (!negative) {
        out = Value(magnitude);
        return true;
      }
      constexpr auto kMinMagnitude = static_cast<std::uint64_t>(INT64_MAX) + 1;
      if (magnitude < kMinMagnitude) {
        out = Value(-static_cast<std::int64_t>(magnitude));
        return true;
      }
      if (magnitude == kMinMagnitude) {
        out = Value(INT64_MIN);
        return true;
      }
    }
    double d = 0;
    const auto [end, error] = std::from_chars(start, p_, d);
    // Out of a double's range the library keeps what strtod makes of it; rare enough to leave.
    if (error != std::errc() || end != p_) return false;
    out = Value(d);
    return true;
  }

  const char* p_;
  const char* end_;
  // The elements of the arrays and objects being read, by level.
  std::vector<std::vector<Value>> values_;
  std::vector<std::vector<std::pair<std::string, Value>>> members_;
};

}  // namespace

std::string JsonReading::reason() const {
  switch (failure) {
    case Failure::kNone:
      return {};
    case Failure::kTooDeep:
      return "nested too deep (more than " + std::to_string(kMaxJsonDepth) + " levels, at byte " +
             std::to_string(byte) + ")";
    case Failure::kSyntax:
      return "not valid JSON (at byte " + std::to_string(byte) + ")";
  }
  return {};
}

JsonReading readJson(std::string_view text) {
  JsonReading reading;
  reading.value = FastReader(text).document();
  if (reading.value) return reading;
  // The callback sees each container as it opens, at the depth of its parent's contents (0 for
  // the document itself); the parser counts no bytes for us, so the offset of the refused
  // bracket is found by a scan of the text only in that rare case.
  auto refuseDeep = [](int depth, Value::parse_event_t event, Value&) {
    if ((event == Value::parse_event_t::object_start ||
         event == Value::parse_event_t::array_start) &&
        depth >= kMaxJsonDepth) {
      throw NestedTooDeep{};
    }
    return true;
  };
  try {
    reading.value = Value::parse(text, refuseDeep, /*allow_exceptions=*/true);
  } catch (const NestedTooDeep&) {
    reading.failure = JsonReading::Failure::kTooDeep;
  } catch (const Value::parse_error& e) {
    reading.failure = JsonReading::Failure::kSyntax;
    reading.byte = e.byte;
  } catch (const Value::exception&) {
    reading.failure = JsonReading::Failure::kSyntax;
  }
  if (reading.tooDeep()) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (inString) {
        if (c == '\\') {
          ++i;
        } else if (c == '"') {
          inString = false;
        }
      } else if (c == '"') {
        inString = true;
      } else if (c == '[' || c == '{') {
        if (++depth > kMaxJsonDepth) {
          reading.byte = i;
          break;
        }
      } else if (c == ']' || c == '}') {
        --depth;
      }
    }
  }
  return reading;
}

}  // namespace core
