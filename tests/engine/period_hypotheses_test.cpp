#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/heart_rate_v2_processor.h"

namespace engine {
namespace {

using Processor = Tavrillon_HeartRateV2Processor;

// A processor whose buffers hold n samples at 30 frames a second.
Processor processorWithTimes(std::size_t n, double fps = 30) {
  Processor processor;
  for (std::size_t i = 0; i < n; ++i) processor.timestamps.push_back(100 + i / fps);
  processor.updateTimingMetrics();
  return processor;
}

// Sum of cosines at the given rates (beats a minute) with the given amplitudes.
std::vector<double> cosines(const Processor& processor,
                            std::vector<std::pair<double, double>> rates) {
  std::vector<double> x;
  for (double t : processor.timestamps) {
    double v = 0;
    for (const auto& [bpm, amplitude] : rates) {
      v += amplitude * std::cos(2 * std::numbers::pi * bpm / 60 * (t - 100));
    }
    x.push_back(v);
  }
  return x;
}

HeartRateV2PeakCandidate candidateAt(double time) {
  HeartRateV2PeakCandidate c;
  c.time = time;
  c.qualityScore = 1;
  c.widthMs = 120;
  return c;
}

std::vector<HeartRateV2PeakCandidate> candidatesAt(std::vector<double> times) {
  std::vector<HeartRateV2PeakCandidate> candidates;
  for (double t : times) candidates.push_back(candidateAt(t));
  return candidates;
}

HeartRateV2PeriodHypothesis hypothesis(double periodMs, double score) {
  HeartRateV2PeriodHypothesis h;
  h.periodMs = periodMs;
  h.periodicityScore = score;
  h.support = 1;
  return h;
}

TEST(Median, UpperMiddleWithoutAveraging) {
  EXPECT_EQ(Processor::medianOf({}), 0);
  EXPECT_EQ(Processor::medianOf({5}), 5);
  EXPECT_EQ(Processor::medianOf({1, 2, 3, 4}), 3);
  EXPECT_EQ(Processor::medianOf({4, 1, 3, 2, 9}), 3);
  EXPECT_EQ(Processor::medianAbsoluteDeviationForValues({}, 3), 0);
  // Deviations from 800: 200, 150, 100, 0, 100, 150, 200.
  EXPECT_EQ(Processor::medianAbsoluteDeviationForValues({600, 650, 700, 800, 900, 950, 1000}, 800),
            150);
}

TEST(AddPeriodHypothesis, MergesWithinFivePercentOfTheEarlierPeriod) {
  struct Case {
    std::vector<double> periods;
    std::vector<std::pair<double, std::size_t>> expected;  // period, support
  };
  const Case cases[] = {
      {{340, 352}, {{340, 2}}},            // 3.5 %
      {{340, 360}, {{340, 1}, {360, 1}}},  // 5.9 %
      {{352, 340}, {{352, 2}}},            // measured against the earlier one
      {{1000, 1050, 950}, {{1000, 3}}},    // both ends of 5 %
      {{332.9, 333, 1500, 1500.1}, {{333, 1}, {1500, 1}}},
      {{0, 0, 0}, {}},  // a dominant period that was not computed
  };
  for (const Case& c : cases) {
    std::vector<HeartRateV2PeriodHypothesis> list;
    for (double p : c.periods) Processor::addPeriodHypothesis(p, period_source::kSpectrum, list);
    ASSERT_EQ(list.size(), c.expected.size()) << c.periods.front();
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].periodMs, c.expected[i].first);
      EXPECT_EQ(list[i].support, c.expected[i].second);
      EXPECT_EQ(list[i].source, period_source::kSpectrum);
    }
  }
}

TEST(PeriodHypotheses, SourcesScoresAndOrder) {
  Processor processor;
  // No signal to score: only the autocorrelation hypothesis keeps the score passed in.
  std::vector<HeartRateV2PeriodHypothesis> list =
      processor.periodHypothesesForSignal({}, {}, 800, 0.5);
  ASSERT_EQ(list.size(), 2u);  // 1600 lies beyond 1500
  EXPECT_EQ(list[0].periodMs, 800);
  EXPECT_EQ(list[0].source, period_source::kAutocorrelation);
  EXPECT_EQ(list[0].periodicityScore, 0.5);
  EXPECT_EQ(list[1].periodMs, 400);
  EXPECT_EQ(list[1].source, period_source::kAutocorrelationSubharmonic);
  EXPECT_EQ(list[1].periodicityScore, 0);

  EXPECT_TRUE(processor.periodHypothesesForSignal({}, {}, 0, 0.9).empty());

  // Neighbouring candidate gaps reinforce each other; more support ranks higher.
  list = processor.periodHypothesesForSignal(
      {}, candidatesAt({0, 0.8, 1.3, 2.1, 2.9, 3.71, 4.5, 5.3, 5.8, 6.15, 6.6}), 0, 0);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0].periodMs, 800);
  EXPECT_EQ(list[0].support, 6);  // 800, 800, 800, 810, 790, 800
  EXPECT_EQ(list[0].source, period_source::kAggregatedAdjacentPeak);
  EXPECT_LE(list.size(), 8u);
}

