#include "engine/heart_rate_v2_processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "engine_test_support.h"
#include "frames/centre_region.h"

namespace engine::testing {
namespace {

using State = HeartRateV2MeasurementState;

constexpr double kSentinel = -1;  // a value no analysis writes: shows whether one ran

TEST(RegionSampler, ReadsOnlyTheSampledGridOfAPaddedFrame) {
  const frames::CentreRegion region = frames::centreRegionOf(352, 288);
  // Grid pixels carry a varying colour; every other pixel and the row padding would pull the
  // means far away if they were read.
  const frames::VideoFrame frame =
      frames::FrameBuilder(352, 288)
          .bytesPerRow(352 * 4 + 64)
          .paddingByte(0xFF)
          .pattern([&](int x, int y) {
            if (!region.contains(x, y)) return frames::rgb(0, 255, 255);
            return frames::rgb(100 + (x + y) % 100, 40 + x % 7, 30 + y % 5);
          })
          .build();
  double red = 0, green = 0, blue = 0;
  Tavrillon_HeartRateV2Processor processor;
  ASSERT_TRUE(processor.readROIAverageFromSampleBuffer(frame, red, green, blue));

  double sumRed = 0, sumGreen = 0, sumBlue = 0, count = 0;
  for (int y = 72; y <= 214; y += 2) {
    for (int x = 88; x <= 262; x += 2) {
      sumRed += 100 + (x + y) % 100;
      sumGreen += 40 + x % 7;
      sumBlue += 30 + y % 5;
      ++count;
    }
  }
  EXPECT_EQ(count, 6336);
  EXPECT_EQ(red, sumRed / count);
  EXPECT_EQ(green, sumGreen / count);
  EXPECT_EQ(blue, sumBlue / count);
}

TEST(RegionSampler, MeansMatchADirectSumAtAnySize) {
  // Wide rows hold more sampled pixels than a narrow counter could sum, and saturated channels
  // sit next to each other in a pixel; odd sizes leave a last row or column on the grid.
  struct Case {
    int width, height;
    frames::Bgra (*colour)(int x, int y);
  };
  const Case cases[] = {
      {2400, 8, [](int, int) { return frames::rgb(255, 255, 255); }},
      {4100, 6,
       [](int x, int y) { return frames::rgb(255 - (x * 7 + y) % 3, 254 + x % 2, 255 - y % 2); }},
      {353, 289,
       [](int x, int y) { return frames::rgb((x * 13 + y) % 256, (x + 5 * y) % 256, x % 256); }},
      {640, 480,
       [](int x, int y) { return frames::rgb(200 + x % 50, 50 + y % 9, 40 + (x * y) % 11); }},
  };
  for (const Case& c : cases) {
    const frames::CentreRegion region = frames::centreRegionOf(c.width, c.height);
    const frames::VideoFrame frame =
        frames::FrameBuilder(c.width, c.height).pattern(c.colour).build();
    double sumRed = 0, sumGreen = 0, sumBlue = 0, count = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if (!region.contains(x, y)) continue;
        const frames::Bgra pixel = c.colour(x, y);
        sumRed += pixel.red;
        sumGreen += pixel.green;
        sumBlue += pixel.blue;
        ++count;
      }
    }
    double red = 0, green = 0, blue = 0;
    ASSERT_TRUE(
        Tavrillon_HeartRateV2Processor().readROIAverageFromSampleBuffer(frame, red, green, blue))
        << c.width;
    EXPECT_EQ(red, sumRed / count) << c.width;
    EXPECT_EQ(green, sumGreen / count) << c.width;
    EXPECT_EQ(blue, sumBlue / count) << c.width;
  }
}

TEST(RegionSampler, RefusesFramesWithoutAReadableCentre) {
  struct Case {
    const char* name;
    frames::VideoFrame frame;
  };
  frames::VideoFrame shortPixels =
      frames::FrameBuilder(352, 288).fill(frames::rgb(200, 50, 40)).build();
  shortPixels.pixels.resize(shortPixels.pixels.size() - 1);
  frames::VideoFrame narrowStride =
      frames::FrameBuilder(352, 288).fill(frames::rgb(200, 50, 40)).build();
  narrowStride.bytesPerRow = 352 * 4 - 4;
  const Case cases[] = {
      {"no pixels", frames::VideoFrame{}},
      {"zero width", frames::FrameBuilder(0, 288).build()},
      {"zero height", frames::FrameBuilder(352, 0).build()},
      {"one row: no central rows",
       frames::FrameBuilder(352, 1).fill(frames::rgb(200, 50, 40)).build()},
      {"one column: no central columns",
       frames::FrameBuilder(1, 288).fill(frames::rgb(200, 50, 40)).build()},
      {"pixel data shorter than the rows", shortPixels},
      {"rows narrower than the width", narrowStride},
  };
  for (const Case& c : cases) {
    double red = kSentinel, green = kSentinel, blue = kSentinel;
    Tavrillon_HeartRateV2Processor processor;
    EXPECT_FALSE(processor.readROIAverageFromSampleBuffer(c.frame, red, green, blue)) << c.name;
  }
}

