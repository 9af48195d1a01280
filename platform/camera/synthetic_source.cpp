#include "platform/camera/synthetic_source.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "frames/frame_builder.h"

namespace camera {

namespace {

constexpr double kNanoseconds = 1e9;

// What the lens sees without a finger: a dim room, grey with no red cast.
constexpr frames::ColourMean kRoom{42, 43, 46};

frames::SyntheticFingertipOptions optionsFor(const SyntheticSignal& signal, double start) {
  frames::SyntheticFingertipOptions options;
  options.bpm = signal.bpm;
  options.beatIntervalsMs = signal.intervalsMs;
  options.noise = signal.noise;
  options.seed = signal.seed;
  options.startTime = start;
  options.durationSeconds = 1e12;  // a live source never runs out
  options.uncovered = kRoom;
  if (signal.bpm <= 0 && signal.intervalsMs.empty()) options.redPulse = options.greenPulse = 0;
  return options;
}

}  // namespace

SyntheticFingertipSource::SyntheticFingertipSource(SyntheticSignal signal)
    : signal_(std::move(signal)) {}

SyntheticFingertipSource::~SyntheticFingertipSource() {
  stopStreaming();
}

void SyntheticFingertipSource::setFingerOn(bool on) {
  std::lock_guard lock(mutex_);
  fingerOn_ = on;
}

bool SyntheticFingertipSource::isFingerOn() const {
  std::lock_guard lock(mutex_);
  return fingerOn_;
}

void SyntheticFingertipSource::setSignal(SyntheticSignal signal) {
  std::lock_guard lock(mutex_);
  signal_ = std::move(signal);
  signalChanged_ = true;
}

SyntheticSignal SyntheticFingertipSource::signal() const {
  std::lock_guard lock(mutex_);
  return signal_;
}

double SyntheticFingertipSource::beginStream(double now, const StreamSettings& settings) {
  settings_ = settings;
  originNs_ = static_cast<std::int64_t>(std::ceil(now * kNanoseconds));
  frameNs_ = std::max<std::int64_t>(
      1, static_cast<std::int64_t>(std::floor(settings.frameDuration * kNanoseconds)));
  index_ = 0;
  return static_cast<double>(originNs_) / kNanoseconds;
}

PacedSource::Step SyntheticFingertipSource::frameDue(double due, double now) {
  (void)due;
  // Frames whose time passed while the thread was held up are not made up for: a camera that
  // falls behind skips them.
  const auto nowNs = static_cast<std::int64_t>(std::floor(now * kNanoseconds));
  if (nowNs - originNs_ >= (index_ + 1) * frameNs_) index_ = (nowNs - originNs_) / frameNs_;
  const double time = static_cast<double>(originNs_ + index_ * frameNs_) / kNanoseconds;
  ++index_;
  const double next = static_cast<double>(originNs_ + index_ * frameNs_) / kNanoseconds;

  bool fingerOn;
  SyntheticSignal signal;
  bool changed;
  {
    std::lock_guard lock(mutex_);
    fingerOn = fingerOn_;
    signal = signal_;
    changed = signalChanged_;
    signalChanged_ = false;
  }
  if (!generator_ || changed) generator_.emplace(optionsFor(signal, time));
  generator_->setFingerOn(fingerOn);
  // The generator wants times that never go back.
  const double t = std::max(time, lastTime_);
  lastTime_ = t;
  const frames::ColourMean mean = generator_->colourAt(t).colour;
  Step step;
  step.frame = frames::frameWithRegionMean(t, mean, settings_.size.width, settings_.size.height);
  step.next = next;
  return step;
}

}  // namespace camera