TEST(SpectralPeriods, StrongestRatesAtMostThreeAndApart) {
  Processor processor = processorWithTimes(420);
  const std::vector<double> x = cosines(processor, {{72, 1.0}, {120, 0.6}, {150, 0.3}});
  const std::vector<double> picks = processor.spectralPeriodsForSignal(x);
  ASSERT_EQ(picks.size(), 3u);
  EXPECT_DOUBLE_EQ(picks[0], 60000.0 / 72);
  EXPECT_DOUBLE_EQ(picks[1], 500);
  EXPECT_DOUBLE_EQ(picks[2], 400);
  for (std::size_t i = 0; i < picks.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) EXPECT_GT(std::abs(picks[j] - picks[i]) / picks[j], 0.08);
  }

  Processor short89 = processorWithTimes(89);
  EXPECT_TRUE(short89.spectralPeriodsForSignal(cosines(short89, {{72, 1.0}})).empty());
  processor.timestamps.pop_back();
  EXPECT_TRUE(processor.spectralPeriodsForSignal(x).empty()) << "one time short";
}

TEST(SpectralScore, NormalisedStrengthOfOneFrequency) {
  Processor processor = processorWithTimes(420);
  const std::vector<double> x = cosines(processor, {{75, 1.0}});
  EXPECT_NEAR(processor.spectralScoreForSignal(x, 800), std::sqrt(0.5), 0.01);
  EXPECT_LT(processor.spectralScoreForSignal(x, 500), 0.05);
  EXPECT_EQ(processor.spectralScoreForSignal(x, 0), 0);
  EXPECT_EQ(processor.spectralScoreForSignal(x, -800), 0);
  EXPECT_EQ(processor.spectralScoreForSignal(std::vector<double>(420, 0.0), 800), 0);
}

TEST(PeriodicityScore, NormalisedAutocorrelationAtTheRoundedLag) {
  Processor processor = processorWithTimes(420);
  const std::vector<double> x = cosines(processor, {{75, 1.0}});  // 24 frames a beat
  EXPECT_NEAR(processor.periodicityScoreForSignal(x, 800), 1.0, 1e-9);
  EXPECT_NEAR(processor.periodicityScoreForSignal(x, 790), 1.0, 1e-9) << "lag 23.7 rounds to 24";
  EXPECT_EQ(processor.periodicityScoreForSignal(x, 400), 0) << "anti-correlated at half a beat";
  EXPECT_EQ(processor.periodicityScoreForSignal(x, 0), 0);
  EXPECT_EQ(processor.periodicityScoreForSignal(x, 20000), 0) << "lag beyond the signal";

  Processor slow = processorWithTimes(420, 9.9);
  EXPECT_EQ(slow.periodicityScoreForSignal(cosines(slow, {{75, 1.0}}), 800), 0);
  Processor short89 = processorWithTimes(89);
  EXPECT_EQ(short89.periodicityScoreForSignal(cosines(short89, {{75, 1.0}}), 800), 0);
}

TEST(DominantPeriod, BestLagBetween400And1500Milliseconds) {
  Processor processor = processorWithTimes(420);
  double score = 0;
  EXPECT_DOUBLE_EQ(processor.dominantRRForSignal(cosines(processor, {{75, 1.0}}), &score), 800);
  EXPECT_NEAR(score, 1.0, 1e-9);
  EXPECT_DOUBLE_EQ(processor.dominantRRForSignal(cosines(processor, {{50, 1.0}}), &score), 1200);

  for (Processor p : {processorWithTimes(420, 9.9), processorWithTimes(89)}) {
    score = 0.77;
    EXPECT_EQ(p.dominantRRForSignal(cosines(p, {{75, 1.0}}), &score), 0);
    EXPECT_EQ(score, 0.77) << "the score is left alone when nothing is computed";
  }
}

