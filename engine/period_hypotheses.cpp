#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/heart_rate_v2_processor.h"
#include "engine/spectral_trig_cache.h"

namespace engine {

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52
constexpr double kTwoPi = 6.283185307179586;
constexpr double kMinimumPeriodMs = 333;
constexpr double kMaximumPeriodMs = 1500;
constexpr std::size_t kMaximumHypotheses = 8;
constexpr std::size_t kSpectralPicks = 3;
constexpr std::size_t kMinimumSpectralSamples = 90;
// Beyond this many samples the rounding of the sums could outgrow the bound below.
constexpr std::size_t kMaximumTurnedSamples = 4096;

// Normalised strength of the frequency omega (radians a second) in x sampled at t.
double spectralScoreAt(const std::vector<double>& x, const std::vector<double>& t, double omega) {
  const std::size_t n = x.size();
  double a = 0, b = 0, energy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double phase = omega * (t[i] - t[0]);
    a += x[i] * std::cos(phase);
    b += x[i] * std::sin(phase);
    energy += x[i] * x[i];
  }
  if (!(energy > kEpsilon)) return 0;
  return std::sqrt(a * a + b * b) / std::sqrt(energy * static_cast<double>(n));
}

// Sum of x[i] c[i] and of x[i] s[i], in eight interleaved parts that the processor adds two
// at a time. It stands in for the exact sums only within a bound, which covers any order of the
// additions.
std::pair<double, double> turnedSums(const std::vector<double>& x, const double* c,
                                     const double* s) {
  using Pair = double __attribute__((vector_size(16)));
  constexpr std::size_t kParts = 4;
  const std::size_t n = x.size();
  const double* y = x.data();
  Pair a[kParts] = {}, b[kParts] = {};
  std::size_t i = 0;
  for (; i + 2 * kParts <= n; i += 2 * kParts) {
    for (std::size_t p = 0; p < kParts; ++p) {
      Pair yp, cp, sp;
      std::memcpy(&yp, y + i + 2 * p, sizeof yp);
      std::memcpy(&cp, c + i + 2 * p, sizeof cp);
      std::memcpy(&sp, s + i + 2 * p, sizeof sp);
      a[p] += yp * cp;
      b[p] += yp * sp;
    }
  }
  const Pair sumA = (a[0] + a[1]) + (a[2] + a[3]), sumB = (b[0] + b[1]) + (b[2] + b[3]);
  double sa = sumA[0] + sumA[1], sb = sumB[0] + sumB[1];
  for (; i < n; ++i) {
    sa += y[i] * c[i];
    sb += y[i] * s[i];
  }
  return {sa, sb};
}

double nodeScore(const HeartRateV2PeakCandidate& c) {
  return std::clamp(c.qualityScore, 0.0, 5.0) + std::min(c.widthMs / 120, 1.0) -
         0.35 * std::min(c.localNoise, 2.0);
}

}  // namespace

std::vector<HeartRateV2PeriodHypothesis> Tavrillon_HeartRateV2Processor::periodHypothesesForSignal(
    const std::vector<double>& signal, const std::vector<HeartRateV2PeakCandidate>& candidates,
    double dominantRR, double score) {
  std::vector<HeartRateV2PeriodHypothesis> hypotheses;
  addPeriodHypothesis(dominantRR, period_source::kAutocorrelation, hypotheses);
  addPeriodHypothesis(2 * dominantRR, period_source::kAutocorrelationHarmonic, hypotheses);
  addPeriodHypothesis(dominantRR * 0.5, period_source::kAutocorrelationSubharmonic, hypotheses);
  for (double period : spectralPeriodsForSignal(signal)) {
    addPeriodHypothesis(period, period_source::kSpectrum, hypotheses);
  }
  for (std::size_t k = 1; k < candidates.size(); ++k) {
    addPeriodHypothesis((candidates[k].time - candidates[k - 1].time) * 1000,
                        period_source::kAggregatedAdjacentPeak, hypotheses);
  }

  for (HeartRateV2PeriodHypothesis& h : hypotheses) {
    h.periodicityScore = std::max(periodicityScoreForSignal(signal, h.periodMs),
                                  spectralScoreForSignal(signal, h.periodMs));
    if (h.source == period_source::kAutocorrelation) {
      h.periodicityScore = std::max(h.periodicityScore, score);
    }
  }
  // Equal keys keep their list order.
  const auto key = [](const HeartRateV2PeriodHypothesis& h) {
    return 10 * h.periodicityScore + 0.2 * static_cast<double>(h.support);
  };
  std::stable_sort(hypotheses.begin(), hypotheses.end(),
                   [&](const HeartRateV2PeriodHypothesis& a, const HeartRateV2PeriodHypothesis& b) {
                     return key(a) > key(b);
                   });
  if (hypotheses.size() > kMaximumHypotheses) hypotheses.resize(kMaximumHypotheses);
  return hypotheses;
}

