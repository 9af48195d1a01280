#include "tools/measure/estimator.h"

#include <functional>

#include "engine/heart_rate_v2_processor.h"

namespace measure_tool {

namespace {

// The engine that produces every reading a user sees.
class MainEngineEstimator final : public Estimator {
 public:
  explicit MainEngineEstimator(const EstimatorOptions& options) {
    processor_.configureForMultiCameraMeasurement(options.multiCamera);
  }

  void appendFrame(const engine::VideoFrame& frame) override {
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

struct EstimatorEntry {
  std::string_view name;
  std::function<std::unique_ptr<Estimator>(const EstimatorOptions&)> make;
};

const std::vector<EstimatorEntry>& estimators() {
  static const std::vector<EstimatorEntry> entries = {
      {"main", [](const EstimatorOptions& o) { return std::make_unique<MainEngineEstimator>(o); }},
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