TEST(PeakSequence, EdgesForAPeriodOfOneSecond) {
  struct Case {
    double gapSeconds;
    bool joined;
    bool missingBeat;
  };
  const Case cases[] = {{0.78, true, false},  {1.0, true, false},  {1.22, true, false},
                        {0.77, false, false}, {1.3, false, false}, {1.56, true, true},
                        {2.0, true, true},    {2.44, true, true},  {2.45, false, false}};
  for (const Case& c : cases) {
    const HeartRateV2PeakSequence q =
        Processor::bestPeakSequenceForCandidates(candidatesAt({0, c.gapSeconds}), 1000, 5);
    EXPECT_EQ(q.indexes.size(), c.joined ? 2u : 0u) << c.gapSeconds;
    if (!c.joined) {
      EXPECT_EQ(q.sequenceScore, 0);  // the zero result
      continue;
    }
    EXPECT_EQ(q.maxConsecutiveMissingBeats, c.missingBeat ? 1u : 0u) << c.gapSeconds;
    ASSERT_EQ(q.recoveredIntervals.size(), c.missingBeat ? 1u : 0u) << c.gapSeconds;
    if (c.missingBeat) {
      EXPECT_EQ(q.recoveredIntervals[0].leftIndex, 0u);
      EXPECT_EQ(q.recoveredIntervals[0].rightIndex, 1u);
      EXPECT_NEAR(q.recoveredIntervals[0].recoveredFundamentalRRMs, c.gapSeconds * 500, 1e-9);
    }
  }
}