void Tavrillon_HeartRateV2Processor::addPeriodHypothesis(
    double periodMs, std::string_view source,
    std::vector<HeartRateV2PeriodHypothesis>& hypotheses) {
  if (!(periodMs >= kMinimumPeriodMs && periodMs <= kMaximumPeriodMs)) return;
  for (HeartRateV2PeriodHypothesis& h : hypotheses) {
    if (std::abs(h.periodMs - periodMs) / h.periodMs <= 0.05) {
      ++h.support;
      return;
    }
  }
  HeartRateV2PeriodHypothesis h;
  h.periodMs = periodMs;
  h.source = source;
  h.support = 1;
  hypotheses.push_back(h);
}

std::vector<double> Tavrillon_HeartRateV2Processor::spectralPeriodsForSignal(
    const std::vector<double>& signal) {
  std::vector<double> picks;
  const std::size_t n = signal.size();
  if (n < kMinimumSpectralSamples || timestamps.size() != n) return picks;
  constexpr int kRates = SpectralTrigCache::kFixedRates;
  const auto rateOf = [](int k) { return 40 + 2 * k; };
  const auto exactScore = [&](int k) {
    return spectralScoreAt(signal, timestamps, rateOf(k) / 60.0 * kTwoPi);
  };

  // The rates in the order of their exact scores, highest first, equal scores by rising rate.
  // Scores from the turned rows of the cache stand in for them wherever that order is certain.
  double energy = 0;
  bool finite = true;
  for (double v : signal) {
    energy += v * v;
    finite = finite && std::isfinite(v);
  }
  std::vector<double> score(kRates, 0.0);
  double bound = 0;  // how far a score may lie from its exact value
  const SpectralTrigCache::FixedRates fixed = finite && n <= kMaximumTurnedSamples
                                                  ? spectralTrigCache_.fixedRateRows(timestamps)
                                                  : SpectralTrigCache::FixedRates{};
  if (!(energy > kEpsilon)) {
    // Every exact score is 0: the order is the rates' own.
  } else if (fixed.rows) {
    const double norm = std::sqrt(energy * static_cast<double>(n));
    for (int k = 0; k < kRates; ++k) {
      const SpectralTrigCache::Row& row = (*fixed.rows)[k];
      const auto [a, b] =
          turnedSums(signal, row.cos.data() + fixed.offset, row.sin.data() + fixed.offset);
      score[k] = std::sqrt(a * a + b * b) / norm;
    }
    // Each sum of n products moves by at most n x (the row error + two roundings) x the sum of
    // |x|, which is at most sqrt(n E), in whatever order it is added; a and b together move a
    // score by twice that over sqrt(n E), plus a few roundings. The rows' own origin turns a and b
    // together and changes the exact values only by the rounding of their phases, far below the
    // row error. Five times that keeps well clear.
    bound =
        5 * (2 * (SpectralTrigCache::kApproximationError + 2 * static_cast<double>(n) * kEpsilon) +
             8 * kEpsilon);
  } else {
    for (int k = 0; k < kRates; ++k) score[k] = exactScore(k);
  }
  const std::vector<int> order = orderByExactScore(score, bound, exactScore);

  for (int k : order) {
    const double period = 60000.0 / rateOf(k);
    const bool nearPicked = std::any_of(picks.begin(), picks.end(),
                                        [&](double q) { return std::abs(q - period) / q <= 0.08; });
    if (nearPicked) continue;
    picks.push_back(period);
    if (picks.size() == kSpectralPicks) break;
  }
  return picks;
}

