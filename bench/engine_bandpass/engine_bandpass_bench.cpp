#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/bandpass/butterworth.h"
#include "engine/bandpass/heart_rate_kit_algorithm.h"

namespace {

using engine::bandpass::RGBAColor;
using engine::bandpass::Tavrillon_HeartRateKit_Algorithm;

// Thirty seconds of a 75-a-minute fingertip at 30 frames a second.
std::vector<double> measurementGreen() {
  std::vector<double> green;
  for (int i = 0; i < 900; ++i) {
    const double phase = std::fmod(i * 75.0 / 60 / 30, 1.0);
    green.push_back(0.2 - 0.002 * std::exp(-0.5 * std::pow((phase - 0.2) / 0.07, 2)));
  }
  return green;
}

// One frame step, averaged over whole measurements (the estimator has no reset).
void BM_FrameStep(benchmark::State& state) {
  const std::vector<double> green = measurementGreen();
  for (auto _ : state) {
    Tavrillon_HeartRateKit_Algorithm algorithm;
    for (double g : green) algorithm.newFrameDetectedWithAverageColor(RGBAColor{0.8, g, 0.1, 1});
    benchmark::DoNotOptimize(algorithm.shouldShowLatestResult());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(green.size()));
}
BENCHMARK(BM_FrameStep);

void BM_FilterWindow(benchmark::State& state) {
  const engine::bandpass::FilterCoefficients filter =
      engine::bandpass::designBandPassFilter(0.04, 0.2, 5);
  std::vector<double> window = measurementGreen();
  window.resize(61);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        engine::bandpass::filterSignal(10, filter.denominator, filter.numerator, window));
  }
}
BENCHMARK(BM_FilterWindow);

void BM_DesignFilter(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine::bandpass::designBandPassFilter(0.04, 0.2, 5));
  }
}
BENCHMARK(BM_DesignFilter);

}  // namespace

BENCHMARK_MAIN();
