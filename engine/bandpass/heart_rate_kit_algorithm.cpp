#include "engine/bandpass/heart_rate_kit_algorithm.h"

#include <algorithm>
#include <cmath>

namespace engine::bandpass {

namespace {

// The band 0.04..0.2 of the Nyquist frequency is 0.6..3 Hz, 36..180 beats a minute, at 30 frames
// a second.
constexpr double kLowBandEdge = 0.04;
constexpr double kHighBandEdge = 0.2;
constexpr int kButterworthOrder = 5;
constexpr int kFilterOrder = 2 * kButterworthOrder;

constexpr double kMinimumRate = 36;
constexpr double kMaximumRate = 180;
// What a frame's rate and smoothed rate read until the frame has been evaluated.
constexpr double kUnevaluatedRate = 72;

// Running-mean weights: the calibration starts as if 4.5 earlier values had been seen.
constexpr double kCalibrationHistoryWeight = 4.5;
constexpr double kCalibrationRateWeight = 1.5;
constexpr double kSteadyRateWeight = 2.5;

// Beats are inserted for gaps only once the steady phase has run this many frames.
constexpr int kMissedPeakDelayFrames = 75;
constexpr double kMissedPeakPeriods = 1.5;

// Largest frame-to-frame change of the smoothed rate, one and a half, a half and no calibration
// windows back, for the reading to count as settled.
constexpr double kSettledChangeOldest = 0.083;
constexpr double kSettledChangeMiddle = 0.066;
constexpr double kSettledChangeLatest = 0.05;

double clampRate(double rate) {
  return std::clamp(rate, kMinimumRate, kMaximumRate);
}

}  // namespace

const FilterCoefficients& Tavrillon_HeartRateKit_Algorithm::buttterworthValues() {
  if (buttterworthValues_.numerator.empty() || buttterworthValues_.denominator.empty()) {
    buttterworthValues_ = designBandPassFilter(kLowBandEdge, kHighBandEdge, kButterworthOrder);
  }
  return buttterworthValues_;
}

double Tavrillon_HeartRateKit_Algorithm::getColorValueFrom(
    const std::optional<RGBAColor>& color) const {
  return color ? color->green * 255 : 0;
}

void Tavrillon_HeartRateKit_Algorithm::getLatestPoints(int count, std::span<double> buffer) const {
  const std::size_t n =
      std::min({static_cast<std::size_t>(std::max(count, 0)), buffer.size(), points_.size()});
  std::copy(points_.end() - static_cast<std::ptrdiff_t>(n), points_.end(), buffer.begin());
}

double Tavrillon_HeartRateKit_Algorithm::mean(std::span<const double> buffer, int count) {
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 0)), buffer.size());
  if (n == 0) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += buffer[i];
  return sum / static_cast<double>(n);
}

void Tavrillon_HeartRateKit_Algorithm::Substract(double value, std::span<double> buffer,
                                                 int count) {
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 0)), buffer.size());
  for (std::size_t i = 0; i < n; ++i) buffer[i] -= value;
}

bool Tavrillon_HeartRateKit_Algorithm::isPeak(std::span<const double> window, int S) const {
  if (S < 0 || window.size() < 2 * static_cast<std::size_t>(S) + 1) return false;
  const int tested = framesCounter_ - S - 1;
  if (tested - lastPeakPlace_ < S) return false;
  const double centre = window[S];
  for (int i = 0; i < S; ++i) {
    if (!(centre > window[i])) return false;
  }
  for (int i = S + 1; i <= 2 * S; ++i) {
    if (!(centre >= window[i])) return false;
  }
  return true;
}

bool Tavrillon_HeartRateKit_Algorithm::canEvaluate() const {
  const int S = windowSize_;
  if (S < 0 || filterWindowSize_ < 2 * S || filterWindowSize_ < 1 || calibrationDuration_ < 1 ||
      windowSizeForAverageCalculation_ < 1 || firstPeakPlace_ < 0 ||
      firstPeakPlace_ > framesCounter_ - S - 1) {
    return false;
  }
  const auto R = static_cast<std::size_t>(std::max(framesCounter_, 0));
  return points_.size() >= R && isPeak_.size() >= R && bpmValues_.size() >= R &&
         bpmAverageValues_.size() >= R;
}