TEST(FingerTest, NeedsABrightRedDominantCentre) {
  struct Case {
    double red, green, blue;
    bool covered;
  };
  const Case cases[] = {
      {65, 0, 0, false},       // not bright enough, whatever the other channels
      {66, 61, 0, false},      // 1.1 x 61 = 67.1
      {66, 59, 57, true},      // 64.9 and 65.55
      {66, 59, 58, false},     // 1.15 x 58 = 66.7
      {66, 60, 57, false},     // 1.1 x 60 = 66: the comparison is strict
      {200, 50, 40, true},     // a lit fingertip
      {110, 112, 115, false},  // a grey room
      {255, 255, 255, false},  // the torch straight into the lens
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tavrillon_HeartRateV2Processor::isFingerCovering(c.red, c.green, c.blue), c.covered)
        << c.red << " " << c.green << " " << c.blue;
  }
  Tavrillon_HeartRateV2Processor processor;
  processor.appendSampleBuffer(frameOfColour(0, 66, 59, 57));
  EXPECT_TRUE(processor.fingerCovered);
  processor.appendSampleBuffer(frameOfColour(0.1, 66, 61, 0));
  EXPECT_FALSE(processor.fingerCovered);
}

TEST(FrameIntake, IgnoredFramesChangeNothing) {
  Tavrillon_HeartRateV2Processor processor;
  processor.appendSampleBuffer(coveredFrame(10.0));
  ASSERT_TRUE(processor.fingerCovered);

  frames::VideoFrame invalidTime = frameOfColour(10.1, 100, 100, 100);
  invalidTime.presentationTimeValid = false;
  frames::VideoFrame nanTime =
      frameOfColour(std::numeric_limits<double>::quiet_NaN(), 100, 100, 100);
  frames::VideoFrame infiniteTime = coveredFrame(std::numeric_limits<double>::infinity());
  frames::VideoFrame empty = frames::FrameBuilder(0, 0).time(10.2).build();
  for (const frames::VideoFrame* frame : {&invalidTime, &nanTime, &infiniteTime, &empty}) {
    processor.appendSampleBuffer(*frame);
    EXPECT_TRUE(processor.fingerCovered);
    EXPECT_EQ(processor.timestamps.size(), 1u);
    EXPECT_EQ(processor.measurementState, State::collecting);
    EXPECT_EQ(processor.coveredStartTime, 10.0);
  }
}

TEST(FrameIntake, ProgressTimelineWithoutAStableReading) {
  // A lit fingertip without pulse, at 32 frames a second so that every time is exact.
  Tavrillon_HeartRateV2Processor processor;
  std::map<int, std::pair<State, double>> seen;  // frame index -> state, progress
  bool analysedAtTimeOut = true;
  for (int k = 0; k <= 35 * 32; ++k) {
    if (k == 35 * 32) processor.medianRR = kSentinel;
    processor.appendSampleBuffer(coveredFrame(100 + k / 32.0));
    seen[k] = {processor.measurementState, processor.measurementProgress};
    if (k == 35 * 32) analysedAtTimeOut = processor.medianRR != kSentinel;
  }
  EXPECT_EQ(seen[0], std::make_pair(State::collecting, 0.0));
  EXPECT_EQ(seen[4 * 32].first, State::collecting);
  EXPECT_DOUBLE_EQ(seen[4 * 32].second, 0.275);
  EXPECT_DOUBLE_EQ(seen[8 * 32].second, 0.55);
  EXPECT_DOUBLE_EQ(seen[20 * 32].second, 0.55);
  EXPECT_EQ(seen[35 * 32 - 1].first, State::collecting);
  EXPECT_EQ(seen[35 * 32].first, State::failed);
  EXPECT_FALSE(analysedAtTimeOut);
  EXPECT_FALSE(processor.isFinalResultDetermined);
  EXPECT_EQ(processor.bpm, 0);

  processor.appendSampleBuffer(coveredFrame(100 + 40.0));
  EXPECT_EQ(processor.measurementState, State::failed) << "repeats until the finger is lifted";
  processor.appendSampleBuffer(frameOfColour(100 + 40.1, 110, 112, 115));
  EXPECT_EQ(processor.measurementState, State::waitingForFinger);
  EXPECT_EQ(processor.measurementProgress, 0);
}

