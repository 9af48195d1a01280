#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/heart_rate_v2_records.h"
#include "engine/spectral_trig_cache.h"
#include "frames/video_frame.h"

namespace engine {

// The per-frame core of the heart-rate engine: samples the centre of each frame, tells whether a
// fingertip covers the lens, buffers the red and green means and turns them into a reading with
// its variability, stress value and quality gates. It knows nothing of cameras or threads and is
// not safe for concurrent use: every call must come from one serial queue.
//
// The fields are the capture object's to read after each frame; the analysis writes the ones
// from `recentBPMs` to `multiCameraQualityGateRejected` (the metrics step).
class Tavrillon_HeartRateV2Processor {
 public:
  static constexpr std::size_t kMaximumSamples = 420;

  Tavrillon_HeartRateV2Processor();

  // Frame intake and timing.
  void configureForMultiCameraMeasurement(bool multiCamera);
  void reset();
  void appendSampleBuffer(const frames::VideoFrame& frame);
  bool readROIAverageFromSampleBuffer(const frames::VideoFrame& frame, double& red, double& green,
                                      double& blue) const;
  void updateTimingMetrics();
  static bool isFingerCovering(double red, double green, double blue);

  // Metrics and quality gates.
  void calculateMetrics();
  // Steps of calculateMetrics after the choice of record: the reading, the recent rates and the
  // stable verdict from `chosen` (nothing but the verdict changes when it is not usable).
  void recordMetricsFromAnalysis(const HeartRateV2ChannelAnalysis& chosen);
  static HeartRateV2ChannelAnalysis betterAnalysisBetween(const HeartRateV2ChannelAnalysis& a,
                                                          const HeartRateV2ChannelAnalysis& b);
  bool shouldRejectCurrentMultiCameraResultWithReason(std::string_view* reason = nullptr) const;

  // Channel analysis. These read `timestamps` and `averageFPS`, which must describe the signal
  // passed in (one timestamp per value).
  HeartRateV2ChannelAnalysis analysisForSamples(const std::vector<double>& samples,
                                                std::string_view channel);
  std::vector<double> smoothedSignalFromSignal(const std::vector<double>& signal) const;
  static double standardDeviationForSignal(const std::vector<double>& signal);
  double dominantRRForSignal(const std::vector<double>& signal,
                             double* periodicityScore = nullptr) const;
  std::vector<HeartRateV2PeakCandidate> peakCandidatesForSignal(const std::vector<double>& signal,
                                                                double signalStd) const;

  // Period hypotheses and the beat sequence.
  std::vector<HeartRateV2PeriodHypothesis> periodHypothesesForSignal(
      const std::vector<double>& signal, const std::vector<HeartRateV2PeakCandidate>& candidates,
      double dominantRR, double periodicityScore);
  static void addPeriodHypothesis(double periodMs, std::string_view source,
                                  std::vector<HeartRateV2PeriodHypothesis>& hypotheses);
  std::vector<double> spectralPeriodsForSignal(const std::vector<double>& signal);
  double spectralScoreForSignal(const std::vector<double>& signal, double periodMs);
  double periodicityScoreForSignal(const std::vector<double>& signal, double periodMs) const;
  static HeartRateV2PeakSequence bestPeakSequenceForCandidates(
      const std::vector<HeartRateV2PeakCandidate>& candidates, double period,
      double signalDuration);
  static bool isReliablePeriodHypothesis(const HeartRateV2PeriodHypothesis& hypothesis);
  // The first qualifying member of `among`, or none.
  static const HeartRateV2PeriodHypothesis* strongerShorterFundamentalForHypothesis(
      const HeartRateV2PeriodHypothesis& hypothesis,
      const std::vector<HeartRateV2PeriodHypothesis>& among);
  static double recoverableHalfRateFundamentalForRRs(
      const std::vector<double>& rrs, double selectedPeriod,
      const std::vector<HeartRateV2PeriodHypothesis>& hypotheses);
  static double medianOf(const std::vector<double>& values);
  static double medianAbsoluteDeviationForValues(const std::vector<double>& values, double median);

  // Recent-window fallback.
  HeartRateV2ChannelAnalysis recentStableFallbackAnalysisForRedAnalysis(
      const HeartRateV2ChannelAnalysis& red, const HeartRateV2ChannelAnalysis& green);
  static bool shouldAttemptRecentFallbackForAnalysis(const HeartRateV2ChannelAnalysis& analysis);
  // The stricter plausibility test a window record must pass, against the recent rates.
  bool acceptsRecentWindowAnalysis(const HeartRateV2ChannelAnalysis& window) const;
  HeartRateV2ChannelAnalysis recentWindowAnalysisForSamples(const std::vector<double>& samples,
                                                            std::string_view channel,
                                                            double duration);

  // Buffers, oldest first, index-aligned, at most kMaximumSamples each.
  std::vector<double> timestamps;  // presentation times, s
  std::vector<double> redSamples;
  std::vector<double> greenSamples;

  std::vector<double> recentBPMs;  // latest usable rates, oldest first, at most 3
  bool fingerCovered = false;
  double coveredStartTime = 0;
  bool hasCoveredStartTime = false;
  double averageFPS = 0;
  HeartRateV2MeasurementState measurementState = HeartRateV2MeasurementState::waitingForFinger;
  double measurementProgress = 0;
  bool hasStableResult = false;
  bool isFinalResultDetermined = false;
  double bpm = 0;
  double rmssd = 0;
  double hrv = 0;
  double sdnn = 0;
  double stress = 0;
  double medianRR = 0;
  double periodicityScore = 0;
  double selectedPeriod = 0;
  bool halfRateRecovered = false;
  bool recentWindowFallbackUsed = false;
  std::vector<double> lastRawRRIntervals;
  std::vector<double> lastCleanRRIntervals;
  std::size_t rawRRCount = 0;
  std::size_t cleanRRCount = 0;
  bool multiCameraQualityGateRejected = false;
  bool usesMultiCameraProfile = false;

 private:
  // Work shared between analyses of the same sample times; it never changes a result.
  SpectralTrigCache spectralTrigCache_;
};

}  // namespace engine
