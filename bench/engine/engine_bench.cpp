#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "engine/heart_rate_v2_processor.h"
#include "frames/frame_builder.h"
#include "frames/synthetic_fingertip.h"

namespace {

using engine::Tavrillon_HeartRateV2Processor;
using frames::VideoFrame;
using namespace frames;

// A fingertip as a phone sees it: a little noise, drift, jitter and the odd dropped frame.
SyntheticFingertipOptions realisticFingertip(double seconds) {
  SyntheticFingertipOptions options;
  options.bpm = 72;
  options.noise = 0.05;
  options.pixelNoise = 3;
  options.wanderAmplitude = 0.002;
  options.frameJitterMs = 3;
  options.droppedFrameRate = 0.02;
  options.durationSeconds = seconds;
  return options;
}

void BM_RegionSampling(benchmark::State& state) {
  const VideoFrame frame = frameWithRegionMean(1.0, {200.3, 50.7, 40.1});
  Tavrillon_HeartRateV2Processor processor;
  double red = 0, green = 0, blue = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(processor.readROIAverageFromSampleBuffer(frame, red, green, blue));
    benchmark::DoNotOptimize(red);
  }
}
BENCHMARK(BM_RegionSampling);

// A processor 14 s into a covered stretch: full buffers, analysing on every frame.
Tavrillon_HeartRateV2Processor warmedProcessor(SyntheticFingertipSignal& signal) {
  Tavrillon_HeartRateV2Processor processor;
  while (processor.timestamps.size() < Tavrillon_HeartRateV2Processor::kMaximumSamples) {
    processor.appendSampleBuffer(*signal.nextFrame());
  }
  return processor;
}

// The first analysis over a buffer's times makes the sines and cosines the second (the other
// channel, over the same times) finds ready.
void BM_ChannelAnalysis(benchmark::State& state) {
  const bool first = state.range(0) == 0;
  SyntheticFingertipSignal signal(realisticFingertip(20));
  const Tavrillon_HeartRateV2Processor warmed = warmedProcessor(signal);
  // The same buffers in a processor that has analysed nothing yet.
  Tavrillon_HeartRateV2Processor prepared;
  prepared.timestamps = warmed.timestamps;
  prepared.redSamples = warmed.redSamples;
  prepared.greenSamples = warmed.greenSamples;
  prepared.averageFPS = warmed.averageFPS;
  Tavrillon_HeartRateV2Processor processor = prepared;
  processor.analysisForSamples(processor.greenSamples, "green");
  for (auto _ : state) {
    if (first) {
      state.PauseTiming();
      processor = prepared;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(processor.analysisForSamples(processor.redSamples, "red"));
  }
}
BENCHMARK(BM_ChannelAnalysis)->ArgName("second")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SteadyStateFrameStep(benchmark::State& state) {
  SyntheticFingertipSignal signal(realisticFingertip(3600));
  const Tavrillon_HeartRateV2Processor warmed = warmedProcessor(signal);
  // Frames after the warm-up; the stretch is restarted from the warmed state before it reaches
  // the 35 s time-out, after which nothing would be analysed.
  std::vector<VideoFrame> frames;
  for (int k = 0; k < 450; ++k) frames.push_back(*signal.nextFrame());
  Tavrillon_HeartRateV2Processor processor = warmed;
  std::size_t next = 0;
  for (auto _ : state) {
    if (next == frames.size()) {
      state.PauseTiming();
      processor = warmed;
      next = 0;
      state.ResumeTiming();
    }
    processor.appendSampleBuffer(frames[next++]);
  }
  if (processor.measurementState == engine::HeartRateV2MeasurementState::failed) {
    state.SkipWithError("the stretch timed out: nothing was analysed");
  }
}
BENCHMARK(BM_SteadyStateFrameStep)->Unit(benchmark::kMicrosecond);

// A buffer whose first 4 s carry no pulse: neither channel's chain covers it
// ("incompleteSequenceCoverage"), so every step also analyses the recent windows.
void BM_FallbackFrameStep(benchmark::State& state) {
  SyntheticFingertipOptions options;
  options.bpm = 75;
  options.durationSeconds = 15;
  SyntheticFingertipSignal signal(options);
  Tavrillon_HeartRateV2Processor prepared;
  std::optional<VideoFrame> last;
  while (std::optional<SyntheticColourSample> sample = signal.nextSample()) {
    if (prepared.timestamps.size() == Tavrillon_HeartRateV2Processor::kMaximumSamples - 1) {
      last = frameWithRegionMean(sample->time, sample->colour);
      break;
    }
    const ColourMean colour = sample->time < 4.5 ? ColourMean{198, 49.5, 40} : sample->colour;
    prepared.appendSampleBuffer(frameWithRegionMean(sample->time, colour));
  }
  prepared.recentBPMs.clear();
  Tavrillon_HeartRateV2Processor processor = prepared;
  processor.appendSampleBuffer(*last);
  if (!processor.recentWindowFallbackUsed)
    state.SkipWithError("the step did not take the fallback");
  for (auto _ : state) {
    state.PauseTiming();
    processor = prepared;
    state.ResumeTiming();
    processor.appendSampleBuffer(*last);
  }
}
BENCHMARK(BM_FallbackFrameStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
