#include "tools/measure/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace measure_tool {

void ProgressBar::update(const std::string& state, double progress, double mediaSeconds) {
  if (!enabled_) return;
  const int percent = static_cast<int>(std::clamp(progress, 0.0, 1.0) * 100);
  const double tenths = std::isfinite(mediaSeconds) ? std::clamp(mediaSeconds * 10, -1e6, 1e6) : 0;
  const int tenth = static_cast<int>(tenths);
  // Redrawing on every frame would cost more than measuring it.
  if (percent == lastPercent_ && state == lastState_ && tenth == lastTenth_) return;
  lastPercent_ = percent;
  lastState_ = state;
  lastTenth_ = tenth;
  constexpr int kWidth = 30;
  const int filled = percent * kWidth / 100;
  char time[32];
  std::snprintf(time, sizeof time, "%6.1f s", tenth / 10.0);
  out_ << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '-') << "] "
       << (percent < 10    ? "  "
           : percent < 100 ? " "
                           : "")
       << percent << "%  " << time << "  " << state << "\033[K" << std::flush;
  drawn_ = true;
}

void ProgressBar::finish() {
  if (!drawn_) return;
  out_ << "\r\033[K" << std::flush;
  drawn_ = false;
}

}  // namespace measure_tool
