#include "frames/synthetic_fingertip.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "frames/centre_region.h"

namespace frames {

namespace {

// The blood volume one beat adds, by the time since the beat in units of its period: a quick
// systolic rise, a long diastolic run-off that is still falling when the next beat starts (so
// the foot of each wave is a sharp corner, as in a real finger), and a small dicrotic bump after
// the valve closes.
double beatShape(double phase, double dicroticRatio) {
  if (phase < 0) return 0;
  constexpr double kRise = 0.15;
  constexpr double kRunOff = 0.35;
  const double wave = phase < kRise ? 0.5 * (1 - std::cos(std::numbers::pi * phase / kRise))
                                    : std::exp(-(phase - kRise) / kRunOff);
  const double d = (phase - 0.45) / 0.05;
  return wave + dicroticRatio * std::exp(-0.5 * d * d);
}

}  // namespace

SyntheticFingertipSignal::SyntheticFingertipSignal(SyntheticFingertipOptions options)
    : options_(std::move(options)), rngState_(options_.seed) {}

double SyntheticFingertipSignal::uniform() {
  // splitmix64: small, fast and the same on every platform, unlike the standard distributions.
  std::uint64_t z = (rngState_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

double SyntheticFingertipSignal::gaussian() {
  if (spareGaussian_) {
    const double value = *spareGaussian_;
    spareGaussian_.reset();
    return value;
  }
  const double u1 = 1.0 - uniform();  // (0, 1]: the logarithm stays finite
  const double u2 = uniform();
  const double radius = std::sqrt(-2.0 * std::log(u1));
  spareGaussian_ = radius * std::sin(2.0 * std::numbers::pi * u2);
  return radius * std::cos(2.0 * std::numbers::pi * u2);
}

double SyntheticFingertipSignal::nextIntervalSeconds() {
  if (options_.beatIntervalsMs.empty()) return options_.bpm > 0 ? 60.0 / options_.bpm : 0.0;
  const double ms = options_.beatIntervalsMs[nextIntervalIndex_ % options_.beatIntervalsMs.size()];
  ++nextIntervalIndex_;
  return ms / 1000.0;
}

void SyntheticFingertipSignal::extendBeatsTo(double t) {
  const double origin = options_.startTime + options_.firstBeatSeconds;
  if (beats_.empty()) beats_.push_back(origin);
  while (beats_.back() <= t) {
    double next = 0;
    if (options_.beatIntervalsMs.empty()) {
      // A steady rate places every beat by multiplication, so beat k sits exactly k periods on.
      const double period = nextIntervalSeconds();
      if (!(period > 0)) return;
      next = origin + static_cast<double>(beats_.size()) * period;
    } else {
      const double interval = nextIntervalSeconds();
      if (!(interval > 0)) return;
      next = beats_.back() + interval;
    }
    beats_.push_back(next);
  }
}

double SyntheticFingertipSignal::pulseAt(double t) {
  extendBeatsTo(t + 3.0);
  if (beats_.size() < 2) return 0;
  // Every beat's run-off reaches t; after four periods it has faded below a part in a thousand.
  const auto after = std::upper_bound(beats_.begin(), beats_.end(), t);
  const std::size_t end = static_cast<std::size_t>(after - beats_.begin());
  double volume = 0;
  for (std::size_t j = end > 5 ? end - 5 : 0; j < end && j + 1 < beats_.size(); ++j) {
    const double period = beats_[j + 1] - beats_[j];
    volume += beatShape((t - beats_[j]) / period, options_.dicroticRatio);
  }
  return volume;
}

std::vector<double> SyntheticFingertipSignal::beatIntervalsMsUpTo(double t) {
  extendBeatsTo(t);
  std::vector<double> intervals;
  for (std::size_t j = 1; j < beats_.size() && beats_[j] <= t; ++j) {
    intervals.push_back((beats_[j] - beats_[j - 1]) * 1000.0);
  }
  return intervals;
}

bool SyntheticFingertipSignal::fingerOffAt(double t) const {
  const double sinceStart = t - options_.startTime;
  for (const auto& [from, to] : options_.fingerOff) {
    if (sinceStart >= from && sinceStart < to) return true;
  }
  return false;
}

SyntheticColourSample SyntheticFingertipSignal::colourAt(double t) {
  static const std::size_t kPixels = centreRegionOf(kWidth, kHeight).pixelCount();
  SyntheticColourSample sample;
  sample.time = t;
  sample.covered = fingerOn_ && !fingerOffAt(t);

  double levels[3];
  if (sample.covered) {
    const double volume = pulseAt(t);
    const double sinceStart = t - options_.startTime;
    const double wander =
        options_.wanderAmplitude *
        (0.7 * std::sin(2.0 * std::numbers::pi * sinceStart / options_.wanderPeriodSeconds) +
         0.3 * std::sin(2.0 * std::numbers::pi * sinceStart / (2.3 * options_.wanderPeriodSeconds) +
                        1.0));
    levels[0] = options_.redLevel * (1.0 + wander) * (1.0 - options_.redPulse * volume);
    levels[1] = options_.greenLevel * (1.0 + wander) * (1.0 - options_.greenPulse * volume);
    levels[2] = options_.blueLevel * (1.0 + wander);
  } else {
    levels[0] = options_.uncovered.red;
    levels[1] = options_.uncovered.green;
    levels[2] = options_.uncovered.blue;
  }
  const double pixelNoiseOfMean = options_.pixelNoise / std::sqrt(static_cast<double>(kPixels));
  for (double& level : levels) {
    if (options_.noise > 0) level += options_.noise * gaussian();
    if (pixelNoiseOfMean > 0) level += pixelNoiseOfMean * gaussian();
    // What the sampler reads off real pixels: clipped at the sensor's range, in steps of one
    // pixel count.
    level = quantisedRegionMean(level, kPixels);
  }
  sample.colour = {levels[0], levels[1], levels[2]};
  return sample;
}

VideoFrame SyntheticFingertipSignal::frameAt(double t) {
  return frameWithRegionMean(t, colourAt(t).colour, kWidth, kHeight);
}

std::optional<double> SyntheticFingertipSignal::nextFrameTime() {
  const double fps = options_.framesPerSecond;
  const double ticks = options_.ticksPerSecond;
  if (!(fps > 0) || !(ticks >= fps)) return std::nullopt;
  const double frameTicks = std::floor(ticks / fps);
  const double startTicks = std::round(options_.startTime * ticks);
  while (true) {
    const double offsetTicks = static_cast<double>(frameIndex_) * frameTicks;
    if (!(offsetTicks / ticks < options_.durationSeconds)) return std::nullopt;
    ++frameIndex_;
    if (options_.droppedFrameRate > 0 && uniform() < options_.droppedFrameRate) continue;
    double jitterTicks = 0;
    if (options_.frameJitterMs > 0) {
      const double limit = std::floor(0.45 * frameTicks);
      jitterTicks = std::clamp(std::round(gaussian() * options_.frameJitterMs / 1000.0 * ticks),
                               -limit, limit);
    }
    return (startTicks + offsetTicks + jitterTicks) / ticks;
  }
}

std::optional<SyntheticColourSample> SyntheticFingertipSignal::nextSample() {
  const std::optional<double> t = nextFrameTime();
  if (!t) return std::nullopt;
  return colourAt(*t);
}

std::optional<VideoFrame> SyntheticFingertipSignal::nextFrame() {
  const std::optional<double> t = nextFrameTime();
  if (!t) return std::nullopt;
  return frameAt(*t);
}

std::vector<SyntheticColourSample> SyntheticFingertipSignal::recording() {
  std::vector<SyntheticColourSample> samples;
  while (const std::optional<SyntheticColourSample> sample = nextSample()) {
    samples.push_back(*sample);
  }
  return samples;
}

}  // namespace frames
