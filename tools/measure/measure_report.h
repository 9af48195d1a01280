#pragma once

#include <optional>
#include <string>

#include "tools/measure/estimator.h"

namespace measure_tool {

struct MeasurementOutcome {
  EstimatorStatus last;           // the status after the final frame fed
  std::optional<double> seconds;  // final frame's time from the first covered frame
  long frames = 0;
};

// {"finished":…,"bpm":…,"hrv":…,"stress":…,"sdnn":…,"rmssd":…,"seconds":…,"state":…,"frames":…}
// with the values of a final reading, null where there is none.
std::string jsonLine(const MeasurementOutcome& outcome);
// One line for a person.
std::string summaryLine(const MeasurementOutcome& outcome);

}  // namespace measure_tool
