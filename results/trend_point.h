#pragma once

#include <optional>
#include <string>
#include <vector>

#include "health/health_data_store.h"
#include "platform/core/date.h"

// One reading on its way to the trend card's chart and summary: a cached record of the
// application or a sample of the local sample store.
struct Tavrillon_TrendPoint_QX {
  core::Date date;
  // The plotted value (the systolic one for blood pressure).
  double value = 0;
  // The diastolic value of a blood-pressure reading; absent for every other kind.
  std::optional<double> secondaryValue;
};

namespace trend_points {

// The points of local samples, in their order. A sample written from one of the application's
// own records is left out (its cached record is plotted already), and so is one without a
// finite value: the store keeps an infinite value as it was given, and it would otherwise reach
// the summary as "inf". A secondary value that is not finite counts as absent.
std::vector<Tavrillon_TrendPoint_QX> fromSamples(
    const std::vector<Tavrillon_HealthSampleValue_QX>& samples);

// A summary value with `digits` decimals (none when negative), rounded as printf rounds: 72.5
// with no decimals reads "72".
std::string summaryText(double value, int digits);

}  // namespace trend_points
