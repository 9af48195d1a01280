#include "basics/strings_table.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/core/file_io.h"
#include "platform/core/log.h"

namespace {

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Parser {
 public:
  Parser(std::string_view text, std::string_view source) : text_(text), source_(source) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  Tavrillon_StringsTable run() {
    Tavrillon_StringsTable table;
    for (;;) {
      if (!skipSpaceAndComments()) return table;
      if (atEnd()) return table;
      const std::size_t entryLine = line_;
      entryStart_ = lastTokenEnd_ = pos_;
      std::string problem;
      if (auto entry = parseEntry(problem)) {
        table.insert_or_assign(std::move(entry->first), std::move(entry->second));
        continue;
      }
      report(entryLine, problem);
      if (!recover()) return table;
    }
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  void advance() {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }

  void report(std::size_t line, const std::string& problem) const {
    core::log("[Strings] " + std::string(source_) + ":" + std::to_string(line) + ": " + problem);
  }

  // False after an unterminated block comment, which swallows the rest of the text.
  bool skipSpaceAndComments() {
    while (!atEnd()) {
      const char c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        advance();
      } else if (text_.substr(pos_, 2) == "//") {
        while (!atEnd() && peek() != '\n') advance();
      } else if (text_.substr(pos_, 2) == "/*") {
        const std::size_t start = line_;
        const auto close = text_.find("*/", pos_ + 2);
        if (close == std::string_view::npos) {
          report(start, "unterminated comment");
          return false;
        }
        while (pos_ < close + 2) advance();
      } else {
        return true;
      }
    }
    return true;
  }

  std::optional<std::pair<std::string, std::string>> parseEntry(std::string& problem) {
    auto key = parseQuoted(problem, "key");
    if (!key) return std::nullopt;
    if (!expect('=', "'=' after the key", problem)) return std::nullopt;
    auto value = parseQuoted(problem, "value");
    if (!value) return std::nullopt;
    if (!expect(';', "';' after the value", problem)) return std::nullopt;
    return std::make_pair(std::move(*key), std::move(*value));
  }

  bool expect(char wanted, const char* what, std::string& problem) {
    skipSpaceAndComments();
    if (atEnd() || peek() != wanted) {
      problem = std::string("expected ") + what;
      return false;
    }
    lastTokenEnd_ = pos_ + 1;
    advance();
    return true;
  }

  std::optional<std::string> parseQuoted(std::string& problem, const char* what) {
    skipSpaceAndComments();
    if (atEnd() || peek() != '"') {
      problem = std::string("expected a quoted ") + what;
      return std::nullopt;
    }
    advance();
    std::string out;
    // A high surrogate waiting for its low half; 0 while none waits (none is 0).
    std::uint32_t highSurrogate = 0;
    auto flushSurrogate = [&] {
      if (highSurrogate != 0) appendUtf8(out, 0xFFFD);
      highSurrogate = 0;
    };
    while (!atEnd()) {
      const char c = peek();
      if (c == '"') {
        flushSurrogate();
        lastTokenEnd_ = pos_ + 1;
        advance();
        return out;
      }
      advance();
      if (c != '\\') {
        flushSurrogate();
        out.push_back(c);
        continue;
      }
      if (atEnd()) break;
      const char e = peek();
      advance();
      if (e == 'U' || e == 'u') {
        std::uint32_t unit = 0;
        int digits = 0;
        for (; digits < 4 && !atEnd() && hexDigit(peek()) >= 0; ++digits) {
          unit = unit * 16 + static_cast<std::uint32_t>(hexDigit(peek()));
          advance();
        }
        if (digits == 0) {
          problem = "\\U without hexadecimal digits";
          return std::nullopt;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          flushSurrogate();
          highSurrogate = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate != 0) {
          appendUtf8(out, 0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
          highSurrogate = 0;
        } else {
          flushSurrogate();
          appendUtf8(out, unit);
        }
        continue;
      }
      flushSurrogate();
      if (e >= '0' && e <= '7') {
        std::uint32_t value = static_cast<std::uint32_t>(e - '0');
        for (int k = 1; k < 3 && !atEnd() && peek() >= '0' && peek() <= '7'; ++k) {
          value = value * 8 + static_cast<std::uint32_t>(peek() - '0');
          advance();
        }
        appendUtf8(out, value);
        continue;
      }
      switch (e) {
        case 'n':
          out.push_back('\n');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 'a':
          out.push_back('\a');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'v':
          out.push_back('\v');
          break;
        default:
          out.push_back(e);
          break;  // \" \\ \' and any other character stand for themselves
      }
    }
    problem = std::string("unterminated quoted ") + what;
    return std::nullopt;
  }

  // Resumes at the next line. When the offending token already starts a later line than the
  // entry's last good token (a missing ';' before the next entry), parsing resumes at it.
  bool recover() {
    if (pos_ > entryStart_ &&
        text_.substr(lastTokenEnd_, pos_ - lastTokenEnd_).find('\n') != std::string_view::npos) {
      return true;
    }
    while (!atEnd() && peek() != '\n') advance();
    return !atEnd();
  }

  std::string_view text_;
  std::string_view source_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t entryStart_ = 0;
  std::size_t lastTokenEnd_ = 0;
};

struct CachedTable {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  std::shared_ptr<const Tavrillon_StringsTable> table;
};

// Every shown text goes through a lookup, so tables are parsed once per version of the file.
struct TableCache {
  std::mutex mutex;
  std::map<std::filesystem::path, CachedTable> tables;

  static TableCache& shared() {
    static TableCache cache;
    return cache;
  }
};

}  // namespace

Tavrillon_StringsTable parseStringsTable(std::string_view text, std::string_view sourceName) {
  return Parser(text, sourceName).run();
}

std::shared_ptr<const Tavrillon_StringsTable> loadStringsTable(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return nullptr;
  const auto modified = std::filesystem::last_write_time(file, ec);
  if (ec) return nullptr;

  auto& cache = TableCache::shared();
  {
    std::lock_guard lock(cache.mutex);
    auto it = cache.tables.find(file);
    if (it != cache.tables.end() && it->second.size == size && it->second.modified == modified) {
      return it->second.table;
    }
  }
  std::string text;
  if (core::readWholeFile(file, text) != core::ReadStatus::kOk) return nullptr;
  auto table =
      std::make_shared<const Tavrillon_StringsTable>(parseStringsTable(text, file.string()));
  std::lock_guard lock(cache.mutex);
  cache.tables[file] = CachedTable{size, modified, table};
  return table;
}