TEST(PeakSequence, NeverSkipsTwoBeatsInARow) {
  // 0 -> 2 and 2 -> 4 would each skip a beat; only one of them can be in a chain.
  HeartRateV2PeakSequence q =
      Processor::bestPeakSequenceForCandidates(candidatesAt({0, 2, 4}), 1000, 4);
  EXPECT_EQ(q.indexes.size(), 2u);
  EXPECT_EQ(q.recoveredIntervals.size(), 1u);
  // A normal beat after the skipped one continues the chain, and may be followed by another
  // skip.
  q = Processor::bestPeakSequenceForCandidates(candidatesAt({0, 2, 3, 4.5}), 1000, 5);
  EXPECT_EQ(q.indexes, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(q.recoveredIntervals.size(), 1u);
  EXPECT_DOUBLE_EQ(q.normalizedCoverage, (3.0 + 1) / 6);  // 5 s at 1 s a beat: 6 expected
  q = Processor::bestPeakSequenceForCandidates(candidatesAt({0, 2, 3, 5}), 1000, 5);
  EXPECT_EQ(q.indexes, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(q.recoveredIntervals.size(), 2u);
  EXPECT_EQ(q.maxConsecutiveMissingBeats, 1u);
}

TEST(PeakSequence, ScoresAFullRegularChain) {
  std::vector<double> times;
  for (int k = 0; k <= 10; ++k) times.push_back(k);
  const HeartRateV2PeakSequence q =
      Processor::bestPeakSequenceForCandidates(candidatesAt(times), 1000, 10);
  ASSERT_EQ(q.indexes.size(), 11u);
  EXPECT_EQ(q.coverage, 1);
  EXPECT_EQ(q.normalizedCoverage, 1);
  // Nodes score 2 each (quality 1, width 1, no noise), exact edges 2 each: 42 over 11 nodes.
  EXPECT_NEAR(q.sequenceScore, 5 * 42.0 / 11 + 10 + 2, 1e-12);
  EXPECT_EQ(q.maxConsecutiveMissingBeats, 0u);
}

TEST(PeakSequence, EmptyAndZeroResults) {
  const auto two = candidatesAt({0, 1});
  for (const HeartRateV2PeakSequence& q :
       {Processor::bestPeakSequenceForCandidates(two, 0, 5),
        Processor::bestPeakSequenceForCandidates(two, 1000, 0),
        Processor::bestPeakSequenceForCandidates({}, 1000, 5),
        Processor::bestPeakSequenceForCandidates(candidatesAt({3}), 1000, 5)}) {
    EXPECT_TRUE(q.indexes.empty());
    EXPECT_EQ(q.sequenceScore, 0);
    EXPECT_EQ(q.coverage, 0);
    EXPECT_EQ(q.normalizedCoverage, 0);
  }
}

TEST(HypothesisJudgement, ReliableUnlessWeakOrAHarmonic) {
  HeartRateV2PeriodHypothesis h = hypothesis(800, 0.18);
  EXPECT_TRUE(Processor::isReliablePeriodHypothesis(h));
  h.periodicityScore = 0.1799;
  EXPECT_FALSE(Processor::isReliablePeriodHypothesis(h));
  h.periodicityScore = 0.9;
  h.harmonicOfShorterPeriod = true;
  EXPECT_FALSE(Processor::isReliablePeriodHypothesis(h));
}

TEST(HypothesisJudgement, StrongerShorterFundamental) {
  HeartRateV2PeriodHypothesis candidate = hypothesis(1000, 0.3);
  candidate.confirmedPeakCount = 8;
  candidate.sequenceCoverage = 0.9;
  candidate.normalizedCoverage = 0.8;
  struct Case {
    const char* name;
    double period, score;
    std::size_t peaks;
    double coverage, normalized;
    bool found;
  };
  const Case cases[] = {
      {"clearly stronger", 500, 0.33, 0, 0, 0, true},
      {"only 0.02 stronger", 500, 0.32, 0, 0, 0, false},
      {"as strong and as complete", 500, 0.26, 12, 0.83, 0.73, true},
      {"as strong, too few peaks", 500, 0.26, 11, 0.9, 0.9, false},
      {"as strong, coverage short", 500, 0.26, 12, 0.81, 0.9, false},
      {"too weak to count", 500, 0.17, 20, 1, 1, false},
      {"ratio 1.75", 1000 / 1.75, 0.5, 0, 0, 0, true},
      {"ratio 2.25", 1000 / 2.25, 0.5, 0, 0, 0, true},
      {"ratio 1.7", 1000 / 1.7, 0.5, 0, 0, 0, false},
      {"ratio 2.3", 1000 / 2.3, 0.5, 0, 0, 0, false},
      {"longer", 2000, 0.9, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    HeartRateV2PeriodHypothesis shorter = hypothesis(c.period, c.score);
    shorter.confirmedPeakCount = c.peaks;
    shorter.sequenceCoverage = c.coverage;
    shorter.normalizedCoverage = c.normalized;
    const std::vector<HeartRateV2PeriodHypothesis> among = {candidate, shorter};
    const HeartRateV2PeriodHypothesis* found =
        Processor::strongerShorterFundamentalForHypothesis(candidate, among);
    EXPECT_EQ(found == &among[1], c.found) << c.name;
    EXPECT_FALSE(found == &among[0]) << c.name;
  }
}

TEST(HypothesisJudgement, HalfRateFundamental) {
  const std::vector<HeartRateV2PeriodHypothesis> hypotheses = {hypothesis(1200, 0.9),
                                                               hypothesis(600, 0.2)};
  struct Case {
    const char* name;
    std::vector<double> rrs;
    double selected;
    double expected;
  };
  const Case cases[] = {
      {"all at 50 bpm", {1200, 1200, 1200, 1200, 1200}, 1200, 600},
      {"edges of both bands", {468, 732, 936, 1464, 1200, 1200}, 1200, 600},
      {"only four fit", {1200, 1200, 1200, 1200}, 1200, 0},
      {"under 60 % fit", {1200, 1200, 1200, 1200, 1200, 1500, 1500, 1500, 1500}, 1200, 0},
      {"60 % fit", {1200, 1200, 1200, 1200, 1200, 1200, 1500, 1500, 1500, 1500}, 1200, 600},
      {"rate of 55 or more", {1090, 1090, 1090, 1090, 1090}, 1090, 0},
      {"no selected period", {1200, 1200, 1200, 1200, 1200}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Processor::recoverableHalfRateFundamentalForRRs(c.rrs, c.selected, hypotheses),
              c.expected)
        << c.name;
  }
  EXPECT_EQ(
      Processor::recoverableHalfRateFundamentalForRRs(
          {1200, 1200, 1200, 1200, 1200}, 1200, {hypothesis(1200, 0.9), hypothesis(600, 0.13)}),
      0)
      << "a fundamental scoring under 0.14";
  // The strongest qualifying fundamental, the first on a tie.
  EXPECT_EQ(Processor::recoverableHalfRateFundamentalForRRs(
                {1200, 1200, 1200, 1200, 1200}, 1200,
                {hypothesis(620, 0.3), hypothesis(580, 0.5), hypothesis(600, 0.5)}),
            580);
}

}  // namespace
}  // namespace engine
