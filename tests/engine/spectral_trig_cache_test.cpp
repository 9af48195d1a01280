#include "engine/spectral_trig_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/heart_rate_v2_processor.h"
#include "engine_test_support.h"

namespace engine::testing {
namespace {

using Processor = Tavrillon_HeartRateV2Processor;

// The spectral search done the plain way: every score from its own sines and cosines.
std::vector<double> directSpectralPeriods(const std::vector<double>& x,
                                          const std::vector<double>& t) {
  struct Record {
    double period, score;
  };
  std::vector<Record> records;
  for (int f = 40; f <= 180; f += 2) {
    const double omega = f / 60.0 * 6.283185307179586;
    double a = 0, b = 0, energy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      a += x[i] * std::cos(omega * (t[i] - t[0]));
      b += x[i] * std::sin(omega * (t[i] - t[0]));
      energy += x[i] * x[i];
    }
    const double score =
        energy > 2.220446049250313e-16
            ? std::sqrt(a * a + b * b) / std::sqrt(energy * static_cast<double>(x.size()))
            : 0;
    records.push_back({60000.0 / f, score});
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return a.score > b.score; });
  std::vector<double> picks;
  for (const Record& r : records) {
    if (std::none_of(picks.begin(), picks.end(),
                     [&](double q) { return std::abs(q - r.period) / q <= 0.08; })) {
      picks.push_back(r.period);
    }
    if (picks.size() == 3) break;
  }
  return picks;
}

TEST(SpectralSearch, PicksTheSameRatesAsTheDirectSearch) {
  struct Case {
    const char* name;
    std::vector<double> times;
    std::vector<double> signal;
  };
  std::vector<Case> cases;
  for (double bpm : {48.0, 72.0, 131.0}) {
    frames::SyntheticFingertipOptions options;
    options.bpm = bpm;
    options.noise = 0.3;
    options.frameJitterMs = 4;
    options.durationSeconds = 14;
    const SampledSignal s = sampledSignal(options);
    cases.push_back({"pulse", s.times, s.red});
  }
  std::vector<double> times;
  for (int k = 0; k < 420; ++k) times.push_back(1000 + k / 30.0);
  // One nonzero sample has the same strength at every rate: exact ties at the first sample,
  // ties to the last bits of the sines and cosines at a later one.
  for (std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{211}}) {
    std::vector<double> impulse(420, 0.0);
    impulse[at] = 0.25;
    cases.push_back({"impulse", times, impulse});
  }
  cases.push_back({"silence", times, std::vector<double>(420, 0.0)});
  // A buffer that spans a long lift: too long for turned rows, searched exactly.
  std::vector<double> gapped = cases[1].times;
  for (std::size_t k = 200; k < gapped.size(); ++k) gapped[k] += 3000;
  cases.push_back({"long gap", gapped, cases[1].signal});

  for (const Case& c : cases) {
    Processor processor;
    processor.timestamps = c.times;
    processor.updateTimingMetrics();
    EXPECT_EQ(processor.spectralPeriodsForSignal(c.signal),
              directSpectralPeriods(c.signal, c.times))
        << c.name;
  }
}

void expectSameRecord(const HeartRateV2ChannelAnalysis& a, const HeartRateV2ChannelAnalysis& b,
                      double time) {
  EXPECT_EQ(a.usable, b.usable) << time;
  EXPECT_EQ(a.failureStage, b.failureStage) << time;
  EXPECT_EQ(a.qualityScore, b.qualityScore) << time;
  EXPECT_EQ(a.periodicityScore, b.periodicityScore) << time;
  EXPECT_EQ(a.selectedPeriodMs, b.selectedPeriodMs) << time;
  EXPECT_EQ(a.confirmedRRs, b.confirmedRRs) << time;
  EXPECT_EQ(a.rawRRs, b.rawRRs) << time;
}

