#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/heart_rate_v2_processor.h"

namespace engine {

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52
constexpr double kDetrendHalfWindowSeconds = 0.75;
constexpr double kSmoothingHalfWindowSeconds = 0.1;
constexpr double kMinimumRRMs = 333;
constexpr double kMaximumRRMs = 1500;
constexpr std::size_t kMinimumSequencePeaks = 6;
constexpr std::size_t kMinimumConfirmedRRs = 5;
constexpr double kMinimumCoverage = 0.7;
constexpr double kHalfRateSuspicionBPM = 55;

// The record of a signal with nothing to analyse.
HeartRateV2ChannelAnalysis flatSignalAnalysis() {
  HeartRateV2ChannelAnalysis record;
  record.failureStage = failure_stage::kInsufficientSignalVariation;
  return record;
}

// For each j, the first index of the run around j whose times lie within `halfWindow` of t[j],
// and one past the last: each walk stops at the first sample farther away. On times in order
// (finite, never falling) both ends only move forward as j does, and since rounding keeps the
// order of differences, following them finds the same runs as walking out from every j.
std::vector<std::pair<std::size_t, std::size_t>> windowsAround(const std::vector<double>& t,
                                                               double halfWindow) {
  const std::size_t n = t.size();
  std::vector<std::pair<std::size_t, std::size_t>> windows(n);
  bool ordered = true;
  for (std::size_t i = 0; i < n && ordered; ++i) {
    ordered = std::isfinite(t[i]) && (i == 0 || t[i] >= t[i - 1]);
  }
  if (ordered) {
    std::size_t start = 0, end = 0;
    for (std::size_t j = 0; j < n; ++j) {
      while (t[j] - t[start] > halfWindow) ++start;
      if (end < j + 1) end = j + 1;
      while (end < n && t[end] - t[j] <= halfWindow) ++end;
      windows[j] = {start, end};
    }
    return windows;
  }
  for (std::size_t j = 0; j < n; ++j) {
    std::size_t start = j;
    while (start > 0 && t[j] - t[start - 1] <= halfWindow) --start;
    std::size_t end = j + 1;
    while (end < n && t[end] - t[j] <= halfWindow) ++end;
    windows[j] = {start, end};
  }
  return windows;
}

double meanOf(const std::vector<double>& x, std::size_t begin, std::size_t end) {
  double sum = 0;
  for (std::size_t i = begin; i < end; ++i) sum += x[i];
  return sum / static_cast<double>(end - begin);
}

}  // namespace

