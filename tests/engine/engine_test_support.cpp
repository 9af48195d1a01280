#include "engine_test_support.h"

#include <utility>

namespace engine::testing {

frames::VideoFrame frameOfColour(double time, double red, double green, double blue) {
  return frames::frameWithRegionMean(time, {red, green, blue});
}

frames::VideoFrame coveredFrame(double time) {
  return frameOfColour(time, 200, 50, 40);
}

MeasurementRun runMeasurement(const frames::SyntheticFingertipOptions& options, bool multiCamera) {
  MeasurementRun run;
  run.processor.configureForMultiCameraMeasurement(multiCamera);
  frames::SyntheticFingertipSignal signal(options);
  while (const std::optional<frames::SyntheticColourSample> sample = signal.nextSample()) {
    run.processor.appendSampleBuffer(frames::frameWithRegionMean(sample->time, sample->colour));
    ++run.frames;
    run.endTime = sample->time;
    if (!run.covered && run.processor.fingerCovered) {
      run.covered = true;
      run.firstCoveredTime = sample->time;
    }
    const HeartRateV2MeasurementState state = run.processor.measurementState;
    if (state == HeartRateV2MeasurementState::finished ||
        state == HeartRateV2MeasurementState::failed) {
      break;
    }
  }
  return run;
}

SampledSignal sampledSignal(const frames::SyntheticFingertipOptions& options) {
  SampledSignal sampled;
  for (const frames::SyntheticColourSample& s :
       frames::SyntheticFingertipSignal(options).recording()) {
    sampled.times.push_back(s.time);
    sampled.red.push_back(s.colour.red);
    sampled.green.push_back(s.colour.green);
  }
  return sampled;
}

void loadBuffers(Tavrillon_HeartRateV2Processor& processor, const SampledSignal& signal) {
  processor.timestamps = signal.times;
  processor.redSamples = signal.red;
  processor.greenSamples = signal.green;
  processor.updateTimingMetrics();
}

HeartRateV2ChannelAnalysis usableRecord(std::vector<double> confirmedRRs) {
  HeartRateV2ChannelAnalysis record;
  record.usable = true;
  record.failureStage = failure_stage::kNone;
  record.medianRR = Tavrillon_HeartRateV2Processor::medianOf(confirmedRRs);
  record.rawRRs = confirmedRRs;
  record.confirmedRRs = std::move(confirmedRRs);
  record.periodicityScore = 0.9;
  record.selectedPeriodMs = record.medianRR;
  return record;
}

}  // namespace engine::testing