TEST(FrameIntake, ProgressTimelineWithAStableReading) {
  frames::SyntheticFingertipOptions options;
  options.bpm = 60;  // 32 frames a beat
  options.framesPerSecond = 32;
  options.ticksPerSecond = 32;
  options.durationSeconds = 13;
  Tavrillon_HeartRateV2Processor processor;
  frames::SyntheticFingertipSignal signal(options);
  std::map<double, std::pair<State, double>> seen;  // time -> state, progress
  while (const std::optional<frames::VideoFrame> frame = signal.nextFrame()) {
    processor.appendSampleBuffer(*frame);
    seen[frame->presentationTime] = {processor.measurementState, processor.measurementProgress};
  }
  EXPECT_EQ(seen[8.0], std::make_pair(State::collecting, 0.55)) << "one analysis is not stable";
  EXPECT_EQ(seen[10.0].first, State::stabilizing);
  EXPECT_DOUBLE_EQ(seen[10.0].second, 0.75);
  EXPECT_DOUBLE_EQ(seen[11.0].second, 0.85);
  EXPECT_EQ(seen[12.0 - 1 / 32.0].first, State::stabilizing);
  EXPECT_EQ(seen[12.0], std::make_pair(State::finished, 1.0));
  // The final state is not terminal: each later stable frame arrives at it again.
  EXPECT_EQ(seen[12.5], std::make_pair(State::finished, 1.0));
  EXPECT_TRUE(processor.isFinalResultDetermined);
  EXPECT_DOUBLE_EQ(processor.bpm, 60);
}

TEST(FrameIntake, AnalysisWaitsForNinetySamplesAndEightSeconds) {
  struct Case {
    int frames;
    double lastTime;
    bool analysed;
  };
  const Case cases[] = {{89, 9.0, false}, {90, 7.9, false}, {90, 8.0, true}, {90, 9.0, true}};
  for (const Case& c : cases) {
    Tavrillon_HeartRateV2Processor processor;
    for (int k = 0; k < c.frames; ++k) {
      if (k == c.frames - 1) processor.medianRR = kSentinel;
      processor.appendSampleBuffer(coveredFrame(c.lastTime * k / (c.frames - 1)));
    }
    EXPECT_EQ(processor.medianRR != kSentinel, c.analysed) << c.frames << " at " << c.lastTime;
  }
}

TEST(FrameIntake, BuffersKeepTheNewest420Samples) {
  Tavrillon_HeartRateV2Processor processor;
  for (int k = 0; k < 421; ++k) {
    processor.appendSampleBuffer(frameOfColour(k / 30.0, 200, 50 + k % 3, 40));
  }
  ASSERT_EQ(processor.timestamps.size(), 420u);
  EXPECT_EQ(processor.redSamples.size(), 420u);
  EXPECT_EQ(processor.greenSamples.size(), 420u);
  EXPECT_EQ(processor.timestamps.front(), 1 / 30.0);
  EXPECT_EQ(processor.greenSamples.front(), 51);
  EXPECT_EQ(processor.timestamps.back(), 420 / 30.0);
}

TEST(FrameIntake, LiftingTheFingerKeepsBuffersAndRestartsElapsedTime) {
  frames::SyntheticFingertipOptions options;
  options.bpm = 75;
  options.durationSeconds = 40;
  options.fingerOff = {{13.0, 14.0}};
  frames::SyntheticFingertipSignal signal(options);
  Tavrillon_HeartRateV2Processor processor;
  std::size_t bufferedAtLift = 0;
  std::vector<double> ratesAtLift;
  double fpsBeforeLift = 0;
  double firstAnalysisAfter = -1;
  while (const std::optional<frames::VideoFrame> frame = signal.nextFrame()) {
    const double t = frame->presentationTime;
    if (t < 13.0) fpsBeforeLift = processor.averageFPS;
    processor.medianRR = kSentinel;
    processor.appendSampleBuffer(*frame);
    if (t >= 13.0 && t < 14.0) {
      EXPECT_EQ(processor.measurementState, State::waitingForFinger);
      EXPECT_EQ(processor.measurementProgress, 0);
      if (bufferedAtLift == 0) {
        bufferedAtLift = processor.timestamps.size();
        ratesAtLift = processor.recentBPMs;
      }
      EXPECT_EQ(processor.timestamps.size(), bufferedAtLift);
      EXPECT_EQ(processor.recentBPMs, ratesAtLift);
    }
    if (t >= 14.0 && firstAnalysisAfter < 0 && processor.medianRR != kSentinel) {
      firstAnalysisAfter = t;
    }
    if (t >= 14.0 && t < 14.05) {
      EXPECT_NEAR(processor.coveredStartTime, 14.0, 0.034);
      EXPECT_LT(processor.averageFPS, fpsBeforeLift) << "the lift is a gap in the buffer";
    }
  }
  EXPECT_EQ(bufferedAtLift, 391u);
  EXPECT_FALSE(ratesAtLift.empty());
  // Eight seconds after the finger came back, on the first frame that reaches them.
  EXPECT_GE(firstAnalysisAfter - processor.coveredStartTime, 8.0);
  EXPECT_LT(firstAnalysisAfter - processor.coveredStartTime, 8.0 + 1 / 30.0);
}

