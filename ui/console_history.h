#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/calendar.h"

// One console entry: a line feed, the moment as "2024.3.7  9:5:41" (no leading zeros, two
// spaces between date and time), a carriage return, the text.
std::string consoleEntry(const core::DateComponents& moment, std::string_view text);

// The console's log, oldest entry first. Only the newest kMaxEntries are kept, so a process that
// logs for days keeps a bounded history; each entry is appended to the kept text in place.
class ConsoleHistory {
 public:
  static constexpr std::size_t kMaxEntries = 5000;

  void append(std::string_view entry);
  void clear();

  bool empty() const { return lengths_.empty(); }
  std::size_t count() const { return lengths_.size(); }
  // Every kept entry joined, as the text area shows it.
  std::string_view text() const { return std::string_view(text_).substr(start_); }

 private:
  // Dropped entries stay at the front of text_ until they are half of it, so dropping the oldest
  // entry does not move the whole history each time.
  std::string text_;
  std::size_t start_ = 0;
  std::deque<std::size_t> lengths_;
};

struct ConsoleMatch {
  std::size_t location = 0;  // bytes into the searched text
  std::size_t length = 0;

  friend bool operator==(const ConsoleMatch&, const ConsoleMatch&) = default;
};

// Where `word` occurs in `text`, in text order, ignoring case. The characters $ ( ) * [ ] ? ^ { }
// | and the backslash stand for themselves; the others keep their pattern meaning ("a.c" finds
// "abc"). A word that still is no valid pattern ("+5") is looked for literally. An empty word
// finds nothing.
std::vector<ConsoleMatch> consoleSearchMatches(std::string_view text, std::string_view word);