HeartRateV2ChannelAnalysis Tavrillon_HeartRateV2Processor::analysisForSamples(
    const std::vector<double>& samples, std::string_view /*channel*/) {
  const std::size_t n = samples.size();
  // Samples without a time each cannot be detrended; reading past the times would be worse.
  if (n != timestamps.size()) return flatSignalAnalysis();

  // The relative deviation from the local mean over +-0.75 s: a pulse without the slow drift of
  // pressure and light.
  std::vector<double> detrended(n);
  const auto windows = windowsAround(timestamps, kDetrendHalfWindowSeconds);
  for (std::size_t j = 0; j < n; ++j) {
    const auto [start, end] = windows[j];
    const double m = meanOf(samples, start, end);
    const double d = std::abs(m) >= 1 ? std::abs(m) : 1.0;
    detrended[j] = (samples[j] - m) / d;
  }

  // Its level, the root mean square; a flat signal has nothing to find.
  double squares = 0;
  for (double v : detrended) squares += v * v;
  const double sigma = std::sqrt(squares / static_cast<double>(n > 1 ? n : 1));
  if (sigma <= kEpsilon) return flatSignalAnalysis();

  HeartRateV2ChannelAnalysis record;

  // Periodicity on the detrended signal; beats on its smoothed form.
  const double dominant = dominantRRForSignal(detrended, &record.periodicityScore);
  const std::vector<double> smoothed = smoothedSignalFromSignal(detrended);
  const double smoothedStd = standardDeviationForSignal(smoothed);
  const std::vector<HeartRateV2PeakCandidate> candidates =
      peakCandidatesForSignal(smoothed, smoothedStd);

  // Intervals between neighbouring candidates that a heart could beat (40..180 a minute, roomy).
  for (std::size_t k = 1; k < candidates.size(); ++k) {
    const double rr = (candidates[k].time - candidates[k - 1].time) * 1000;
    if (rr >= kMinimumRRMs && rr <= kMaximumRRMs) record.rawRRs.push_back(rr);
  }

  // Candidate periods, each with its best chain of beats.
  const double dominantScore = periodicityScoreForSignal(smoothed, dominant);
  std::vector<HeartRateV2PeriodHypothesis> hypotheses =
      periodHypothesesForSignal(smoothed, candidates, dominant, dominantScore);
  const double duration = n > 0 ? timestamps.back() - timestamps.front() : 0;
  for (HeartRateV2PeriodHypothesis& h : hypotheses) {
    h.sequence = bestPeakSequenceForCandidates(candidates, h.periodMs, duration);
    h.sequenceCoverage = h.sequence.coverage;
    h.normalizedCoverage = h.sequence.normalizedCoverage;
    h.confirmedPeakCount = h.sequence.indexes.size();
  }

  // Harmonic marks are judged against the unmarked list, then reliability.
  std::vector<bool> harmonic(hypotheses.size());
  for (std::size_t k = 0; k < hypotheses.size(); ++k) {
    harmonic[k] = strongerShorterFundamentalForHypothesis(hypotheses[k], hypotheses) != nullptr;
  }
  bool anyReliable = false;
  for (std::size_t k = 0; k < hypotheses.size(); ++k) {
    hypotheses[k].harmonicOfShorterPeriod = harmonic[k];
    hypotheses[k].isReliable = isReliablePeriodHypothesis(hypotheses[k]);
    anyReliable = anyReliable || hypotheses[k].isReliable;
  }

  // The best reliable period whose chain is long and covers the buffer.
  const HeartRateV2PeriodHypothesis* selection = nullptr;
  double selectionScore = 0;
  for (const HeartRateV2PeriodHypothesis& h : hypotheses) {
    const HeartRateV2PeakSequence& q = h.sequence;
    if (q.indexes.size() < kMinimumSequencePeaks || !h.isReliable ||
        q.coverage < kMinimumCoverage) {
      continue;
    }
    const double score =
        q.sequenceScore + 8 * h.periodicityScore + 0.2 * static_cast<double>(h.support);
    if (!selection || score > selectionScore) {
      selection = &h;
      selectionScore = score;
    }
  }

  // Confirmed intervals; a bridged gap counts as two beats of half its length.
  double period = selection ? selection->periodMs : 0;
  std::vector<double> confirmed;
  if (selection) {
    const HeartRateV2PeakSequence& q = selection->sequence;
    for (std::size_t k = 1; k < q.indexes.size(); ++k) {
      const std::size_t b = q.indexes[k - 1];
      const std::size_t c = q.indexes[k];
      const auto recovered = std::find_if(q.recoveredIntervals.begin(), q.recoveredIntervals.end(),
                                          [&](const HeartRateV2RecoveredInterval& r) {
                                            return r.leftIndex == b && r.rightIndex == c;
                                          });
      if (recovered != q.recoveredIntervals.end()) {
        confirmed.push_back(recovered->recoveredFundamentalRRMs);
        confirmed.push_back(recovered->recoveredFundamentalRRMs);
      } else {
        confirmed.push_back((candidates[c].time - candidates[b].time) * 1000);
      }
    }
  }

  // A doubled period with a strong fundamental: halve the doubled intervals.
  const double fundamental = recoverableHalfRateFundamentalForRRs(confirmed, period, hypotheses);
  if (fundamental > 0) {
    std::vector<double> halved;
    for (double r : confirmed) {
      if (r >= 0.78 * 2 * fundamental && r <= 1.22 * 2 * fundamental) {
        halved.push_back(r * 0.5);
      } else if (r >= 0.78 * fundamental && r <= 1.22 * fundamental) {
        halved.push_back(r);
      }
    }
    if (halved.size() >= kMinimumConfirmedRRs) {
      record.halfRateRecovered = true;
      confirmed = std::move(halved);
      period = fundamental;
    }
  }

  // The verdict; a slow rate without a fundamental may be half the true one.
  const double median = medianOf(confirmed);
  const double rate = median > 0 ? 60000 / median : 0;
  const bool halfRateSuspected = fundamental <= 0 && rate > 0 && rate < kHalfRateSuspicionBPM;
  record.usable = selection && confirmed.size() >= kMinimumConfirmedRRs &&
                  selection->sequence.coverage >= kMinimumCoverage &&
                  selection->sequence.maxConsecutiveMissingBeats < 2 && !halfRateSuspected;
  if (record.usable) {
    record.failureStage = failure_stage::kNone;
  } else if (!selection && !hypotheses.empty()) {
    record.failureStage = anyReliable ? failure_stage::kIncompleteSequenceCoverage
                                      : failure_stage::kWeakPeriodEvidence;
  } else if (halfRateSuspected) {
    record.failureStage = failure_stage::kHalfRateSuspected;
  } else if (candidates.size() < kMinimumSequencePeaks) {
    record.failureStage = failure_stage::kInsufficientCandidatePeaks;
  } else if (hypotheses.empty()) {
    record.failureStage = failure_stage::kAmbiguousPeriod;
  } else {
    record.failureStage = failure_stage::kNoReliablePeakSequence;
  }

  record.qualityScore = sigma + (selection ? selectionScore : 0);
  record.selectedPeriodMs = period;
  record.confirmedRRs = std::move(confirmed);
  record.medianRR = median;
  return record;
}

std::vector<double> Tavrillon_HeartRateV2Processor::smoothedSignalFromSignal(
    const std::vector<double>& signal) const {
  // Without a time for every value there is no window to average over.
  if (signal.size() != timestamps.size()) return signal;
  std::vector<double> smoothed(signal.size());
  const auto windows = windowsAround(timestamps, kSmoothingHalfWindowSeconds);
  for (std::size_t j = 0; j < signal.size(); ++j) {
    const auto [start, end] = windows[j];
    smoothed[j] = meanOf(signal, start, end);
  }
  return smoothed;
}

