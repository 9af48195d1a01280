#include "engine/heart_rate_v2_processor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "frames/centre_region.h"

namespace engine {

std::string_view nameOf(HeartRateV2MeasurementState state) {
  switch (state) {
    case HeartRateV2MeasurementState::waitingForFinger:
      return "waitingForFinger";
    case HeartRateV2MeasurementState::collecting:
      return "collecting";
    case HeartRateV2MeasurementState::stabilizing:
      return "stabilizing";
    case HeartRateV2MeasurementState::finished:
      return "finished";
    case HeartRateV2MeasurementState::failed:
      return "failed";
  }
  return "unknown";
}

namespace {

// Coverage needed before the first analysis, the time-out of a covered stretch, and the progress
// share of the collecting phase.
constexpr double kAnalysisStartSeconds = 8;
constexpr double kFinalReadingSeconds = 12;
constexpr double kTimeoutSeconds = 35;
constexpr std::size_t kMinimumAnalysisSamples = 90;

}  // namespace

Tavrillon_HeartRateV2Processor::Tavrillon_HeartRateV2Processor() {
  reset();
}

void Tavrillon_HeartRateV2Processor::configureForMultiCameraMeasurement(bool multiCamera) {
  usesMultiCameraProfile = multiCamera;
  reset();
}

void Tavrillon_HeartRateV2Processor::reset() {
  timestamps.clear();
  redSamples.clear();
  greenSamples.clear();
  recentBPMs.clear();
  fingerCovered = false;
  hasCoveredStartTime = false;
  hasStableResult = false;
  isFinalResultDetermined = false;
  halfRateRecovered = false;
  recentWindowFallbackUsed = false;
  multiCameraQualityGateRejected = false;
  bpm = 0;
  rmssd = 0;
  // A new measurement must not report the variability of the previous one.
  hrv = 0;
  sdnn = 0;
  stress = 0;
  measurementProgress = 0;
  averageFPS = 0;
  medianRR = 0;
  periodicityScore = 0;
  selectedPeriod = 0;
  rawRRCount = 0;
  cleanRRCount = 0;
  lastRawRRIntervals.clear();
  lastCleanRRIntervals.clear();
  measurementState = HeartRateV2MeasurementState::waitingForFinger;
}

bool Tavrillon_HeartRateV2Processor::readROIAverageFromSampleBuffer(const frames::VideoFrame& frame,
                                                                    double& red, double& green,
                                                                    double& blue) const {
  if (!frame.hasImage()) return false;
  const frames::CentreRegion region = frames::centreRegionOf(frame.width, frame.height);
  if (region.rowBegin >= region.rowEnd) return false;
  // Blue and red of a pixel are its bytes 0 and 2, so one 32-bit add counts both, each in a
  // 16-bit half, for up to 257 pixels before either half could carry into the next.
  static_assert(std::endian::native == std::endian::little);
  constexpr int kBlockPixels = 256;
  const int columns = region.columnCount();
  std::uint64_t sumBlue = 0, sumGreen = 0, sumRed = 0;
  for (int r = region.rowBegin; r < region.rowEnd; r += 2) {
    const std::uint8_t* pixel = frame.row(r) + static_cast<std::size_t>(region.columnBegin) * 4;
    for (int done = 0; done < columns; done += kBlockPixels) {
      const int block = std::min(kBlockPixels, columns - done);
      std::uint32_t blueRed = 0, greenSum = 0;
      for (int k = 0; k < block; ++k, pixel += 8) {
        std::uint32_t bgra;
        std::memcpy(&bgra, pixel, sizeof bgra);
        blueRed += bgra & 0x00FF00FFu;
        greenSum += (bgra >> 8) & 0xFFu;
      }
      sumBlue += blueRed & 0xFFFFu;
      sumRed += blueRed >> 16;
      sumGreen += greenSum;
    }
  }
  const std::uint64_t count =
      static_cast<std::uint64_t>(region.rowCount()) * static_cast<std::uint64_t>(columns);
  if (count == 0) return false;
  const double n = static_cast<double>(count);
  red = static_cast<double>(sumRed) / n;
  green = static_cast<double>(sumGreen) / n;
  blue = static_cast<double>(sumBlue) / n;
  return true;
}

bool Tavrillon_HeartRateV2Processor::isFingerCovering(double red, double green, double blue) {
  return red > 65 && red > 1.1 * green && red > 1.15 * blue;
}

void Tavrillon_HeartRateV2Processor::appendSampleBuffer(const frames::VideoFrame& frame) {
  // A non-finite time is no time at all; buffered, it would poison every later analysis.
  if (!frame.presentationTimeValid || !std::isfinite(frame.presentationTime)) return;
  double red = 0, green = 0, blue = 0;
  if (!readROIAverageFromSampleBuffer(frame, red, green, blue)) return;
  const double time = frame.presentationTime;

  fingerCovered = isFingerCovering(red, green, blue);
  if (!fingerCovered) {
    measurementState = HeartRateV2MeasurementState::waitingForFinger;
    measurementProgress = 0;
    hasCoveredStartTime = false;
    return;
  }
  // A time before the newest buffered one means the stream restarted (or a file looped): elapsed
  // time counts from here, never negative.
  if (!hasCoveredStartTime || (!timestamps.empty() && time < timestamps.back())) {
    coveredStartTime = time;
    hasCoveredStartTime = true;
  }

  timestamps.push_back(time);
  greenSamples.push_back(green);
  redSamples.push_back(red);
  if (timestamps.size() > kMaximumSamples) {
    timestamps.erase(timestamps.begin());
    greenSamples.erase(greenSamples.begin());
    redSamples.erase(redSamples.begin());
  }
  updateTimingMetrics();

  const double elapsed = time - coveredStartTime;
  measurementState = HeartRateV2MeasurementState::collecting;
  measurementProgress = std::min(elapsed * 0.55 * 0.125, 0.55);
  if (elapsed >= kTimeoutSeconds) {
    measurementState = HeartRateV2MeasurementState::failed;
    return;
  }
  if (timestamps.size() < kMinimumAnalysisSamples || elapsed < kAnalysisStartSeconds) return;

  calculateMetrics();
  if (hasStableResult) {
    measurementState = HeartRateV2MeasurementState::stabilizing;
    measurementProgress = std::min((elapsed - kAnalysisStartSeconds) * 0.4 * 0.25 + 0.55, 0.95);
  }
  if (hasStableResult && elapsed >= kFinalReadingSeconds && recentBPMs.size() >= 3) {
    isFinalResultDetermined = true;
    measurementState = HeartRateV2MeasurementState::finished;
    measurementProgress = 1;
  }
}

void Tavrillon_HeartRateV2Processor::updateTimingMetrics() {
  if (timestamps.size() < 2) return;
  const double span = timestamps.back() - timestamps.front();
  averageFPS = span > 0 ? static_cast<double>(timestamps.size() - 1) / span : 0;
}

}  // namespace engine
