#include "tools/measure/estimator.h"

#include <algorithm>
#include <functional>

#include "engine/bandpass/heart_rate_kit_algorithm.h"
#include "engine/heart_rate_v2_processor.h"

namespace measure_tool {

namespace {

// The engine that produces every reading a user sees.
class MainEngineEstimator final : public Estimator {
 public:
  explicit MainEngineEstimator(const EstimatorOptions& options) {
    processor_.configureForMultiCameraMeasurement(options.multiCamera);
  }

  void appendFrame(const frames::VideoFrame& frame) override {
    processor_.appendSampleBuffer(frame);
  }

  EstimatorStatus status() const override {
    using State = engine::HeartRateV2MeasurementState;
    EstimatorStatus status;
    status.fingerCovered = processor_.fingerCovered;
    status.state = std::string(engine::nameOf(processor_.measurementState));
    status.progress = processor_.measurementProgress;
    status.finished = processor_.measurementState == State::finished;
    status.failed = processor_.measurementState == State::failed;
    if (processor_.isFinalResultDetermined) {
      status.bpm = processor_.bpm;
      status.hrv = processor_.hrv;
      status.stress = processor_.stress;
      status.sdnn = processor_.sdnn;
      status.rmssd = processor_.rmssd;
    }
    return status;
  }

 private:
  engine::Tavrillon_HeartRateV2Processor processor_;
};

// The band-pass estimator: the whole frame's mean colour, no finger test, no variability. Every
// frame counts as covered; the reading is final once the smoothed rate has settled.
class BandpassEstimator final : public Estimator {
 public:
  void appendFrame(const frames::VideoFrame& frame) override {
    algorithm_.newFrameDetectedWithAverageColor(engine::bandpass::hrm_hrkAverageColorPrecise(
        frame.pixels, frame.width, frame.height, frame.bytesPerRow, 32));
  }

  EstimatorStatus status() const override {
    EstimatorStatus status;
    status.fingerCovered = true;
    const bool calibrated = algorithm_.isCalibrationOver();
    status.finished = algorithm_.shouldShowLatestResult();
    status.state = status.finished ? "settled" : calibrated ? "counting" : "calibrating";
    const double calibration = algorithm_.calibrationDuration();
    status.progress =
        status.finished ? 1.0 : std::min(0.99, algorithm_.framesCounter() / (2.0 * calibration));
    if (status.finished) status.bpm = algorithm_.bpmLatestResult();
    return status;
  }

 private:
  // The estimator evaluates its flags on request and stores them, so asking is not const.
  mutable engine::bandpass::Tavrillon_HeartRateKit_Algorithm algorithm_;
};

struct EstimatorEntry {
  std::string_view name;
  std::function<std::unique_ptr<Estimator>(const EstimatorOptions&)> make;
};

const std::vector<EstimatorEntry>& estimators() {
  static const std::vector<EstimatorEntry> entries = {
      {"main", [](const EstimatorOptions& o) { return std::make_unique<MainEngineEstimator>(o); }},
      {"bandpass", [](const EstimatorOptions&) { return std::make_unique<BandpassEstimator>(); }},
  };
  return entries;
}

}  // namespace

std::vector<std::string_view> estimatorNames() {
  std::vector<std::string_view> names;
  for (const EstimatorEntry& entry : estimators()) names.push_back(entry.name);
  return names;
}

std::unique_ptr<Estimator> makeEstimator(std::string_view name, const EstimatorOptions& options) {
  for (const EstimatorEntry& entry : estimators()) {
    if (entry.name == name) return entry.make(options);
  }
  return nullptr;
}

}  // namespace measure_tool