double Tavrillon_HeartRateV2Processor::spectralScoreForSignal(const std::vector<double>& signal,
                                                              double periodMs) {
  if (periodMs <= 0 || signal.size() < kMinimumSpectralSamples) return 0;
  if (timestamps.size() != signal.size()) return 0;
  const SpectralTrigCache::Row& row =
      spectralTrigCache_.exactRow(timestamps, 1000 / periodMs * kTwoPi);
  double a = 0, b = 0, energy = 0;
  for (std::size_t i = 0; i < signal.size(); ++i) {
    a += signal[i] * row.cos[i];
    b += signal[i] * row.sin[i];
    energy += signal[i] * signal[i];
  }
  if (!(energy > kEpsilon)) return 0;
  return std::sqrt(a * a + b * b) / std::sqrt(energy * static_cast<double>(signal.size()));
}

double Tavrillon_HeartRateV2Processor::periodicityScoreForSignal(const std::vector<double>& signal,
                                                                 double periodMs) const {
  const std::size_t n = signal.size();
  if (averageFPS < 10 || n < 90) return 0;
  const double rounded = std::round(periodMs / 1000 * averageFPS);
  // Compared as a double: no lag outside 1 .. n - 1 can be scored.
  if (!(rounded >= 1 && rounded < static_cast<double>(n))) return 0;
  const std::size_t lag = static_cast<std::size_t>(rounded);
  double cross = 0, laggedSquares = 0, squares = 0;
  for (std::size_t i = 0; i + lag < n; ++i) {
    cross += signal[i + lag] * signal[i];
    laggedSquares += signal[i + lag] * signal[i + lag];
    squares += signal[i] * signal[i];
  }
  if (!(laggedSquares > kEpsilon && squares > kEpsilon)) return 0;
  return std::max(cross / std::sqrt(laggedSquares * squares), 0.0);
}

HeartRateV2PeakSequence Tavrillon_HeartRateV2Processor::bestPeakSequenceForCandidates(
    const std::vector<HeartRateV2PeakCandidate>& c, double period, double duration) {
  const std::size_t m = c.size();
  if (period <= 0 || duration <= 0 || m == 0) return {};

  // The best chain ending at each candidate. A chain is its last link: the state it extends and
  // whether that link skipped a beat; the lists are read back along the links at the end.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct PathState {
    double score = 0;
    std::size_t previous = kNone;
    std::size_t first = 0;
    std::size_t count = 1;
    std::size_t missingBeatCount = 0;
    std::size_t maxConsecutiveMissingBeats = 0;
    bool lastWasMissingBeat = false;
  };
  std::vector<PathState> states(m);
  for (std::size_t j = 0; j < m; ++j) {
    const double node = nodeScore(c[j]);
    PathState& state = states[j];
    state.score = node;
    state.first = j;
    for (std::size_t i = 0; i < j; ++i) {
      const double g = (c[j].time - c[i].time) * 1000;
      double term = 0;
      bool missing = false;
      if (g >= 0.78 * period && g <= 1.22 * period) {
        term = 2 * (1 - (std::abs(g - period) / period) / 0.22);
      } else if (g >= 0.78 * 2 * period && g <= 1.22 * 2 * period &&
                 !states[i].lastWasMissingBeat) {
        missing = true;
        term = 0.7 * (1 - (std::abs(g - 2 * period) / (2 * period)) / 0.22);
      } else {
        continue;
      }
      const PathState& from = states[i];
      const double extended = from.score + node + term;
      if (!(extended > state.score)) continue;
      state.score = extended;
      state.previous = i;
      state.first = from.first;
      state.count = from.count + 1;
      state.missingBeatCount = from.missingBeatCount + (missing ? 1 : 0);
      state.maxConsecutiveMissingBeats =
          std::max<std::size_t>(from.maxConsecutiveMissingBeats, missing ? 1 : 0);
      state.lastWasMissingBeat = missing;
    }
  }

  double expected = std::round(duration * 1000 / period) + 1;
  if (!(expected > 1)) expected = 1;

  std::size_t best = kNone;
  double bestScore = 0, bestCoverage = 0;
  for (std::size_t j = 0; j < m; ++j) {
    const PathState& state = states[j];
    if (state.count < 2) continue;
    const double k = static_cast<double>(state.count);
    const double coverage = std::clamp((c[j].time - c[state.first].time) / duration, 0.0, 1.0);
    const double sequenceScore = 5 * state.score / k + 10 * coverage + 2 * std::min(k / 10, 1.0);
    if (best != kNone && !(sequenceScore > bestScore)) continue;
    best = j;
    bestScore = sequenceScore;
    bestCoverage = coverage;
  }
  if (best == kNone) return {};

  HeartRateV2PeakSequence result;
  result.sequenceScore = bestScore;
  result.coverage = bestCoverage;
  result.maxConsecutiveMissingBeats = states[best].maxConsecutiveMissingBeats;
  result.normalizedCoverage = std::min((static_cast<double>(states[best].count) +
                                        static_cast<double>(states[best].missingBeatCount)) /
                                           expected,
                                       1.0);
  for (std::size_t j = best; j != kNone; j = states[j].previous) {
    result.indexes.push_back(j);
    const std::size_t i = states[j].previous;
    if (i != kNone && states[j].lastWasMissingBeat) {
      result.recoveredIntervals.push_back({i, j, (c[j].time - c[i].time) * 1000 * 0.5});
    }
  }
  std::reverse(result.indexes.begin(), result.indexes.end());
  std::reverse(result.recoveredIntervals.begin(), result.recoveredIntervals.end());
  return result;
}

