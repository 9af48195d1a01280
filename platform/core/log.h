#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

// Writes `line` and a newline to standard output in one write, so lines from several threads
// never interleave. Never put a secret, token or the user's own text in a line.
void log(std::string_view line);

// While alive, keeps a copy of every logged line (they still reach standard output). Lets a test
// check that a failure was reported. Captures nest.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  bool contains(std::string_view fragment) const;

 private:
  friend void log(std::string_view line);
  std::vector<std::string> lines_;
};

}  // namespace core
