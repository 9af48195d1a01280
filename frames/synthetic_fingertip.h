#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "frames/frame_builder.h"
#include "frames/video_frame.h"

namespace frames {

// What a fingertip over a lit camera looks like, as means of the image centre. Levels are on the
// 0..255 scale; pulse, wander and the finger-off colour are per channel where that matters.
struct SyntheticFingertipOptions {
  // The beat train: a steady rate, or beat intervals taken in order and repeated.
  double bpm = 72;
  std::vector<double> beatIntervalsMs;
  // Time of the first beat after the start of the recording.
  double firstBeatSeconds = 0.1;

  double durationSeconds = 20;
  double framesPerSecond = 30;
  // Presentation times count whole ticks of this clock, and a frame lasts a whole number of them
  // (33,333,333 ns at 30 a second), as a capture clock delivers them. The frame gap then never
  // sits on a round number of milliseconds, so windows measured in seconds hold the same number
  // of frames everywhere.
  double ticksPerSecond = 1e9;
  double startTime = 0;         // presentation time of the first frame, rounded to a tick
  double frameJitterMs = 0;     // standard deviation, kept below half a frame
  double droppedFrameRate = 0;  // probability that a frame never arrives

  double redLevel = 200;  // may exceed 255: the channel then clips
  double greenLevel = 50;
  double blueLevel = 40;
  // Pulse depth as a fraction of the level: blood entering the fingertip darkens it.
  double redPulse = 0.01;
  double greenPulse = 0.01;
  // Height of the dicrotic bump relative to the systolic wave.
  double dicroticRatio = 0.2;

  // Slow drift of the level (fraction of it), as pressure and position change.
  double wanderAmplitude = 0;
  double wanderPeriodSeconds = 7;
  // Independent white noise on each channel mean, in colour units.
  double noise = 0;
  // Per-pixel sensor noise in colour units; the region mean carries it divided by the square
  // root of the pixel count.
  double pixelNoise = 0;

  // Stretches [from, to) in seconds after startTime with the finger lifted.
  std::vector<std::pair<double, double>> fingerOff;
  ColourMean uncovered{110, 112, 115};

  std::uint64_t seed = 1;
};

struct SyntheticColourSample {
  double time = 0;
  ColourMean colour;
  bool covered = true;
};

// A deterministic fingertip signal. The stream calls (nextFrameTime, nextSample, nextFrame) make
// a recording with the configured frame rate, jitter and drops; the calls at a given time
// (colourAt, frameAt) serve a live source that has its own clock. Noise is drawn in call order,
// so the same seed and the same calls give the same values.
class SyntheticFingertipSignal {
 public:
  static constexpr int kWidth = 352;
  static constexpr int kHeight = 288;

  explicit SyntheticFingertipSignal(SyntheticFingertipOptions options);

  const SyntheticFingertipOptions& options() const { return options_; }

  // Presentation time of the next frame that arrives; none after the duration.
  std::optional<double> nextFrameTime();
  std::optional<SyntheticColourSample> nextSample();
  std::optional<VideoFrame> nextFrame();
  // Everything the stream still holds.
  std::vector<SyntheticColourSample> recording();

  // The region means at time t (seconds of presentation time; call with non-decreasing t).
  SyntheticColourSample colourAt(double t);
  VideoFrame frameAt(double t);
  // A live source switches the finger itself; while off, every time is uncovered.
  void setFingerOn(bool on) { fingerOn_ = on; }

  // Pulse volume at t without noise: lowest at the foot of each wave, about 1 at its top.
  double pulseAt(double t);
  // Beat times (presentation seconds) generated so far, and the intervals between them in ms.
  const std::vector<double>& beatTimes() const { return beats_; }
  std::vector<double> beatIntervalsMsUpTo(double t);

 private:
  double nextIntervalSeconds();
  void extendBeatsTo(double t);
  bool fingerOffAt(double t) const;
  double uniform();
  double gaussian();

  SyntheticFingertipOptions options_;
  std::uint64_t rngState_;
  std::optional<double> spareGaussian_;
  std::vector<double> beats_;
  std::size_t nextIntervalIndex_ = 0;
  std::size_t frameIndex_ = 0;
  bool fingerOn_ = true;
};

}  // namespace frames