bool Tavrillon_HeartRateV2Processor::isReliablePeriodHypothesis(
    const HeartRateV2PeriodHypothesis& h) {
  return h.periodicityScore >= 0.18 && !h.harmonicOfShorterPeriod;
}

const HeartRateV2PeriodHypothesis*
Tavrillon_HeartRateV2Processor::strongerShorterFundamentalForHypothesis(
    const HeartRateV2PeriodHypothesis& hypothesis,
    const std::vector<HeartRateV2PeriodHypothesis>& among) {
  const double p = hypothesis.periodMs;
  const double s = hypothesis.periodicityScore;
  const double minimumPeaks =
      std::max(std::floor(1.5 * static_cast<double>(hypothesis.confirmedPeakCount)), 6.0);
  for (const HeartRateV2PeriodHypothesis& h : among) {
    if (!(h.periodMs > 0 && h.periodMs < p)) continue;
    const double ratio = p / h.periodMs;
    if (ratio < 1.75 || ratio > 2.25 || h.periodicityScore < 0.18) continue;
    const bool clearlyStronger = h.periodicityScore > s + 0.02;
    const bool asStrongAndAsComplete = h.periodicityScore >= 0.85 * s &&
                                       static_cast<double>(h.confirmedPeakCount) >= minimumPeaks &&
                                       h.sequenceCoverage + 0.08 >= hypothesis.sequenceCoverage &&
                                       h.normalizedCoverage + 0.08 >= hypothesis.normalizedCoverage;
    if (clearlyStronger || asStrongAndAsComplete) return &h;
  }
  return nullptr;
}

double Tavrillon_HeartRateV2Processor::recoverableHalfRateFundamentalForRRs(
    const std::vector<double>& rrs, double selectedPeriod,
    const std::vector<HeartRateV2PeriodHypothesis>& hypotheses) {
  const double m = medianOf(rrs);
  const double rate = m > 0 ? 60000 / m : 0;
  if (selectedPeriod <= 0 || rate <= 0 || rate >= 55) return 0;
  const double reference = std::max(m, selectedPeriod);
  const HeartRateV2PeriodHypothesis* strongest = nullptr;
  for (const HeartRateV2PeriodHypothesis& h : hypotheses) {
    if (!(h.periodMs > 0 && h.periodMs < reference)) continue;
    const double ratio = reference / h.periodMs;
    if (ratio < 1.75 || ratio > 2.25 || h.periodicityScore < 0.14) continue;
    if (!strongest || h.periodicityScore > strongest->periodicityScore) strongest = &h;
  }
  if (!strongest) return 0;
  const double f = strongest->periodMs;
  std::size_t fitting = 0;
  for (double r : rrs) {
    if ((r >= 0.78 * 2 * f && r <= 1.22 * 2 * f) || (r >= 0.78 * f && r <= 1.22 * f)) ++fitting;
  }
  return fitting >= 5 && 10 * fitting >= 6 * rrs.size() ? f : 0;
}

double Tavrillon_HeartRateV2Processor::medianOf(const std::vector<double>& values) {
  if (values.empty()) return 0;
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
}

double Tavrillon_HeartRateV2Processor::medianAbsoluteDeviationForValues(
    const std::vector<double>& values, double median) {
  std::vector<double> deviations;
  deviations.reserve(values.size());
  for (double v : values) deviations.push_back(std::abs(v - median));
  return medianOf(deviations);
}

}  // namespace engine
