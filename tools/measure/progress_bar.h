#pragma once

#include <ostream>
#include <string>

namespace measure_tool {

// A one-line bar with the measurement state, redrawn in place on a terminal; silent when off.
class ProgressBar {
 public:
  ProgressBar(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}
  ~ProgressBar() { finish(); }

  void update(const std::string& state, double progress, double mediaSeconds);
  // Clears the line so that what follows starts on an empty one.
  void finish();

 private:
  std::ostream& out_;
  bool enabled_;
  bool drawn_ = false;
  std::string lastState_;
  int lastPercent_ = -1;
  int lastTenth_ = -1;
};

}  // namespace measure_tool
