#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frames/video_frame.h"

namespace measure_tool {

// What an estimator reports after each frame. Values it does not compute stay empty and print
// as null.
struct EstimatorStatus {
  bool fingerCovered = false;
  std::string state;      // the estimator's own state name
  double progress = 0;    // 0 .. 1
  bool finished = false;  // a final reading was reached at this frame
  bool failed = false;    // the estimator gave up at this frame
  std::optional<double> bpm;
  std::optional<double> hrv;
  std::optional<double> stress;
  std::optional<double> sdnn;
  std::optional<double> rmssd;
};

struct EstimatorOptions {
  bool multiCamera = false;  // measure as on a phone whose rear camera has several lenses
};

// A heart-rate estimator fed one frame at a time, in time order.
class Estimator {
 public:
  virtual ~Estimator() = default;
  virtual void appendFrame(const frames::VideoFrame& frame) = 0;
  virtual EstimatorStatus status() const = 0;
};

// The estimators the tool can run, by the name given to --estimator; the first is the default.
std::vector<std::string_view> estimatorNames();
// Nothing for a name that is not in the list.
std::unique_ptr<Estimator> makeEstimator(std::string_view name, const EstimatorOptions& options);

}  // namespace measure_tool
