#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace engine {

// Names of the colour channels the processor analyses.
namespace channel_name {
inline constexpr std::string_view kRed = "red";
inline constexpr std::string_view kGreen = "green";
}  // namespace channel_name

// Why an analysis gave no reading. They steer the recent-window fallback and never reach the user.
namespace failure_stage {
inline constexpr std::string_view kNone = "none";
inline constexpr std::string_view kInsufficientSignalVariation = "insufficientSignalVariation";
inline constexpr std::string_view kIncompleteSequenceCoverage = "incompleteSequenceCoverage";
inline constexpr std::string_view kWeakPeriodEvidence = "weakPeriodEvidence";
inline constexpr std::string_view kHalfRateSuspected = "halfRateSuspected";
inline constexpr std::string_view kInsufficientCandidatePeaks = "insufficientCandidatePeaks";
inline constexpr std::string_view kAmbiguousPeriod = "ambiguousPeriod";
inline constexpr std::string_view kNoReliablePeakSequence = "noReliablePeakSequence";
}  // namespace failure_stage

// Where a period hypothesis first came from.
namespace period_source {
inline constexpr std::string_view kAutocorrelation = "autocorrelation";
inline constexpr std::string_view kAutocorrelationHarmonic = "autocorrelationHarmonic";
inline constexpr std::string_view kAutocorrelationSubharmonic = "autocorrelationSubharmonic";
inline constexpr std::string_view kSpectrum = "spectrum";
inline constexpr std::string_view kAggregatedAdjacentPeak = "aggregatedAdjacentPeak";
}  // namespace period_source

// Rules of the multi-camera quality gate, in the order they are tried.
namespace gate_rule {
inline constexpr std::string_view kMultiCameraFallbackLowBPMWeakPeriod =
    "multiCameraFallbackLowBPMWeakPeriod";
inline constexpr std::string_view kMultiCameraMainWindowVeryWeakPeriod =
    "multiCameraMainWindowVeryWeakPeriod";
inline constexpr std::string_view kMultiCameraLongRRWeakEvidence = "multiCameraLongRRWeakEvidence";
inline constexpr std::string_view kMultiCameraFallbackSparseWeakRR =
    "multiCameraFallbackSparseWeakRR";
}  // namespace gate_rule

enum class HeartRateV2MeasurementState : int {
  waitingForFinger = 0,
  collecting = 1,
  stabilizing = 2,
  finished = 3,
  failed = 4,
};

std::string_view nameOf(HeartRateV2MeasurementState state);

// The analysis of one colour channel. Texts point at the constants above; a record that was
// refused before any analysis has an empty failure stage.
struct HeartRateV2ChannelAnalysis {
  bool usable = false;
  std::string_view failureStage;
  double qualityScore = 0;
  double periodicityScore = 0;
  double selectedPeriodMs = 0;
  bool halfRateRecovered = false;
  std::vector<double> confirmedRRs;  // ms, in beat order
  std::vector<double> rawRRs;        // ms, neighbouring candidates within 333..1500 ms
  double medianRR = 0;
  bool recentWindowFallbackUsed = false;
};

// One local maximum of the smoothed pulse signal.
struct HeartRateV2PeakCandidate {
  double time = 0;  // s
  double prominence = 0;
  double qualityScore = 0;
  double widthMs = 0;
  double localNoise = 0;
};

// A gap of a beat chain that spans one missed beat.
struct HeartRateV2RecoveredInterval {
  std::size_t leftIndex = 0;
  std::size_t rightIndex = 0;
  double recoveredFundamentalRRMs = 0;
};

// The best chain of beats for one period.
struct HeartRateV2PeakSequence {
  std::vector<std::size_t> indexes;
  double sequenceScore = 0;
  double coverage = 0;
  std::size_t maxConsecutiveMissingBeats = 0;
  std::vector<HeartRateV2RecoveredInterval> recoveredIntervals;
  double normalizedCoverage = 0;
};

struct HeartRateV2PeriodHypothesis {
  double periodMs = 0;
  std::string_view source;
  std::size_t support = 0;
  double periodicityScore = 0;
  HeartRateV2PeakSequence sequence;
  double sequenceCoverage = 0;
  double normalizedCoverage = 0;
  std::size_t confirmedPeakCount = 0;
  bool harmonicOfShorterPeriod = false;
  bool isReliable = false;
};

}  // namespace engine