double Tavrillon_HeartRateV2Processor::standardDeviationForSignal(
    const std::vector<double>& signal) {
  if (signal.empty()) return 0;
  const double n = static_cast<double>(signal.size());
  double sum = 0;
  for (double v : signal) sum += v;
  const double mean = sum / n;
  double squares = 0;
  for (double v : signal) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / n);
}

double Tavrillon_HeartRateV2Processor::dominantRRForSignal(const std::vector<double>& signal,
                                                           double* score) const {
  const std::size_t n = signal.size();
  const double fps = averageFPS;
  if (fps < 10 || n < 90) return 0;
  // Bounds in floating point first: a rate from nearly equal times could overflow an integer.
  const double lowest = std::ceil(0.4 * fps);
  const double highest = std::min(static_cast<double>(n / 2), std::floor(1.5 * fps));
  double best = -std::numeric_limits<double>::max();
  std::size_t bestLag = 0;
  bool tried = false;
  if (lowest <= highest) {
    const std::size_t minLag = static_cast<std::size_t>(lowest);
    const std::size_t maxLag = static_cast<std::size_t>(highest);
    // Four lags a pass, so their sums need not wait for each other; each sum still adds its
    // terms one by one from i = 0, exactly as a pass of its own would.
    constexpr std::size_t kLanes = 4;
    for (std::size_t lag = minLag; lag <= maxLag; lag += kLanes) {
      double cross[kLanes] = {}, laggedSquares[kLanes] = {}, squares[kLanes] = {};
      const std::size_t common = n - (lag + kLanes - 1);
      for (std::size_t i = 0; i < common; ++i) {
        for (std::size_t l = 0; l < kLanes; ++l) {
          cross[l] += signal[i + lag + l] * signal[i];
          laggedSquares[l] += signal[i + lag + l] * signal[i + lag + l];
          squares[l] += signal[i] * signal[i];
        }
      }
      for (std::size_t l = 0; l < kLanes && lag + l <= maxLag; ++l) {
        const std::size_t lagged = lag + l;
        for (std::size_t i = common; i + lagged < n; ++i) {
          cross[l] += signal[i + lagged] * signal[i];
          laggedSquares[l] += signal[i + lagged] * signal[i + lagged];
          squares[l] += signal[i] * signal[i];
        }
        tried = true;
        const double r = laggedSquares[l] <= kEpsilon || squares[l] <= kEpsilon
                             ? 0.0
                             : cross[l] / std::sqrt(laggedSquares[l] * squares[l]);
        if (r > best) {
          best = r;
          bestLag = lagged;
        }
      }
    }
  }
  if (score) *score = tried ? std::max(best, 0.0) : 0.0;
  if (!tried) return 0;
  return static_cast<double>(bestLag) / fps * 1000;
}

std::vector<HeartRateV2PeakCandidate> Tavrillon_HeartRateV2Processor::peakCandidatesForSignal(
    const std::vector<double>& y, double sigma) const {
  const std::size_t n = y.size();
  std::vector<HeartRateV2PeakCandidate> candidates;
  if (n < 3 || n != timestamps.size()) return candidates;
  const std::vector<double>& t = timestamps;
  // At least 2; a window wider than the signal reaches its ends either way, so it is capped
  // there before it becomes an integer.
  const double rounded = std::round(0.18 * averageFPS);
  std::size_t hw = 2;
  if (rounded > 2) hw = rounded >= static_cast<double>(n) ? n : static_cast<std::size_t>(rounded);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (!(y[i] > 0.5 * sigma && y[i] >= y[i - 1] && y[i] > y[i + 1])) continue;
    const std::size_t left = i > hw ? i - hw : 0;
    const std::size_t right = std::min(n - 1, i + hw);
    const double leftMin = *std::min_element(y.begin() + left, y.begin() + i);
    const double rightMin = *std::min_element(y.begin() + i + 1, y.begin() + right + 1);
    HeartRateV2PeakCandidate candidate;
    candidate.prominence = y[i] - std::max(leftMin, rightMin);

    const double halfLevel = y[i] - 0.5 * candidate.prominence;
    std::size_t leftEdge = i;
    while (leftEdge > left && y[leftEdge - 1] > halfLevel) --leftEdge;
    std::size_t rightEdge = i;
    while (rightEdge < right && y[rightEdge + 1] > halfLevel) ++rightEdge;
    candidate.widthMs = (t[rightEdge] - t[leftEdge]) * 1000;

    double differences = 0;
    for (std::size_t k = left; k < right; ++k) {
      const double d = y[k + 1] - y[k];
      differences += d * d;
    }
    candidate.localNoise =
        std::sqrt(differences / static_cast<double>(right - left)) / std::max(sigma, kEpsilon);
    candidate.qualityScore = candidate.prominence / sigma;
    candidate.time = t[i];
    candidates.push_back(candidate);
  }
  return candidates;
}

}  // namespace engine
