#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "engine/heart_rate_v2_processor.h"
#include "engine_test_support.h"

namespace engine::testing {
namespace {

TEST(MeasurementMetrics, WorkedExample) {
  Tavrillon_HeartRateV2Processor processor;
  processor.recordMetricsFromAnalysis(usableRecord({800, 810, 790, 800, 805}));
  EXPECT_DOUBLE_EQ(processor.medianRR, 800);
  EXPECT_DOUBLE_EQ(processor.bpm, 75);
  EXPECT_DOUBLE_EQ(processor.rmssd, 12.5);
  EXPECT_DOUBLE_EQ(processor.hrv, 12.5);
  EXPECT_DOUBLE_EQ(processor.sdnn, std::sqrt(55.0));  // sample deviation, divisor n - 1
  EXPECT_NEAR(processor.stress, 49.54, 0.005);
  EXPECT_EQ(processor.recentBPMs, std::vector<double>{75});
  EXPECT_EQ(processor.cleanRRCount, 5u);
  EXPECT_EQ(processor.lastCleanRRIntervals, (std::vector<double>{800, 810, 790, 800, 805}));
  EXPECT_FALSE(processor.hasStableResult) << "one rate is not yet a stable reading";
}

TEST(MeasurementMetrics, StressFollowsTheLogarithmOfRMSSD) {
  // Intervals alternating 800 and 800 + d have an RMSSD of d and a median of 800.
  const std::pair<double, double> cases[] = {{0.5, 95},    {1, 95},  {20, 41.08},
                                             {100, 12.11}, {200, 0}, {400, 0}};
  for (const auto& [d, stress] : cases) {
    Tavrillon_HeartRateV2Processor processor;
    processor.recordMetricsFromAnalysis(usableRecord({800, 800 + d, 800, 800 + d, 800}));
    EXPECT_NEAR(processor.rmssd, d, 1e-9);
    EXPECT_NEAR(processor.stress, stress, 0.005) << "RMSSD " << d;
  }
}

TEST(MeasurementMetrics, StableWhenThreeRecentRatesLieWithinEight) {
  struct Case {
    std::vector<double> earlier;
    double medianRR;  // gives the new rate
    bool stable;
  };
  const Case cases[] = {
      {{67, 72}, 800, true},               // 67, 72, 75: spread 8
      {{66.9, 72}, 800, false},            // spread 8.1
      {{72}, 800, false},                  // two values
      {{90, 67, 72}, 800, true},           // the oldest of four drops out
      {{40, 40}, 60000 / 39.9, false},     // 39.9 bpm
      {{180, 180}, 60000 / 180.1, false},  // 180.1 bpm
      {{40, 40}, 1500, true},              // 40 bpm
  };
  for (const Case& c : cases) {
    Tavrillon_HeartRateV2Processor processor;
    processor.recentBPMs = c.earlier;
    processor.recordMetricsFromAnalysis(
        usableRecord({c.medianRR, c.medianRR, c.medianRR, c.medianRR, c.medianRR}));
    EXPECT_EQ(processor.hasStableResult, c.stable) << "rate " << processor.bpm;
    EXPECT_LE(processor.recentBPMs.size(), 3u);
    EXPECT_EQ(processor.recentBPMs.back(), processor.bpm);
  }
}

TEST(MeasurementMetrics, AnUnusableRecordKeepsTheReadingAndClearsStability) {
  Tavrillon_HeartRateV2Processor processor;
  processor.recentBPMs = {74, 75};
  processor.recordMetricsFromAnalysis(usableRecord({800, 810, 790, 800, 805}));
  ASSERT_TRUE(processor.hasStableResult);
  HeartRateV2ChannelAnalysis unusable;
  unusable.failureStage = failure_stage::kWeakPeriodEvidence;
  processor.recordMetricsFromAnalysis(unusable);
  EXPECT_FALSE(processor.hasStableResult);
  EXPECT_DOUBLE_EQ(processor.bpm, 75);
  EXPECT_DOUBLE_EQ(processor.rmssd, 12.5);
  EXPECT_EQ(processor.recentBPMs.size(), 3u);
}

TEST(MeasurementMetrics, BetterAnalysisPrefersUsableThenQualityThenRed) {
  HeartRateV2ChannelAnalysis red = usableRecord({800, 800, 800, 800, 800});
  HeartRateV2ChannelAnalysis green = usableRecord({700, 700, 700, 700, 700});
  red.qualityScore = green.qualityScore = 3;
  EXPECT_EQ(Tavrillon_HeartRateV2Processor::betterAnalysisBetween(red, green).medianRR, 800);
  green.qualityScore = 3.5;
  EXPECT_EQ(Tavrillon_HeartRateV2Processor::betterAnalysisBetween(red, green).medianRR, 700);
  red.qualityScore = 9;
  red.usable = false;
  EXPECT_EQ(Tavrillon_HeartRateV2Processor::betterAnalysisBetween(red, green).medianRR, 700);
  green.usable = false;
  EXPECT_EQ(Tavrillon_HeartRateV2Processor::betterAnalysisBetween(red, green).medianRR, 800);
}

TEST(MultiCameraGate, RulesInOrder) {
  struct Case {
    const char* name;
    bool fallback;
    double bpm, periodicity, medianRR, selectedPeriod;
    bool halfRate;
    std::size_t clean, raw;
    std::string_view rule;  // empty: accepted
  };
  const Case cases[] = {
      {"main window, very weak period", false, 80, 0.10, 750, 750, false, 10, 10,
       gate_rule::kMultiCameraMainWindowVeryWeakPeriod},
      {"main window, weak but enough", false, 80, 0.2, 750, 750, false, 10, 10, {}},
      {"long intervals, weak evidence", false, 60, 0.2, 1000, 1000, false, 10, 10,
       gate_rule::kMultiCameraLongRRWeakEvidence},
      {"long intervals from a recovered half rate", false, 60, 0.2, 1000, 1000, true, 10, 10, {}},
      {"fallback, low rate, weak period", true, 80, 0.4, 750, 750, false, 10, 10,
       gate_rule::kMultiCameraFallbackLowBPMWeakPeriod},
      {"fallback, sparse: 7 of 12", true, 110, 0.2, 545, 545, false, 7, 12,
       gate_rule::kMultiCameraFallbackSparseWeakRR},
      {"fallback, 8 confirmed", true, 110, 0.2, 545, 545, false, 8, 12, {}},
      {"fallback, 7 of 10 is a ratio of 0.7", true, 110, 0.2, 545, 545, false, 7, 10, {}},
      {"fallback, no raw intervals", true, 110, 0.2, 545, 545, false, 7, 0,
       gate_rule::kMultiCameraFallbackSparseWeakRR},
      {"fallback, strong period", true, 110, 0.3, 545, 545, false, 7, 12, {}},
  };
  for (const Case& c : cases) {
    Tavrillon_HeartRateV2Processor processor;
    processor.recentWindowFallbackUsed = c.fallback;
    processor.bpm = c.bpm;
    processor.periodicityScore = c.periodicity;
    processor.medianRR = c.medianRR;
    processor.selectedPeriod = c.selectedPeriod;
    processor.halfRateRecovered = c.halfRate;
    processor.cleanRRCount = c.clean;
    processor.rawRRCount = c.raw;
    std::string_view reason;
    EXPECT_FALSE(processor.shouldRejectCurrentMultiCameraResultWithReason(&reason))
        << "single lens never rejects: " << c.name;
    processor.usesMultiCameraProfile = true;
    EXPECT_EQ(processor.shouldRejectCurrentMultiCameraResultWithReason(&reason), !c.rule.empty())
        << c.name;
    if (!c.rule.empty()) {
      EXPECT_EQ(reason, c.rule) << c.name;
    }
  }
}

TEST(MultiCameraGate, ARejectedReadingIsUpdatedButNotStable) {
  Tavrillon_HeartRateV2Processor processor;
  processor.configureForMultiCameraMeasurement(true);
  processor.recentBPMs = {80, 80};
  HeartRateV2ChannelAnalysis record = usableRecord({750, 750, 750, 750, 750});
  record.periodicityScore = 0.1;
  processor.recordMetricsFromAnalysis(record);
  EXPECT_DOUBLE_EQ(processor.bpm, 80);
  EXPECT_TRUE(processor.multiCameraQualityGateRejected);
  EXPECT_FALSE(processor.hasStableResult);
  record.periodicityScore = 0.5;
  processor.recordMetricsFromAnalysis(record);
  EXPECT_FALSE(processor.multiCameraQualityGateRejected);
  EXPECT_TRUE(processor.hasStableResult);
}

}  // namespace
}  // namespace engine::testing
