/*
 * Checks the generator of synthetic fingertip signals from its random seed to its frames. Options
 * set the rate, beats, levels, noise and gaps; a signal built from them gives a whole recording, a
 * pulse value or a single frame. The tests hold the recording to its timing and to the levels
 * asked for, and a frame to the colour sample of the same moment.
 */
#include "frames/synthetic_fingertip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frames/centre_region.h"

namespace frames {
namespace {

std::vector<double> redOf(const std::vector<SyntheticColourSample>& samples) {
  std::vector<double> red;
  for (const auto& s : samples) red.push_back(s.colour.red);
  return red;
}

TEST(SyntheticFingertip, SameSeedSameSignalOtherSeedOtherNoise) {
  SyntheticFingertipOptions options;
  options.noise = 0.5;
  options.frameJitterMs = 3;
  options.droppedFrameRate = 0.05;
  options.durationSeconds = 5;
  const auto a = SyntheticFingertipSignal(options).recording();
  const auto b = SyntheticFingertipSignal(options).recording();
  options.seed = 2;
  const auto c = SyntheticFingertipSignal(options).recording();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].time, b[i].time);
    EXPECT_EQ(a[i].colour.red, b[i].colour.red);
  }
  // The whole lists are compared, as another seed may drop other frames and give a recording of
  // another length.
  EXPECT_NE(redOf(a), redOf(c));
}

TEST(SyntheticFingertip, FramesArriveInOrderAtTheRateWithDropsAndJitter) {
  SyntheticFingertipOptions options;
  options.durationSeconds = 10;
  options.startTime = 500;
  const auto steady = SyntheticFingertipSignal(options).recording();
  // Frame 300 starts at 300 x 33333333 ns = 9.9999999 s, still within the ten seconds.
  ASSERT_EQ(steady.size(), 301u) << "the 301st frame falls a few nanoseconds short of 10 s";
  EXPECT_EQ(steady.front().time, 500.0);
  EXPECT_EQ(steady[30].time, 500 + 30 * 33333333 / 1e9) << "frames last whole nanoseconds";

  options.frameJitterMs = 20;  // far beyond half a frame: clamped so order is kept
  options.droppedFrameRate = 0.1;
  // About 271 of the 301 frames are expected to remain at a drop rate of 0.1; the bounds leave
  // room for chance.
  const auto rough = SyntheticFingertipSignal(options).recording();
  EXPECT_LT(rough.size(), 290u);
  EXPECT_GT(rough.size(), 240u);
  for (std::size_t i = 1; i < rough.size(); ++i) EXPECT_LT(rough[i - 1].time, rough[i].time);
}

TEST(SyntheticFingertip, BeatsFollowTheIntervalListAndShowOnePeakEach) {
  SyntheticFingertipOptions options;
  options.beatIntervalsMs = {700, 900};
  options.firstBeatSeconds = 0.05;
  SyntheticFingertipSignal signal(options);
  const std::vector<double> intervals = signal.beatIntervalsMsUpTo(8);
  ASSERT_GE(intervals.size(), 9u);
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    EXPECT_NEAR(intervals[i], i % 2 == 0 ? 700 : 900, 1e-9) << i;
  }
  // The darkest moment of each beat is the top of its systolic rise, 15 % of the beat on.
  const std::vector<double>& beats = signal.beatTimes();
  // Five beats are scanned in steps of 1 ms. A beat of 700 ms should peak 105 ms after it starts,
  // one of 900 ms after 135 ms.
  for (std::size_t j = 0; j + 1 < 6; ++j) {
    double bestTime = 0, best = -1;
    for (double t = beats[j]; t < beats[j + 1]; t += 0.001) {
      const double v = signal.pulseAt(t);
      if (v > best) best = v, bestTime = t;
    }
    EXPECT_NEAR(bestTime, beats[j] + 0.15 * (beats[j + 1] - beats[j]), 0.01) << j;
    EXPECT_NEAR(best, 1.0, 0.1) << j;
  }
}

TEST(SyntheticFingertip, LevelsPulseClipAndLiftAsConfigured) {
  SyntheticFingertipOptions options;
  options.redLevel = 258;  // the top of the pulse clips at the sensor's range
  options.redPulse = 0.02;
  options.fingerOff = {{2.0, 3.0}};
  SyntheticFingertipSignal signal(options);
  const auto samples = signal.recording();
  double lowest = 255, highest = 0;
  const std::size_t pixels = centreRegionOf(352, 288).pixelCount();
  for (const auto& s : samples) {
    const double sinceStart = s.time;
    // The gap is half open: a frame at 2.0 s is uncovered and one at 3.0 s is covered again.
    EXPECT_EQ(s.covered, !(sinceStart >= 2.0 && sinceStart < 3.0)) << s.time;
    if (!s.covered) {
      EXPECT_EQ(s.colour.red, 110.0);
      continue;
    }
    lowest = std::min(lowest, s.colour.red);
    highest = std::max(highest, s.colour.red);
    // A mean times its pixel count must be a whole number, otherwise no frame could carry it.
    EXPECT_NEAR(s.colour.red * static_cast<double>(pixels),
                std::round(s.colour.red * static_cast<double>(pixels)), 1e-6);
    EXPECT_NEAR(s.colour.green, 50, 0.6);
  }
  EXPECT_EQ(highest, 255.0);
  // The systolic top is 258 x 0.98 = 252.84, and the lower bound is 258 x 0.975 = 251.55.
  EXPECT_LT(lowest, 253);  // about 2 % below the level at the systolic top
  EXPECT_GT(lowest, 258 * 0.975);
}

TEST(SyntheticFingertip, FrameAtCarriesTheColourMeanInItsRegion) {
  SyntheticFingertipOptions options;
  options.pixelNoise = 4;
  // Two generators with equal options are used so that each answers its first call and the random
  // draws can agree.
  SyntheticFingertipSignal a(options);
  SyntheticFingertipSignal b(options);
  const VideoFrame frame = a.frameAt(1.25);
  const SyntheticColourSample sample = b.colourAt(1.25);
  const CentreRegion region = centreRegionOf(frame.width, frame.height);
  std::uint64_t red = 0;
  for (int y = region.rowBegin; y < region.rowEnd; y += 2) {
    for (int x = region.columnBegin; x < region.columnEnd; x += 2) {
      red += frame.row(y)[static_cast<std::size_t>(x) * 4 + 2];
    }
  }
  EXPECT_EQ(static_cast<double>(red) / static_cast<double>(region.pixelCount()), sample.colour.red);
  EXPECT_DOUBLE_EQ(frame.presentationTime, 1.25);
  // A mean that is no whole number shows that the frame carried a fraction, which one uniform
  // pixel value could not do.
  EXPECT_NE(sample.colour.red, std::round(sample.colour.red));
}

}  // namespace
}  // namespace frames
