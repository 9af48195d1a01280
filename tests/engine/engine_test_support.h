#pragma once

#include <vector>

#include "engine/heart_rate_v2_processor.h"
#include "frames/frame_builder.h"
#include "frames/synthetic_fingertip.h"

namespace engine::testing {

// A frame whose centre region reads as the given colour.
frames::VideoFrame frameOfColour(double time, double red, double green, double blue);
// A covered frame of a fingertip without pulse.
frames::VideoFrame coveredFrame(double time);

// Runs a generated recording through a processor until the final reading, a failure or the end
// of the stream. The processor keeps its state for inspection.
struct MeasurementRun {
  Tavrillon_HeartRateV2Processor processor;
  bool covered = false;  // some frame was covered
  double firstCoveredTime = 0;
  double endTime = 0;  // time of the frame that ended the run
  int frames = 0;
};
MeasurementRun runMeasurement(const frames::SyntheticFingertipOptions& options,
                              bool multiCamera = false);

// A pulse signal sampled at 30 frames a second: values and times, for the analysis operations.
struct SampledSignal {
  std::vector<double> times;
  std::vector<double> red;
  std::vector<double> green;
};
SampledSignal sampledSignal(const frames::SyntheticFingertipOptions& options);
// Loads a sampled signal into a processor's buffers and timing, as frames would.
void loadBuffers(Tavrillon_HeartRateV2Processor& processor, const SampledSignal& signal);

// A usable record with the given confirmed intervals and their median.
HeartRateV2ChannelAnalysis usableRecord(std::vector<double> confirmedRRs);

}  // namespace engine::testing