TEST(FrameIntake, TimeGoingBackwardsStartsANewCoveredStretch) {
  Tavrillon_HeartRateV2Processor processor;
  for (int k = 0; k <= 270; ++k) processor.appendSampleBuffer(coveredFrame(500 + k / 30.0));
  ASSERT_NEAR(processor.measurementProgress, 0.55, 1e-12);
  // A restarted stream: the clock is back at 20 s.
  for (int k = 0; k <= 60; ++k) {
    processor.appendSampleBuffer(coveredFrame(20 + k / 30.0));
    EXPECT_EQ(processor.measurementState, State::collecting);
    EXPECT_GE(processor.measurementProgress, 0);
    EXPECT_NEAR(processor.measurementProgress, 0.55 * (k / 30.0) / 8, 1e-12);
  }
  EXPECT_EQ(processor.coveredStartTime, 20.0);
}

TEST(TimingMetrics, FramesASecondOverTheBuffer) {
  Tavrillon_HeartRateV2Processor processor;
  processor.averageFPS = 7;
  processor.timestamps = {3.0};
  processor.updateTimingMetrics();
  EXPECT_EQ(processor.averageFPS, 7) << "one sample keeps the previous rate";
  processor.timestamps.clear();
  for (int k = 0; k <= 300; ++k) processor.timestamps.push_back(k / 30.0);
  processor.updateTimingMetrics();
  EXPECT_EQ(processor.averageFPS, 30);
  processor.timestamps = {4.0, 4.0, 4.0};
  processor.updateTimingMetrics();
  EXPECT_EQ(processor.averageFPS, 0);
  processor.reset();
  processor.timestamps = {3.0};
  processor.updateTimingMetrics();
  EXPECT_EQ(processor.averageFPS, 0);
}

TEST(Reset, ClearsEveryReadingButKeepsTheCameraProfile) {
  Tavrillon_HeartRateV2Processor processor;
  processor.configureForMultiCameraMeasurement(true);
  processor.appendSampleBuffer(coveredFrame(1.0));
  processor.recentBPMs = {70, 71};
  processor.hasStableResult = processor.isFinalResultDetermined = true;
  processor.halfRateRecovered = processor.recentWindowFallbackUsed = true;
  processor.multiCameraQualityGateRejected = true;
  processor.bpm = processor.rmssd = processor.hrv = processor.sdnn = processor.stress = 5;
  processor.measurementProgress = processor.averageFPS = processor.medianRR = 5;
  processor.periodicityScore = processor.selectedPeriod = 5;
  processor.rawRRCount = processor.cleanRRCount = 5;
  processor.lastRawRRIntervals = processor.lastCleanRRIntervals = {800};
  processor.measurementState = State::finished;

  processor.reset();
  EXPECT_TRUE(processor.timestamps.empty());
  EXPECT_TRUE(processor.redSamples.empty());
  EXPECT_TRUE(processor.greenSamples.empty());
  EXPECT_TRUE(processor.recentBPMs.empty());
  EXPECT_FALSE(processor.fingerCovered || processor.hasCoveredStartTime ||
               processor.hasStableResult || processor.isFinalResultDetermined ||
               processor.halfRateRecovered || processor.recentWindowFallbackUsed ||
               processor.multiCameraQualityGateRejected);
  for (double value : {processor.bpm, processor.rmssd, processor.hrv, processor.sdnn,
                       processor.stress, processor.measurementProgress, processor.averageFPS,
                       processor.medianRR, processor.periodicityScore, processor.selectedPeriod}) {
    EXPECT_EQ(value, 0);
  }
  EXPECT_EQ(processor.rawRRCount + processor.cleanRRCount, 0u);
  EXPECT_TRUE(processor.lastRawRRIntervals.empty() && processor.lastCleanRRIntervals.empty());
  EXPECT_EQ(processor.measurementState, State::waitingForFinger);
  EXPECT_TRUE(processor.usesMultiCameraProfile);

  processor.configureForMultiCameraMeasurement(false);
  EXPECT_FALSE(processor.usesMultiCameraProfile);
  EXPECT_FALSE(Tavrillon_HeartRateV2Processor().usesMultiCameraProfile);
}

}  // namespace
}  // namespace engine::testing
