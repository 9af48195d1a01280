#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/heart_rate_v2_processor.h"

namespace engine {

namespace {

constexpr double kWindowDurations[] = {12, 8};
constexpr double kMinimumWindowSeconds = 8;
constexpr std::size_t kMinimumWindowSamples = 90;

}  // namespace

bool Tavrillon_HeartRateV2Processor::acceptsRecentWindowAnalysis(
    const HeartRateV2ChannelAnalysis& w) const {
  if (!w.usable || w.confirmedRRs.size() <= 6) return false;
  const double m = w.medianRR;
  const double rate = m > 0 ? 60000 / m : 0;
  if (!(rate >= 55 && rate <= 120 && m >= 500 && m <= 1100)) return false;
  const double mad =
      Tavrillon_HeartRateV2Processor::medianAbsoluteDeviationForValues(w.confirmedRRs, m);
  if (!(m > 0 && mad / m <= 0.18)) return false;
  return std::all_of(recentBPMs.begin(), recentBPMs.end(),
                     [&](double b) { return std::abs(b - rate) <= 10; });
}

HeartRateV2ChannelAnalysis
Tavrillon_HeartRateV2Processor::recentStableFallbackAnalysisForRedAnalysis(
    const HeartRateV2ChannelAnalysis& red, const HeartRateV2ChannelAnalysis& green) {
  if (!shouldAttemptRecentFallbackForAnalysis(red) &&
      !shouldAttemptRecentFallbackForAnalysis(green)) {
    return {};
  }
  for (double duration : kWindowDurations) {
    HeartRateV2ChannelAnalysis windows[] = {
        recentWindowAnalysisForSamples(greenSamples, channel_name::kGreen, duration),
        recentWindowAnalysisForSamples(redSamples, channel_name::kRed, duration)};
    HeartRateV2ChannelAnalysis* choice = nullptr;
    for (HeartRateV2ChannelAnalysis& w : windows) {
      if (!acceptsRecentWindowAnalysis(w)) continue;
      if (!choice || w.qualityScore > choice->qualityScore) choice = &w;
    }
    if (choice) {
      choice->usable = true;
      choice->recentWindowFallbackUsed = true;
      return std::move(*choice);
    }
  }
  return {};
}

bool Tavrillon_HeartRateV2Processor::shouldAttemptRecentFallbackForAnalysis(
    const HeartRateV2ChannelAnalysis& analysis) {
  return !analysis.usable && (analysis.failureStage == failure_stage::kIncompleteSequenceCoverage ||
                              analysis.failureStage == failure_stage::kNoReliablePeakSequence);
}

HeartRateV2ChannelAnalysis Tavrillon_HeartRateV2Processor::recentWindowAnalysisForSamples(
    const std::vector<double>& samples, std::string_view channel, double duration) {
  if (timestamps.empty() || duration < kMinimumWindowSeconds ||
      samples.size() != timestamps.size()) {
    return {};
  }
  const double newest = timestamps.back();
  const std::size_t start =
      static_cast<std::size_t>(std::find_if(timestamps.begin(), timestamps.end(),
                                            [&](double t) { return t >= newest - duration; }) -
                               timestamps.begin());
  // A NaN duration finds no start; nothing is left to analyse then.
  if (start >= timestamps.size()) return {};
  std::vector<double> windowTimes(timestamps.begin() + static_cast<std::ptrdiff_t>(start),
                                  timestamps.end());
  const std::vector<double> windowSamples(samples.begin() + static_cast<std::ptrdiff_t>(start),
                                          samples.end());
  const double span = windowTimes.back() - windowTimes.front();
  if (span < kMinimumWindowSeconds || windowTimes.size() < kMinimumWindowSamples) return {};

  std::vector<double> savedTimestamps = std::move(timestamps);
  const double savedFPS = averageFPS;
  timestamps = std::move(windowTimes);
  updateTimingMetrics();
  HeartRateV2ChannelAnalysis record = analysisForSamples(windowSamples, channel);
  timestamps = std::move(savedTimestamps);
  averageFPS = savedFPS;
  record.recentWindowFallbackUsed = true;
  return record;
}

}  // namespace engine