void Tavrillon_HeartRateKit_Algorithm::newFrameDetectedWithAverageColor(
    const std::optional<RGBAColor>& color) {
  ++framesCounter_;
  points_.push_back(getColorValueFrom(color));
  isPeak_.push_back(false);
  bpmValues_.push_back(kUnevaluatedRate);
  bpmAverageValues_.push_back(kUnevaluatedRate);

  const int R = framesCounter_;
  const int S = windowSize_;
  const int F = filterWindowSize_;
  const int U = calibrationDuration_;
  const int W = windowSizeForAverageCalculation_;
  if (R <= F || !canEvaluate()) return;

  const int V = F + 1;
  std::vector<double> latest(static_cast<std::size_t>(V));
  getLatestPoints(V, latest);
  Substract(mean(latest, V), latest, V);
  const FilterCoefficients& filter = buttterworthValues();
  const std::vector<double> filtered =
      filterSignal(kFilterOrder, filter.denominator, filter.numerator, latest);
  const std::span<const double> window(filtered.data() + (V - 2 * S - 1),
                                       2 * static_cast<std::size_t>(S) + 1);
  const int Z = R - S - 1;

  if (firstPeakPlace_ == 0) {
    const bool beat = isPeak(window, S);
    isPeak_[Z] = beat;
    if (beat) {
      ++numOfPeaks_;
      firstPeakPlace_ = Z;
      bpmValues_[Z] = 0;
      bpmAverageValues_[Z] = 0;
    }
    return;
  }

  const int first = firstPeakPlace_;
  if (R <= first + U + S) {
    const bool beat = isPeak(window, S);
    isPeak_[Z] = beat;
    if (beat) ++numOfPeaks_;
    const int elapsed = std::min(R - first - 1, U);
    const double rate = clampRate(numOfPeaks_ / (elapsed / frameRate_) * 60);
    bpmValues_[Z] = rate;
    const double a = R - first - S - 2 + kCalibrationHistoryWeight;
    bpmAverageValues_[Z] = (a * bpmAverageValues_[Z - 1] + kCalibrationRateWeight * rate) /
                           (a + kCalibrationRateWeight);
  } else {
    // Only an averaging window set longer than the frames seen reaches before the first frame.
    if (Z + 1 < W) return;
    bool mark = false;
    if (R < first + U + S + 1 + kMissedPeakDelayFrames) {
      mark = isPeak(window, S);
    } else {
      // The smoothed rate of this frame is not computed yet; the previous frame's is the latest.
      const bool missed = missedPeakAtRate(bpmAverageValues_[Z - 1]);
      isMissedTheLastPeak_ = missed;
      mark = missed || isPeak(window, S);
    }
    isPeak_[Z] = mark;
    numOfPeaks_ += (isPeak_[Z] ? 1 : 0) - (isPeak_[Z - U] ? 1 : 0);
    const double rate = clampRate(numOfPeaks_ / (U / frameRate_) * 60);
    bpmValues_[Z] = rate;
    const double m =
        mean(std::span<const double>(bpmValues_).subspan(static_cast<std::size_t>(Z - W + 1)), W);
    const double a = R - U - S - first + 1;
    bpmAverageValues_[Z] =
        (a * bpmAverageValues_[Z - 1] + kSteadyRateWeight * m) / (a + kSteadyRateWeight);
  }
  isPeakInLastFrame_ = isPeak_[Z];
  if (isPeak_[Z]) lastPeakPlace_ = Z;
}

bool Tavrillon_HeartRateKit_Algorithm::missedPeakAtRate(double smoothedRate) const {
  // A rate of 0 (nothing smoothed yet) has no period to compare with.
  if (!(smoothedRate > 0)) return false;
  const int sinceLastBeat = framesCounter_ - windowSize_ - 1 - lastPeakPlace_;
  return kMissedPeakPeriods * (60 * frameRate_ / smoothedRate) < sinceLastBeat;
}

bool Tavrillon_HeartRateKit_Algorithm::isMissedPeak() {
  return missedPeakAtRate(bpmLatestResult());
}

bool Tavrillon_HeartRateKit_Algorithm::isCalibrationOver() {
  const int R = framesCounter_;
  // Without a first beat nothing has been calibrated, however many frames have passed.
  isCalibrationOver_ = firstPeakPlace_ != 0 && canEvaluate() &&
                       R > calibrationDuration_ + filterWindowSize_ &&
                       R > calibrationDuration_ + firstPeakPlace_ + windowSize_;
  return isCalibrationOver_;
}

double Tavrillon_HeartRateKit_Algorithm::bpmLatestResult() {
  if (!isCalibrationOver()) return 0;
  return bpmAverageValues_[framesCounter_ - windowSize_ - 1];
}

bool Tavrillon_HeartRateKit_Algorithm::isFinalResultDetermined() {
  const int R = framesCounter_;
  const int S = windowSize_;
  const int U = calibrationDuration_;
  isFinalResultDetermined_ = false;
  if (isCalibrationOver()) {
    const double latest = bpmAverageValues_[R - S - 1];
    isFinalResultDetermined_ = latest == bpmAverageValues_[R - S - 1 - U / 2] &&
                               latest == bpmAverageValues_[R - S - U - 1];
  }
  return isFinalResultDetermined_;
}

bool Tavrillon_HeartRateKit_Algorithm::shouldShowLatestResult() {
  const int R = framesCounter_;
  const int S = windowSize_;
  const int U = calibrationDuration_;
  const int W = windowSizeForAverageCalculation_;
  if (isCalibrationOver() && R > U + firstPeakPlace_ + S + W) {
    const std::vector<double>& avg = bpmAverageValues_;
    const auto change = [&avg](int index) { return std::abs(avg[index] - avg[index - 1]); };
    if (change(R - S - U - 1) < kSettledChangeOldest &&
        change(R - S - 1 - U / 2) < kSettledChangeMiddle &&
        change(R - S - 1) < kSettledChangeLatest) {
      shouldShowLatestResult_ = true;
    }
  }
  return shouldShowLatestResult_;
}

}  // namespace engine::bandpass