TEST(SpectralSearch, KeptWorkNeverChangesAnAnalysis) {
  // A processor that has analysed every earlier buffer (growing, then sliding, across a lift and
  // a restarted clock) must analyse each buffer exactly as one that sees it for the first time.
  frames::SyntheticFingertipOptions options;
  options.bpm = 84;
  options.noise = 0.1;
  options.frameJitterMs = 2;
  options.durationSeconds = 20;
  options.fingerOff = {{15, 16}};
  frames::SyntheticFingertipSignal signal(options);
  Processor warm;
  int k = 0;
  while (std::optional<frames::SyntheticColourSample> sample = signal.nextSample()) {
    const double time = sample->time < 18 ? sample->time : sample->time - 17;  // clock restarts
    warm.appendSampleBuffer(frames::frameWithRegionMean(time, sample->colour));
    if (warm.timestamps.size() < 90 || ++k % 7 != 0) continue;
    const HeartRateV2ChannelAnalysis red = warm.analysisForSamples(warm.redSamples, "red");
    const HeartRateV2ChannelAnalysis green = warm.analysisForSamples(warm.greenSamples, "green");
    const HeartRateV2ChannelAnalysis window =
        warm.recentWindowAnalysisForSamples(warm.redSamples, "red", 8.5);
    Processor fresh;
    fresh.timestamps = warm.timestamps;
    fresh.averageFPS = warm.averageFPS;
    expectSameRecord(red, fresh.analysisForSamples(warm.redSamples, "red"), time);
    expectSameRecord(green, Processor(fresh).analysisForSamples(warm.greenSamples, "green"), time);
    expectSameRecord(
        window, Processor(fresh).recentWindowAnalysisForSamples(warm.redSamples, "red", 8.5), time);
  }
}

TEST(SpectralSearch, OrdersCloseScoresByTheirExactValues) {
  // Exact scores with a tie and near ties; the stand-ins are off by up to the bound, enough to
  // swap every close pair.
  const std::vector<double> exact = {0.30, 0.50, 0.50, 0.5000000001, 0.2, 0.4999999999, 0.7};
  const double bound = 3e-10;
  std::vector<double> approximate;
  for (std::size_t k = 0; k < exact.size(); ++k) {
    approximate.push_back(exact[k] + (k % 2 == 0 ? bound : -bound));
  }
  std::vector<int> expected(exact.size());
  for (std::size_t k = 0; k < expected.size(); ++k) expected[k] = static_cast<int>(k);
  std::stable_sort(expected.begin(), expected.end(),
                   [&](int a, int b) { return exact[a] > exact[b]; });
  int asked = 0;
  const std::vector<int> order = orderByExactScore(approximate, bound, [&](int k) {
    ++asked;
    return exact[k];
  });
  EXPECT_EQ(order, expected);
  EXPECT_EQ(asked, 4) << "only the close run is recomputed";
  EXPECT_EQ(orderByExactScore(exact, 0, [](int) { return 0.0; }), expected);
}

TEST(SpectralTrigCache, RowsFollowTheTimes) {
  SpectralTrigCache cache;
  const double omega = 5.0;
  std::vector<double> times = {10, 10.5, 11};
  EXPECT_EQ(cache.exactRow(times, omega).cos.size(), 3u);
  times.push_back(11.5);
  const SpectralTrigCache::Row& grown = cache.exactRow(times, omega);
  ASSERT_EQ(grown.cos.size(), 4u);
  EXPECT_EQ(grown.cos[3], std::cos(omega * (11.5 - 10)));
  times.erase(times.begin());
  const SpectralTrigCache::Row& slid = cache.exactRow(times, omega);
  ASSERT_EQ(slid.sin.size(), 3u);
  EXPECT_EQ(slid.sin[0], 0);
  EXPECT_EQ(slid.sin[2], std::sin(omega * (11.5 - 10.5)));

  // The turned rows count their phases from their own origin; sliding the list on by a time, or
  // asking for a tail of it, finds them where they were.
  const auto expectTurned = [&](const std::vector<double>& list, const char* what) {
    const SpectralTrigCache::FixedRates fixed = cache.fixedRateRows(list);
    ASSERT_NE(fixed.rows, nullptr) << what;
    ASSERT_EQ(fixed.rows->size(), 71u) << what;
    EXPECT_LE(fixed.origin, list[0]) << what;
    for (int k : {0, 1, 35, 70}) {
      const SpectralTrigCache::Row& row = (*fixed.rows)[k];
      const double w = (40 + 2 * k) / 60.0 * 6.283185307179586;
      ASSERT_GE(row.cos.size(), fixed.offset + list.size()) << what;
      for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_NEAR(row.cos[fixed.offset + i], std::cos(w * (list[i] - fixed.origin)),
                    SpectralTrigCache::kApproximationError)
            << what;
        EXPECT_NEAR(row.sin[fixed.offset + i], std::sin(w * (list[i] - fixed.origin)),
                    SpectralTrigCache::kApproximationError)
            << what;
      }
    }
  };
  expectTurned(times, "first");
  times.erase(times.begin());
  times.push_back(12);
  expectTurned(times, "slid");
  expectTurned({11.5, 12}, "tail");
  expectTurned({3, 4, 4.5}, "unrelated");
  EXPECT_EQ(cache.fixedRateRows({0, 1, 5000}).rows, nullptr) << "too long to turn within the bound";
}

}  // namespace
}  // namespace engine::testing
