#include <gtest/gtest.h>

#include <string_view>

#include "engine/heart_rate_v2_processor.h"
#include "engine_test_support.h"

namespace engine::testing {
namespace {

using Processor = Tavrillon_HeartRateV2Processor;

// 14 s at 75 bpm whose first seconds show no pulse (the finger still settling): the whole buffer
// cannot be covered by a beat chain, its last 12 s can.
Processor settlingBuffer(double quietSeconds) {
  frames::SyntheticFingertipOptions options;
  options.bpm = 75;
  options.durationSeconds = 14;
  SampledSignal signal = sampledSignal(options);
  for (std::size_t i = 0; i < signal.times.size(); ++i) {
    if (signal.times[i] < quietSeconds) {
      signal.red[i] = 198;
      signal.green[i] = 49.5;
    }
  }
  Processor processor;
  loadBuffers(processor, signal);
  return processor;
}

HeartRateV2ChannelAnalysis failedWith(std::string_view stage) {
  HeartRateV2ChannelAnalysis record;
  record.failureStage = stage;
  return record;
}

TEST(RecentWindowFallback, AttemptedOnlyForCoverageFailures) {
  const std::pair<std::string_view, bool> cases[] = {
      {failure_stage::kIncompleteSequenceCoverage, true},
      {failure_stage::kNoReliablePeakSequence, true},
      {failure_stage::kWeakPeriodEvidence, false},
      {failure_stage::kHalfRateSuspected, false},
      {failure_stage::kInsufficientCandidatePeaks, false},
      {failure_stage::kAmbiguousPeriod, false},
      {failure_stage::kInsufficientSignalVariation, false},
  };
  for (const auto& [stage, attempted] : cases) {
    EXPECT_EQ(Processor::shouldAttemptRecentFallbackForAnalysis(failedWith(stage)), attempted)
        << stage;
  }
  HeartRateV2ChannelAnalysis usable = usableRecord({800, 800, 800, 800, 800});
  usable.failureStage = failure_stage::kIncompleteSequenceCoverage;
  EXPECT_FALSE(Processor::shouldAttemptRecentFallbackForAnalysis(usable));
}

TEST(RecentWindowFallback, RecoversARecentSteadyPulse) {
  Processor processor = settlingBuffer(4);
  const HeartRateV2ChannelAnalysis red = processor.analysisForSamples(processor.redSamples, "red");
  const HeartRateV2ChannelAnalysis green =
      processor.analysisForSamples(processor.greenSamples, "green");
  ASSERT_EQ(red.failureStage, failure_stage::kIncompleteSequenceCoverage);
  ASSERT_EQ(green.failureStage, failure_stage::kIncompleteSequenceCoverage);
  const std::vector<double> times = processor.timestamps;
  const double fps = processor.averageFPS;

  const HeartRateV2ChannelAnalysis fallback =
      processor.recentStableFallbackAnalysisForRedAnalysis(red, green);
  EXPECT_TRUE(fallback.usable);
  EXPECT_TRUE(fallback.recentWindowFallbackUsed);
  EXPECT_NEAR(fallback.medianRR, 800, 34);
  EXPECT_EQ(processor.timestamps, times);
  EXPECT_EQ(processor.averageFPS, fps);

  // The same buffer behind main records that failed for another reason: no windows are tried.
  EXPECT_FALSE(processor
                   .recentStableFallbackAnalysisForRedAnalysis(
                       failedWith(failure_stage::kWeakPeriodEvidence),
                       failedWith(failure_stage::kAmbiguousPeriod))
                   .usable);

  // And through the metrics step: the reading is marked as the fallback's.
  processor.calculateMetrics();
  EXPECT_TRUE(processor.recentWindowFallbackUsed);
  EXPECT_NEAR(processor.bpm, 75, 3);
}

TEST(RecentWindowFallback, WindowsRefusedBeforeAnalysis) {
  Processor processor = settlingBuffer(0);
  const std::vector<double> samples = processor.redSamples;
  struct Case {
    const char* name;
    Processor processor;
    std::vector<double> samples;
    double duration;
  };
  Processor empty;
  Processor shortSpan = processor;  // the newest 7.9 s
  while (shortSpan.timestamps.back() - shortSpan.timestamps.front() >= 7.9) {
    shortSpan.timestamps.erase(shortSpan.timestamps.begin());
  }
  std::vector<double> shortSamples(
      samples.end() - static_cast<std::ptrdiff_t>(shortSpan.timestamps.size()), samples.end());
  Processor sparse;  // 89 samples over 12 s
  for (int k = 0; k < 89; ++k) sparse.timestamps.push_back(k * 12.0 / 88);
  const Case cases[] = {
      {"no times", empty, {}, 12},
      {"under 8 s asked", processor, samples, 7.99},
      {"one sample short", processor, std::vector<double>(samples.begin() + 1, samples.end()), 12},
      {"spanning 7.9 s", shortSpan, shortSamples, 12},
      {"89 samples", sparse, std::vector<double>(89, 200), 12},
  };
  for (Case c : cases) {
    const HeartRateV2ChannelAnalysis record =
        c.processor.recentWindowAnalysisForSamples(c.samples, "red", c.duration);
    EXPECT_FALSE(record.usable) << c.name;
    EXPECT_TRUE(record.failureStage.empty()) << c.name << ": refused, not analysed";
    EXPECT_FALSE(record.recentWindowFallbackUsed) << c.name;
  }
}

TEST(RecentWindowFallback, WindowAnalysisRestoresTheBuffersTiming) {
  Processor processor = settlingBuffer(0);
  processor.averageFPS = 12.345;  // whatever it held, it holds again afterwards
  const std::vector<double> times = processor.timestamps;
  const HeartRateV2ChannelAnalysis window =
      processor.recentWindowAnalysisForSamples(processor.redSamples, "red", 8.5);
  EXPECT_TRUE(window.recentWindowFallbackUsed);
  EXPECT_FALSE(window.failureStage.empty());
  EXPECT_EQ(processor.timestamps, times);
  EXPECT_EQ(processor.averageFPS, 12.345);
}

TEST(RecentWindowFallback, AWindowLongerThanTheBufferRepeatsTheMainAnalysis) {
  frames::SyntheticFingertipOptions options;
  options.bpm = 75;
  options.durationSeconds = 10;
  Processor processor;
  loadBuffers(processor, sampledSignal(options));
  const HeartRateV2ChannelAnalysis main = processor.analysisForSamples(processor.redSamples, "red");
  const HeartRateV2ChannelAnalysis window =
      processor.recentWindowAnalysisForSamples(processor.redSamples, "red", 12);
  EXPECT_TRUE(window.recentWindowFallbackUsed);
  EXPECT_EQ(window.usable, main.usable);
  EXPECT_EQ(window.qualityScore, main.qualityScore);
  EXPECT_EQ(window.confirmedRRs, main.confirmedRRs);
}

TEST(RecentWindowFallback, AcceptanceTest) {
  struct Case {
    const char* name;
    std::vector<double> rrs;
    std::vector<double> recent;
    bool accepted;
  };
  const std::vector<double> seven800(7, 800);
  const Case cases[] = {
      {"steady 75 bpm", seven800, {}, true},
      {"six intervals", std::vector<double>(6, 800), {}, false},
      {"1100 ms: 54.5 bpm", std::vector<double>(7, 1100), {}, false},
      {"500 ms: 120 bpm", std::vector<double>(7, 500), {}, true},
      {"499 ms", std::vector<double>(7, 499), {}, false},
      {"spread 0.1875", {600, 650, 700, 800, 900, 950, 1000}, {}, false},
      {"spread 0.125", {700, 700, 800, 800, 800, 900, 900}, {}, true},
      {"recent 70 and 72 for 80 bpm", std::vector<double>(7, 750), {70, 72}, true},
      {"recent 69.9 for 80 bpm", std::vector<double>(7, 750), {69.9, 72}, false},
  };
  for (const Case& c : cases) {
    Processor processor;
    processor.recentBPMs = c.recent;
    EXPECT_EQ(processor.acceptsRecentWindowAnalysis(usableRecord(c.rrs)), c.accepted) << c.name;
  }
  HeartRateV2ChannelAnalysis unusable = usableRecord(seven800);
  unusable.usable = false;
  EXPECT_FALSE(Processor().acceptsRecentWindowAnalysis(unusable));
}

}  // namespace
}  // namespace engine::testing
