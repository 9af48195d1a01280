#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>

#include "engine/heart_rate_v2_processor.h"
#include "engine_test_support.h"

namespace engine::testing {
namespace {

using Processor = Tavrillon_HeartRateV2Processor;

// A processor holding the last 14 s of a generated signal, as after a covered stretch.
Processor processorWith(const frames::SyntheticFingertipOptions& options) {
  SampledSignal signal = sampledSignal(options);
  const std::size_t extra = signal.times.size() > 420 ? signal.times.size() - 420 : 0;
  for (auto* list : {&signal.times, &signal.red, &signal.green}) {
    list->erase(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(extra));
  }
  Processor processor;
  loadBuffers(processor, signal);
  return processor;
}

frames::SyntheticFingertipOptions steadyPulse(double bpm) {
  frames::SyntheticFingertipOptions options;
  options.bpm = bpm;
  options.durationSeconds = 14;
  return options;
}

void expectFlatRecord(const HeartRateV2ChannelAnalysis& record, const char* name) {
  EXPECT_FALSE(record.usable) << name;
  EXPECT_EQ(record.failureStage, failure_stage::kInsufficientSignalVariation) << name;
  EXPECT_EQ(record.qualityScore, 0) << name;
  EXPECT_EQ(record.medianRR, 0) << name;
  EXPECT_TRUE(record.confirmedRRs.empty() && record.rawRRs.empty()) << name;
}

TEST(ChannelAnalysis, NothingToAnalyseGivesTheFlatSignalRecord) {
  Processor processor = processorWith(steadyPulse(75));
  expectFlatRecord(processor.analysisForSamples(std::vector<double>(420, 180.5), "red"),
                   "constant");
  Processor empty;
  expectFlatRecord(empty.analysisForSamples({}, "red"), "empty");
  // One sample more or fewer than there are times must not read past either list.
  std::vector<double> longer = processor.redSamples;
  longer.push_back(200);
  expectFlatRecord(processor.analysisForSamples(longer, "red"), "longer than the times");
  std::vector<double> shorter = processor.redSamples;
  shorter.pop_back();
  expectFlatRecord(processor.analysisForSamples(shorter, "red"), "shorter than the times");
}

TEST(ChannelAnalysis, ASteadyPulseGivesItsRate) {
  for (double bpm : {60.0, 75.0, 100.0}) {
    Processor processor = processorWith(steadyPulse(bpm));
    for (const std::vector<double>* samples : {&processor.redSamples, &processor.greenSamples}) {
      const HeartRateV2ChannelAnalysis record = processor.analysisForSamples(*samples, "red");
      ASSERT_TRUE(record.usable) << bpm;
      EXPECT_EQ(record.failureStage, failure_stage::kNone);
      EXPECT_NEAR(60000 / record.medianRR, bpm, 0.5);
      EXPECT_NEAR(record.selectedPeriodMs, 60000 / bpm, 60000 / bpm * 0.05);
      EXPECT_GT(record.periodicityScore, 0.9);
      EXPECT_FALSE(record.halfRateRecovered);
      EXPECT_GE(record.confirmedRRs.size(), 5u);
      for (double rr : record.rawRRs) {
        EXPECT_GE(rr, 333);
        EXPECT_LE(rr, 1500);
      }
    }
  }
}

TEST(ChannelAnalysis, AMissedBeatCountsAsTwoHalves) {
  frames::SyntheticFingertipOptions options = steadyPulse(75);
  // Beats every 800 ms with one missing around 7 s.
  options.beatIntervalsMs = std::vector<double>(8, 800);
  options.beatIntervalsMs.push_back(1600);
  options.beatIntervalsMs.resize(30, 800);
  Processor processor = processorWith(options);
  const HeartRateV2ChannelAnalysis record =
      processor.analysisForSamples(processor.redSamples, "red");
  ASSERT_TRUE(record.usable);
  EXPECT_NEAR(record.medianRR, 800, 34);
  const auto longest = std::max_element(record.confirmedRRs.begin(), record.confirmedRRs.end());
  EXPECT_LT(*longest, 900) << "the 1600 ms gap is bridged, never taken whole";
  // Every interval of the chain is a beat long, the two halves of the gap included.
  const double total = std::accumulate(record.confirmedRRs.begin(), record.confirmedRRs.end(), 0.0);
  EXPECT_NEAR(total / static_cast<double>(record.confirmedRRs.size()), 800, 10);
}

TEST(ChannelAnalysis, HalfRateRules) {
  // A slow steady pulse: its harmonic at twice the rate is strong, and the rule takes it.
  Processor slow = processorWith(steadyPulse(50));
  const HeartRateV2ChannelAnalysis recovered = slow.analysisForSamples(slow.redSamples, "red");
  ASSERT_TRUE(recovered.usable);
  EXPECT_TRUE(recovered.halfRateRecovered);
  EXPECT_NEAR(recovered.selectedPeriodMs, 600, 30);
  for (double rr : recovered.confirmedRRs) EXPECT_NEAR(rr, 600, 34);

  // With a strong dicrotic wave the rate below 55 stands without a fundamental: suspected.
  frames::SyntheticFingertipOptions options = steadyPulse(52);
  options.dicroticRatio = 0.5;
  Processor suspect = processorWith(options);
  const HeartRateV2ChannelAnalysis suspected =
      suspect.analysisForSamples(suspect.redSamples, "red");
  EXPECT_FALSE(suspected.usable);
  EXPECT_EQ(suspected.failureStage, failure_stage::kHalfRateSuspected);
  EXPECT_FALSE(suspected.halfRateRecovered);
  EXPECT_GT(suspected.medianRR, 60000 / 55.0);
}

TEST(ChannelAnalysis, TooFewSamplesIsNeverUsable) {
  frames::SyntheticFingertipOptions options = steadyPulse(75);
  options.durationSeconds = 2.9;  // 87 samples
  Processor processor = processorWith(options);
  const HeartRateV2ChannelAnalysis record =
      processor.analysisForSamples(processor.redSamples, "red");
  EXPECT_FALSE(record.usable);
  EXPECT_EQ(record.periodicityScore, 0);
  // Under 90 samples neither the autocorrelation nor the spectrum scores a period, so the periods
  // of neighbouring beats are the only hypotheses and none of them is reliable.
  EXPECT_EQ(record.failureStage, failure_stage::kWeakPeriodEvidence);
}

TEST(ChannelAnalysis, QualityWithoutASelectionIsTheSignalLevel) {
  // 60 samples alternating around a mean under 1: detrended by the plain difference, not divided
  // by the mean; around 50, relative to it.
  struct Case {
    double low, high, level;
  };
  const Case cases[] = {{0.4, 0.6, 0.1}, {40, 60, 0.2}};
  for (const Case& c : cases) {
    Processor processor;
    std::vector<double> samples;
    for (int k = 0; k < 60; ++k) {
      processor.timestamps.push_back(k / 30.0);
      samples.push_back(k % 2 == 0 ? c.low : c.high);
    }
    processor.updateTimingMetrics();
    const HeartRateV2ChannelAnalysis record = processor.analysisForSamples(samples, "green");
    EXPECT_FALSE(record.usable);
    EXPECT_NEAR(record.qualityScore, c.level, 0.01) << c.low;
  }
}

TEST(ChannelAnalysis, TimesOnTopOfEachOtherAreHarmless) {
  // Times a picosecond apart make a rate of 10^12 frames a second; the lag and window bounds it
  // gives must not overflow on their way to whole numbers.
  Processor processor = processorWith(steadyPulse(75));
  for (std::size_t i = 0; i < processor.timestamps.size(); ++i) {
    processor.timestamps[i] = 5 + static_cast<double>(i) * 1e-12;
  }
  processor.updateTimingMetrics();
  ASSERT_GT(processor.averageFPS, 1e11);
  const HeartRateV2ChannelAnalysis record =
      processor.analysisForSamples(processor.redSamples, "red");
  EXPECT_FALSE(record.usable);
  EXPECT_EQ(processor.periodicityScoreForSignal(processor.redSamples, 800), 0);
}

TEST(SignalOperations, TimelessSignalsAreLeftAlone) {
  // Operations that read a time per value refuse a signal without one instead of reading past
  // the times.
  Processor processor;
  processor.timestamps = {0, 0.1, 0.2};
  const std::vector<double> signal = {0, 1, 0, 2, 0, 1};
  EXPECT_EQ(processor.smoothedSignalFromSignal(signal), signal);
  EXPECT_TRUE(processor.peakCandidatesForSignal(signal, 0.1).empty());
  EXPECT_EQ(processor.spectralScoreForSignal(std::vector<double>(100, 1.0), 800), 0);
  EXPECT_TRUE(processor.spectralPeriodsForSignal(std::vector<double>(100, 1.0)).empty());
}

TEST(SignalOperations, SmoothingAndDeviation) {
  Processor processor;
  processor.timestamps = {0, 0.05, 0.1, 0.3, 0.35};
  const std::vector<double> smoothed = processor.smoothedSignalFromSignal({1, 2, 3, 10, 20});
  EXPECT_EQ(smoothed, (std::vector<double>{2, 2, 2, 15, 15}));  // 0.1 s away is within
  EXPECT_EQ(Processor::standardDeviationForSignal({}), 0);
  EXPECT_EQ(Processor::standardDeviationForSignal({2, 4, 4, 4, 5, 5, 7, 9}), 2);
}

TEST(SignalOperations, PeakCandidatesWithProminenceWidthAndNoise) {
  Processor processor;
  for (int k = 0; k < 11; ++k) processor.timestamps.push_back(k / 10.0);
  processor.averageFPS = 10;  // half-window 2
  //                       0  1  2  3  4  5  6  7  8  9  10
  const std::vector<double> y = {1, 1, 4, 0, 0, 2, 2, 0, 3, 0, 0};
  const std::vector<HeartRateV2PeakCandidate> c = processor.peakCandidatesForSignal(y, 1);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].time, 0.2);
  EXPECT_EQ(c[0].prominence, 4 - 1);  // against the higher side minimum: 1 on the left
  EXPECT_EQ(c[0].qualityScore, 3);
  EXPECT_NEAR(c[0].widthMs, 0, 1e-9);  // both neighbours sit below the half level 2.5
  EXPECT_EQ(c[1].time, 0.6) << "a flat top yields its last sample";
  EXPECT_NEAR(c[1].widthMs, 100, 1e-9);
  EXPECT_EQ(c[2].time, 0.8);
  // Differences over 6 .. 10: -2, 3, -3, 0 -> sqrt(22 / 4).
  EXPECT_NEAR(c[2].localNoise, std::sqrt(22.0 / 4), 1e-12);
  EXPECT_TRUE(processor.peakCandidatesForSignal({0, 5}, 1).empty());
  EXPECT_EQ(processor.peakCandidatesForSignal(y, 7).size(), 1u) << "only the peak above 3.5";
}

}  // namespace
}  // namespace engine::testing
