#include "ui/console_history.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
// g++ 12 reports state inside its own <regex> as maybe-uninitialized at -O1 and above (a false
// positive of the compiler's analysis of std::function in the regex automaton). Clang has no such
// warning, and would warn of the unknown name.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

std::string consoleEntry(const core::DateComponents& m, std::string_view text) {
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%d.%d.%d  %d:%d:%d", m.year, m.month, m.day, m.hour, m.minute,
                m.second);
  std::string entry;
  entry.reserve(text.size() + 24);
  entry += '\n';
  entry += stamp;
  entry += '\r';
  entry += text;
  return entry;
}

void ConsoleHistory::append(std::string_view entry) {
  text_.append(entry);
  lengths_.push_back(entry.size());
  while (lengths_.size() > kMaxEntries) {
    start_ += lengths_.front();
    lengths_.pop_front();
  }
  if (start_ > 0 && start_ >= text_.size() / 2) {
    text_.erase(0, start_);
    start_ = 0;
  }
}

void ConsoleHistory::clear() {
  text_.clear();
  text_.shrink_to_fit();
  start_ = 0;
  lengths_.clear();
}

namespace {

std::string escapedWord(std::string_view word) {
  static constexpr std::string_view kLiteral = "$()*[]?^{}|\\";
  std::string out;
  out.reserve(word.size() * 2);
  for (char c : word) {
    if (kLiteral.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::vector<ConsoleMatch> literalMatches(std::string_view text, std::string_view word) {
  std::vector<ConsoleMatch> out;
  auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  auto it = text.begin();
  while (true) {
    it = std::search(it, text.end(), word.begin(), word.end(),
                     [&](char a, char b) { return lower(a) == lower(b); });
    if (it == text.end()) break;
    out.push_back({static_cast<std::size_t>(it - text.begin()), word.size()});
    it += static_cast<std::ptrdiff_t>(word.size());
  }
  return out;
}

}  // namespace

std::vector<ConsoleMatch> consoleSearchMatches(std::string_view text, std::string_view word) {
  if (word.empty()) return {};
  std::regex pattern;
  try {
    pattern = std::regex(escapedWord(word), std::regex::ECMAScript | std::regex::icase);
  } catch (const std::regex_error&) {
    return literalMatches(text, word);
  }
  std::vector<ConsoleMatch> out;
  try {
    for (auto it = std::cregex_iterator(text.data(), text.data() + text.size(), pattern);
         it != std::cregex_iterator(); ++it) {
      // A match of nothing would highlight nothing; the iterator itself steps past it.
      if (it->length() == 0) continue;
      out.push_back(
          {static_cast<std::size_t>(it->position()), static_cast<std::size_t>(it->length())});
    }
  } catch (const std::regex_error&) {
    // Too complex for the matcher on this text: look for the word as it is written.
    return literalMatches(text, word);
  }
  return out;
}
