#include "results/trend_point.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace trend_points {

std::vector<Tavrillon_TrendPoint_QX> fromSamples(
    const std::vector<Tavrillon_HealthSampleValue_QX>& samples) {
  std::vector<Tavrillon_TrendPoint_QX> points;
  points.reserve(samples.size());
  for (const auto& sample : samples) {
    if (sample.hasAppRecordID || !sample.value || !std::isfinite(*sample.value)) continue;
    Tavrillon_TrendPoint_QX point{sample.startDate, *sample.value, std::nullopt};
    if (sample.secondaryValue && std::isfinite(*sample.secondaryValue))
      point.secondaryValue = sample.secondaryValue;
    points.push_back(point);
  }
  return points;
}

std::string summaryText(double value, int digits) {
  char text[512];
  std::snprintf(text, sizeof text, "%.*f", std::max(digits, 0), value);
  return text;
}

}  // namespace trend_points
