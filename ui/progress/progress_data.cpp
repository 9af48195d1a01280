#include "ui/progress/progress_data.h"

#include <algorithm>
#include <cmath>

namespace vx_progress {
namespace {

constexpr double kTurn = 2 * std::numbers::pi;

double withinOneTurn(double sweep) {
  if (std::isnan(sweep)) return 0;
  return std::clamp(sweep, 0.0, kTurn);
}

}  // namespace

double arcSweep(const VXData& data) {
  return withinOneTurn(data.endAngle + kTurn - data.startAngle);
}

double dotSweep(const VXData& data) {
  if (data.startAngle == data.endAngle) return kTurn;
  return withinOneTurn(kTurn - std::fabs(data.endAngle) - data.startAngle);
}

double clampedProgress(double progress) {
  if (std::isnan(progress)) return 0;
  return std::clamp(progress, 0.0, 1.0);
}

}  // namespace vx_progress
