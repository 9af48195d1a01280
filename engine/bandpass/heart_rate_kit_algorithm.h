#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engine/bandpass/butterworth.h"
#include "engine/bandpass/image_utils.h"

namespace engine::bandpass {

// A self-contained heart-rate estimator fed one average colour per frame: it band-passes the
// recent green values, marks beats by a local-maximum test, counts them over a sliding window
// and smooths the rate until it settles. Frame k (0-based) owns index k of the four lists.
// Single-threaded: one caller feeds frames and asks for results.
class Tavrillon_HeartRateKit_Algorithm {
 public:
  // Feeds one frame. A colour that cannot report its components counts as green 0.
  void newFrameDetectedWithAverageColor(const std::optional<RGBAColor>& color);

  // The latest smoothed rate; 0 until the calibration is over.
  double bpmLatestResult();
  // The three flags below are evaluated on request and the result is stored.
  bool isCalibrationOver();
  bool isFinalResultDetermined();
  // Once set, stays set until cleared through its setter.
  bool shouldShowLatestResult();
  // More than one and a half beat periods at the latest smoothed rate since the last beat.
  bool isMissedPeak();

  // Steps of a frame, usable on their own.
  double getColorValueFrom(const std::optional<RGBAColor>& color) const;
  // Copies the last count points into buffer, oldest first.
  void getLatestPoints(int count, std::span<double> buffer) const;
  static double mean(std::span<const double> buffer, int count);
  static void Substract(double value, std::span<double> buffer, int count);
  // The beat test of the frame S frames back from the newest, given the 2S + 1 filtered values
  // centred on it.
  bool isPeak(std::span<const double> window, int S) const;

  // Fields. A parameter set to 0 reads as its default.
  int framesCounter() const { return framesCounter_; }
  void setFramesCounter(int value) { framesCounter_ = value; }
  double frameRate() const { return frameRate_; }
  void setFrameRate(double value) { frameRate_ = value == 0 ? kDefaultFrameRate : value; }
  int windowSize() const { return windowSize_; }
  void setWindowSize(int value) { windowSize_ = value == 0 ? kDefaultWindowSize : value; }
  int filterWindowSize() const { return filterWindowSize_; }
  void setFilterWindowSize(int value) {
    filterWindowSize_ = value == 0 ? kDefaultFilterWindowSize : value;
  }
  int calibrationDuration() const { return calibrationDuration_; }
  void setCalibrationDuration(int value) {
    calibrationDuration_ = value == 0 ? kDefaultCalibrationDuration : value;
  }
  int windowSizeForAverageCalculation() const { return windowSizeForAverageCalculation_; }
  void setWindowSizeForAverageCalculation(int value) {
    windowSizeForAverageCalculation_ = value == 0 ? kDefaultAverageWindow : value;
  }
  int firstPeakPlace() const { return firstPeakPlace_; }
  void setFirstPeakPlace(int value) { firstPeakPlace_ = value; }
  int numOfPeaks() const { return numOfPeaks_; }
  void setNumOfPeaks(int value) { numOfPeaks_ = value; }
  int lastPeakPlace() const { return lastPeakPlace_; }
  void setLastPeakPlace(int value) { lastPeakPlace_ = value; }
  const std::vector<double>& points() const { return points_; }
  void setPoints(std::vector<double> value) { points_ = std::move(value); }
  const std::vector<bool>& isPeak() const { return isPeak_; }
  void setIsPeak(std::vector<bool> value) { isPeak_ = std::move(value); }
  const std::vector<double>& bpmValues() const { return bpmValues_; }
  void setBpmValues(std::vector<double> value) { bpmValues_ = std::move(value); }
  const std::vector<double>& bpmAverageValues() const { return bpmAverageValues_; }
  void setBpmAverageValues(std::vector<double> value) { bpmAverageValues_ = std::move(value); }
  // Designed on first use; empty coefficient arrays are designed anew.
  const FilterCoefficients& buttterworthValues();
  void setButtterworthValues(FilterCoefficients value) { buttterworthValues_ = std::move(value); }
  void setIsCalibrationOver(bool value) { isCalibrationOver_ = value; }
  void setIsFinalResultDetermined(bool value) { isFinalResultDetermined_ = value; }
  bool isPeakInLastFrame() const { return isPeakInLastFrame_; }
  void setIsPeakInLastFrame(bool value) { isPeakInLastFrame_ = value; }
  bool isMissedTheLastPeak() const { return isMissedTheLastPeak_; }
  void setIsMissedTheLastPeak(bool value) { isMissedTheLastPeak_ = value; }
  void setShouldShowLatestResult(bool value) { shouldShowLatestResult_ = value; }

  static constexpr double kDefaultFrameRate = 30;
  static constexpr int kDefaultWindowSize = 9;
  static constexpr int kDefaultFilterWindowSize = 60;
  static constexpr int kDefaultCalibrationDuration = 90;
  static constexpr int kDefaultAverageWindow = 75;

 private:
  // False when the parameters or the lists (both settable) would send an index outside the lists.
  bool canEvaluate() const;
  bool missedPeakAtRate(double smoothedRate) const;

  int framesCounter_ = 0;
  double frameRate_ = kDefaultFrameRate;
  int windowSize_ = kDefaultWindowSize;
  int filterWindowSize_ = kDefaultFilterWindowSize;
  int calibrationDuration_ = kDefaultCalibrationDuration;
  int windowSizeForAverageCalculation_ = kDefaultAverageWindow;
  int firstPeakPlace_ = 0;
  int numOfPeaks_ = 0;
  int lastPeakPlace_ = 0;
  std::vector<double> points_;
  std::vector<bool> isPeak_;
  std::vector<double> bpmValues_;
  std::vector<double> bpmAverageValues_;
  FilterCoefficients buttterworthValues_;
  bool isCalibrationOver_ = false;
  bool isFinalResultDetermined_ = false;
  bool isPeakInLastFrame_ = false;
  bool isMissedTheLastPeak_ = false;
  bool shouldShowLatestResult_ = false;
};

}  // namespace engine::bandpass
