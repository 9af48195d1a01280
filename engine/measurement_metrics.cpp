#include <algorithm>
#include <cmath>

#include "engine/heart_rate_v2_processor.h"

namespace engine {

namespace {

constexpr std::size_t kRecentRates = 3;

}  // namespace

void Tavrillon_HeartRateV2Processor::calculateMetrics() {
  lastRawRRIntervals.clear();
  lastCleanRRIntervals.clear();
  rawRRCount = 0;
  cleanRRCount = 0;
  medianRR = 0;
  periodicityScore = 0;
  selectedPeriod = 0;
  halfRateRecovered = false;
  recentWindowFallbackUsed = false;

  const HeartRateV2ChannelAnalysis red = analysisForSamples(redSamples, channel_name::kRed);
  const HeartRateV2ChannelAnalysis green = analysisForSamples(greenSamples, channel_name::kGreen);
  HeartRateV2ChannelAnalysis chosen = betterAnalysisBetween(red, green);
  if (!chosen.usable) {
    HeartRateV2ChannelAnalysis fallback = recentStableFallbackAnalysisForRedAnalysis(red, green);
    if (fallback.usable) chosen = std::move(fallback);
  }
  recordMetricsFromAnalysis(chosen);
}

void Tavrillon_HeartRateV2Processor::recordMetricsFromAnalysis(
    const HeartRateV2ChannelAnalysis& chosen) {
  if (!chosen.usable) {
    hasStableResult = false;
    return;
  }

  medianRR = chosen.medianRR;
  periodicityScore = chosen.periodicityScore;
  selectedPeriod = chosen.selectedPeriodMs;
  halfRateRecovered = chosen.halfRateRecovered;
  recentWindowFallbackUsed = chosen.recentWindowFallbackUsed;
  lastRawRRIntervals = chosen.rawRRs;
  lastCleanRRIntervals = chosen.confirmedRRs;
  rawRRCount = lastRawRRIntervals.size();
  cleanRRCount = lastCleanRRIntervals.size();

  bpm = 60000 / medianRR;

  // A usable record holds at least five intervals, so both divisors are positive.
  const std::vector<double>& c = lastCleanRRIntervals;
  const double n = static_cast<double>(c.size());
  double squaredSuccessive = 0;
  for (std::size_t i = 1; i < c.size(); ++i) {
    const double d = c[i] - c[i - 1];
    squaredSuccessive += d * d;
  }
  rmssd = std::sqrt(squaredSuccessive / (n - 1));
  hrv = rmssd;

  double sum = 0;
  for (double value : c) sum += value;
  const double mean = sum / n;
  double squaredDeviation = 0;
  for (double value : c) squaredDeviation += (value - mean) * (value - mean);
  sdnn = std::sqrt(squaredDeviation / (n - 1));

  stress = std::clamp(95 - 18 * std::log(std::max(rmssd, 1.0)), 0.0, 100.0);

  recentBPMs.push_back(bpm);
  if (recentBPMs.size() > kRecentRates) recentBPMs.erase(recentBPMs.begin());

  bool stableCandidate = false;
  if (bpm >= 40 && bpm <= 180 && recentBPMs.size() == kRecentRates) {
    const auto [lowest, highest] = std::minmax_element(recentBPMs.begin(), recentBPMs.end());
    stableCandidate = *highest - *lowest <= 8;
  }
  multiCameraQualityGateRejected = shouldRejectCurrentMultiCameraResultWithReason();
  hasStableResult = stableCandidate && !multiCameraQualityGateRejected;
}

HeartRateV2ChannelAnalysis Tavrillon_HeartRateV2Processor::betterAnalysisBetween(
    const HeartRateV2ChannelAnalysis& a, const HeartRateV2ChannelAnalysis& b) {
  if (a.usable != b.usable) return a.usable ? a : b;
  return b.qualityScore > a.qualityScore ? b : a;
}

bool Tavrillon_HeartRateV2Processor::shouldRejectCurrentMultiCameraResultWithReason(
    std::string_view* reason) const {
  if (!usesMultiCameraProfile) return false;
  // The share of raw intervals that were confirmed, as a fraction: counted in whole numbers it
  // would be 0 for every partial acceptance.
  const bool weakAcceptance =
      rawRRCount == 0 || static_cast<double>(cleanRRCount) / static_cast<double>(rawRRCount) < 0.65;
  std::string_view rule;
  if (recentWindowFallbackUsed && bpm < 85 && periodicityScore < 0.45) {
    rule = gate_rule::kMultiCameraFallbackLowBPMWeakPeriod;
  } else if (!recentWindowFallbackUsed && bpm < 85 && periodicityScore < 0.12) {
    rule = gate_rule::kMultiCameraMainWindowVeryWeakPeriod;
  } else if (bpm < 70 && medianRR >= 950 && selectedPeriod >= 950 && !halfRateRecovered &&
             periodicityScore < 0.45) {
    rule = gate_rule::kMultiCameraLongRRWeakEvidence;
  } else if (recentWindowFallbackUsed && bpm > 100 && periodicityScore < 0.25 && weakAcceptance &&
             cleanRRCount < 8) {
    rule = gate_rule::kMultiCameraFallbackSparseWeakRR;
  }
  if (rule.empty()) return false;
  if (reason) *reason = rule;
  return true;
}

}  // namespace engine
