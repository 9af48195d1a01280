#include "engine/bandpass/heart_rate_kit_algorithm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "frames/synthetic_fingertip.h"

namespace engine::bandpass {
namespace {

using frames::SyntheticFingertipOptions;
using frames::SyntheticFingertipSignal;

constexpr int kS = 9;   // peak half-window and delay of the tested frame
constexpr int kU = 90;  // beat-counting window
constexpr int kW = 75;  // averaging window

RGBAColor fingertip(double green) {
  return RGBAColor{0.85, green, 0.05, 1};
}

// The fingertip recordings these tests use; the rest of the generator's options keep their
// defaults.
struct Pulse {
  double bpm = 72;
  double firstBeatSeconds = 0.1;
  double greenLevel = 50;
  double wanderAmplitude = 0;
  double noise = 0;
  std::uint64_t seed = 1;
};

// The green means of a recording at 30 frames a second, on the 0..1 scale the estimator is fed.
std::vector<double> greenSeries(const Pulse& pulse, int frames) {
  frames::SyntheticFingertipOptions options;
  options.bpm = pulse.bpm;
  options.firstBeatSeconds = pulse.firstBeatSeconds;
  options.greenLevel = pulse.greenLevel;
  options.wanderAmplitude = pulse.wanderAmplitude;
  options.noise = pulse.noise;
  options.seed = pulse.seed;
  options.durationSeconds = frames / options.framesPerSecond;
  frames::SyntheticFingertipSignal signal(options);
  std::vector<double> green;
  while (const auto sample = signal.nextSample()) green.push_back(sample->colour.green / 255);
  green.resize(static_cast<std::size_t>(frames), green.empty() ? 0.0 : green.back());
  return green;
}

// A motionless finger: one exact level (127.5 of 255) that filters to zeros.
constexpr double kStill = 0.5;

std::vector<double> thenStill(std::vector<double> green, int frames) {
  green.resize(green.size() + static_cast<std::size_t>(frames), kStill);
  return green;
}

void feed(Tavrillon_HeartRateKit_Algorithm& algorithm, const std::vector<double>& green) {
  for (double g : green) algorithm.newFrameDetectedWithAverageColor(fingertip(g));
}

// Frame indices carrying a beat mark.
std::vector<int> beats(const Tavrillon_HeartRateKit_Algorithm& algorithm) {
  std::vector<int> marks;
  for (std::size_t i = 0; i < algorithm.isPeak().size(); ++i) {
    if (algorithm.isPeak()[i]) marks.push_back(static_cast<int>(i));
  }
  return marks;
}

TEST(BandPassEstimator, OnlyCollectsDuringTheFirstSixtyFrames) {
  Tavrillon_HeartRateKit_Algorithm algorithm;
  feed(algorithm, greenSeries({.bpm = 90}, 60));

  EXPECT_EQ(algorithm.framesCounter(), 60);
  ASSERT_EQ(algorithm.points().size(), 60u);
  ASSERT_EQ(algorithm.isPeak().size(), 60u);
  for (std::size_t i = 0; i < 60; ++i) {
    EXPECT_FALSE(algorithm.isPeak()[i]) << i;
    EXPECT_EQ(algorithm.bpmValues()[i], 72) << i;
    EXPECT_EQ(algorithm.bpmAverageValues()[i], 72) << i;
  }
  EXPECT_EQ(algorithm.firstPeakPlace(), 0);
  EXPECT_EQ(algorithm.numOfPeaks(), 0);
  EXPECT_EQ(algorithm.lastPeakPlace(), 0);
  EXPECT_EQ(algorithm.bpmLatestResult(), 0);
  EXPECT_FALSE(algorithm.isCalibrationOver());
  EXPECT_FALSE(algorithm.shouldShowLatestResult());
}

TEST(BandPassEstimator, FrameSixtyOneTestsFrameIndexFiftyOne) {
  // Each phase of the pulse puts its filtered maximum somewhere else in the first window; in
  // every case only index 51 may change, and some phase must find its first beat there.
  int phasesWithBeat = 0;
  for (int step = 0; step < 30; ++step) {
    Tavrillon_HeartRateKit_Algorithm algorithm;
    feed(algorithm, greenSeries({.bpm = 60, .firstBeatSeconds = step / 30.0}, 61));
    for (int i = 0; i < 61; ++i) {
      if (i == 51) continue;
      EXPECT_FALSE(algorithm.isPeak()[i]) << step << " " << i;
      EXPECT_EQ(algorithm.bpmValues()[i], 72) << step << " " << i;
      EXPECT_EQ(algorithm.bpmAverageValues()[i], 72) << step << " " << i;
    }
    if (algorithm.isPeak()[51]) {
      ++phasesWithBeat;
      EXPECT_EQ(algorithm.firstPeakPlace(), 51) << step;
      EXPECT_EQ(algorithm.numOfPeaks(), 1) << step;
      EXPECT_EQ(algorithm.bpmValues()[51], 0) << step;
      EXPECT_EQ(algorithm.bpmAverageValues()[51], 0) << step;
    } else {
      EXPECT_EQ(algorithm.firstPeakPlace(), 0) << step;
      EXPECT_EQ(algorithm.bpmValues()[51], 72) << step;
    }
  }
  EXPECT_GT(phasesWithBeat, 0);
}

TEST(BandPassEstimator, PeakTestWantsAStrictRiseAMaximumAndNineFramesSinceTheLastBeat) {
  const std::vector<double> clear = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  std::vector<double> flatBefore = clear;
  flatBefore[8] = 9;
  std::vector<double> flatAfter = clear;
  flatAfter[10] = 9;
  std::vector<double> higherAfter = clear;
  higherAfter[18] = 10;
  std::vector<double> higherBefore = clear;
  higherBefore[0] = 10;
  const struct {
    const char* what;
    std::vector<double> window;
    int framesSinceLastBeat;
    bool beat;
  } cases[] = {
      {"clear maximum", clear, 30, true},
      {"eight frames after a beat", clear, 8, false},
      {"nine frames after a beat", clear, 9, true},
      {"level with the frame before", flatBefore, 30, false},
      {"level with the frame after", flatAfter, 30, true},
      {"higher at the window's end", higherAfter, 30, false},
      {"higher at the window's start", higherBefore, 30, false},
      {"window too short", std::vector<double>(clear.begin(), clear.end() - 1), 30, false},
  };
  for (const auto& c : cases) {
    Tavrillon_HeartRateKit_Algorithm algorithm;
    algorithm.setFramesCounter(200);
    const int tested = 200 - kS - 1;
    algorithm.setLastPeakPlace(tested - c.framesSinceLastBeat);
    EXPECT_EQ(algorithm.isPeak(c.window, kS), c.beat) << c.what;
  }
}

TEST(BandPassEstimator, ClampsRatesToTheBand) {
  // At 180 a minute, beats every 10 frames counted from the first one on run above the band while
  // calibrating; a single beat on an otherwise motionless finger leaves windows with no beat.
  const std::vector<double> singleBeat =
      thenStill(greenSeries({.bpm = 60, .firstBeatSeconds = 2, .greenLevel = 127.5}, 90), 510);
  const struct {
    const char* what;
    std::vector<double> green;
    bool clampsHigh;
  } cases[] = {
      {"fast", greenSeries({.bpm = 180}, 600), true},
      {"single beat", singleBeat, false},
  };
  for (const auto& c : cases) {
    Tavrillon_HeartRateKit_Algorithm algorithm;
    feed(algorithm, c.green);
    const int first = algorithm.firstPeakPlace();
    ASSERT_GT(first, 0) << c.what;
    const std::vector<double>& rates = algorithm.bpmValues();
    const std::vector<bool>& marks = algorithm.isPeak();
    const int evaluatedEnd = algorithm.framesCounter() - kS - 1;
    int clampedHigh = 0;
    int clampedLow = 0;
    int beatsSoFar = 1;
    for (int z = first + 1; z < evaluatedEnd; ++z) {
      EXPECT_GE(rates[z], 36) << c.what << " " << z;
      EXPECT_LE(rates[z], 180) << c.what << " " << z;
      if (z < first + kU) {
        // Calibrating: the beats so far over the frames elapsed since the first.
        beatsSoFar += marks[z] ? 1 : 0;
        if (beatsSoFar * 1800.0 / (z - first + kS) > 180) {
          EXPECT_EQ(rates[z], 180) << c.what << " " << z;
          ++clampedHigh;
        }
      } else {
        int inWindow = 0;
        for (int k = z - kU + 1; k <= z; ++k) inWindow += marks[k] ? 1 : 0;
        if (inWindow * 20 < 36) {
          EXPECT_EQ(rates[z], 36) << c.what << " " << z;
          ++clampedLow;
        }
      }
    }
    EXPECT_GT(c.clampsHigh ? clampedHigh : clampedLow, 0) << c.what;
  }
}

TEST(BandPassEstimator, KeepsBeatsAtLeastNineFramesApart) {
  // Fast and noisy signals offer the most close candidates.
  for (double bpm : {150.0, 200.0}) {
    Tavrillon_HeartRateKit_Algorithm algorithm;
    feed(algorithm, greenSeries({.bpm = bpm, .noise = 1.0, .seed = 7}, 900));
    const std::vector<int> marks = beats(algorithm);
    ASSERT_GT(marks.size(), 20u) << bpm;
    // The first beat does not count as the last one: the spacing holds from the second on.
    for (std::size_t i = 2; i < marks.size(); ++i) {
      EXPECT_GE(marks[i] - marks[i - 1], kS) << bpm << " beat " << i;
    }
  }
}

TEST(BandPassEstimator, SettlesOnTheRateOfASteadyPulse) {
  for (double bpm : {60.0, 90.0, 120.0}) {
    Tavrillon_HeartRateKit_Algorithm algorithm;
    const std::vector<double> green =
        greenSeries({.bpm = bpm, .wanderAmplitude = 0.002, .noise = 0.05}, 900);
    std::optional<int> settledAt;
    for (std::size_t i = 0; i < green.size(); ++i) {
      algorithm.newFrameDetectedWithAverageColor(fingertip(green[i]));
      if (!settledAt && algorithm.shouldShowLatestResult()) {
        settledAt = static_cast<int>(i) + 1;
        EXPECT_NEAR(algorithm.bpmLatestResult(), bpm, 3) << bpm;
        // Settling needs the averaging window filled after the calibration.
        EXPECT_GT(*settledAt, algorithm.firstPeakPlace() + kU + kS + kW);
      }
    }
    ASSERT_TRUE(settledAt) << bpm << " never settled";
    ::testing::Test::RecordProperty("settledAtFrame_" + std::to_string(static_cast<int>(bpm)),
                                    *settledAt);
    EXPECT_LE(*settledAt, 450) << bpm;
    EXPECT_NEAR(algorithm.bpmLatestResult(), bpm, 3) << bpm;

    // Once settled it stays so, even when the finger goes still.
    feed(algorithm, std::vector<double>(200, kStill));
    EXPECT_TRUE(algorithm.shouldShowLatestResult()) << bpm;
  }
}

TEST(BandPassEstimator, InsertsAMissedBeatAfterOneAndAHalfPeriodsOfTheSmoothedRate) {
  // The period is that of the rate smoothed so far (about the true rate), not of the placeholder
  // 72 the frame being evaluated still holds.
  for (double bpm : {60.0, 120.0}) {
    Tavrillon_HeartRateKit_Algorithm algorithm;
    feed(algorithm, greenSeries({.bpm = bpm, .greenLevel = 127.5}, 600));
    const std::vector<double> still(400, kStill);
    std::optional<int> gap;
    for (double g : still) {
      const int lastBeat = algorithm.lastPeakPlace();
      algorithm.newFrameDetectedWithAverageColor(fingertip(g));
      if (algorithm.isMissedTheLastPeak()) {
        const int tested = algorithm.framesCounter() - kS - 1;
        EXPECT_TRUE(algorithm.isPeak()[tested]) << bpm;
        EXPECT_TRUE(algorithm.isPeakInLastFrame()) << bpm;
        EXPECT_EQ(algorithm.lastPeakPlace(), tested) << bpm;
        gap = tested - lastBeat;
        break;
      }
    }
    ASSERT_TRUE(gap) << bpm << " no beat inserted";
    const double period = 1800 / bpm;
    EXPECT_GT(*gap, 1.5 * period * 60 / 63) << bpm;
    EXPECT_LE(*gap, 1.5 * period * 60 / 57 + 1) << bpm;
  }
}

TEST(BandPassEstimator, InsertsNoBeatUntilTheSteadyPhaseHasRunSeventyFiveFrames) {
  // The finger goes still early in the calibration: the gap is long before inserting may start.
  Tavrillon_HeartRateKit_Algorithm algorithm;
  feed(algorithm, greenSeries({.bpm = 120, .greenLevel = 127.5}, 100));
  const int first = algorithm.firstPeakPlace();
  ASSERT_GT(first, 0);
  const int insertingFrom = first + kU + kS + 1 + 75;
  const std::vector<double> still(300, kStill);
  std::optional<int> insertedAt;
  for (double g : still) {
    algorithm.newFrameDetectedWithAverageColor(fingertip(g));
    if (algorithm.isMissedTheLastPeak()) {
      insertedAt = algorithm.framesCounter();
      break;
    }
  }
  ASSERT_TRUE(insertedAt);
  EXPECT_EQ(*insertedAt, insertingFrom);
}

TEST(BandPassEstimator, ASignalWithoutBeatsNeverCalibratesNorGivesAResult) {
  // A still finger, a black frame and a colour that cannot report its components.
  const struct {
    const char* what;
    std::optional<RGBAColor> colour;
  } cases[] = {
      {"still finger", fingertip(kStill)},
      {"black", RGBAColor{0, 0, 0, 1}},
      {"no components", std::nullopt},
  };
  for (const auto& c : cases) {
    Tavrillon_HeartRateKit_Algorithm algorithm;
    for (int i = 0; i < 600; ++i) {
      algorithm.newFrameDetectedWithAverageColor(c.colour);
      ASSERT_FALSE(algorithm.isCalibrationOver()) << c.what << " frame " << i + 1;
      ASSERT_FALSE(algorithm.isFinalResultDetermined()) << c.what << " frame " << i + 1;
      ASSERT_FALSE(algorithm.shouldShowLatestResult()) << c.what << " frame " << i + 1;
      ASSERT_EQ(algorithm.bpmLatestResult(), 0) << c.what << " frame " << i + 1;
      ASSERT_FALSE(algorithm.isMissedPeak()) << c.what << " frame " << i + 1;
    }
    EXPECT_EQ(algorithm.numOfPeaks(), 0) << c.what;
  }
}

TEST(BandPassEstimator, CalibrationEndsNinetyNineFramesAfterTheFirstBeatIsTested) {
  Tavrillon_HeartRateKit_Algorithm algorithm;
  const std::vector<double> green = greenSeries({.bpm = 90}, 300);
  std::optional<int> overAt;
  for (std::size_t i = 0; i < green.size() && !overAt; ++i) {
    algorithm.newFrameDetectedWithAverageColor(fingertip(green[i]));
    if (algorithm.bpmLatestResult() != 0) {
      overAt = algorithm.framesCounter();
      EXPECT_TRUE(algorithm.isCalibrationOver());
    } else {
      EXPECT_FALSE(algorithm.isCalibrationOver());
    }
  }
  ASSERT_TRUE(overAt);
  const int first = algorithm.firstPeakPlace();
  EXPECT_EQ(*overAt, std::max(kU + 60, kU + first + kS) + 1);
  EXPECT_EQ(algorithm.bpmLatestResult(), algorithm.bpmAverageValues()[*overAt - kS - 1]);
}

// An estimator that has seen `frames` frames of a motionless finger, its first beat at `first`,
// with the given smoothed rates (also its rates).
Tavrillon_HeartRateKit_Algorithm stateAt(int frames, int first, std::vector<double> smoothed) {
  Tavrillon_HeartRateKit_Algorithm algorithm;
  algorithm.setFramesCounter(frames);
  algorithm.setFirstPeakPlace(first);
  algorithm.setPoints(std::vector<double>(frames, kStill * 255));
  algorithm.setIsPeak(std::vector<bool>(frames, false));
  algorithm.setBpmValues(smoothed);
  algorithm.setBpmAverageValues(std::move(smoothed));
  return algorithm;
}

// A motionless finger's frames filter to zeros and mark no beat, so one more frame shows the rate
// and smoothing arithmetic alone.
struct StepFixture {
  int framesBefore;
  int numOfPeaks;
  std::vector<int> marks;
  double rate;
  double previousSmoothed;
};

Tavrillon_HeartRateKit_Algorithm afterOneStillFrame(const StepFixture& f) {
  Tavrillon_HeartRateKit_Algorithm algorithm =
      stateAt(f.framesBefore, 51, std::vector<double>(f.framesBefore, f.previousSmoothed));
  algorithm.setBpmValues(std::vector<double>(f.framesBefore, f.rate));
  algorithm.setLastPeakPlace(f.marks.empty() ? 0 : f.marks.back());
  algorithm.setNumOfPeaks(f.numOfPeaks);
  std::vector<bool> isPeak(f.framesBefore, false);
  for (int m : f.marks) isPeak[m] = true;
  algorithm.setIsPeak(isPeak);
  algorithm.newFrameDetectedWithAverageColor(fingertip(kStill));
  return algorithm;
}

TEST(BandPassEstimator, CalibrationRateCountsBeatsSinceTheFirstAndSmoothsWithTheFramesSeen) {
  // Frame 71 tests index 61, ten frames after the first beat at 51: one beat over 19 frames is
  // 94.74 a minute, weighted 1.5 against 13.5 for the smoothed 90 before it.
  auto algorithm = afterOneStillFrame({70, 1, {51}, 72, 90});
  EXPECT_FALSE(algorithm.isPeak()[61]);
  EXPECT_EQ(algorithm.numOfPeaks(), 1);
  EXPECT_NEAR(algorithm.bpmValues()[61], 1800.0 / 19, 1e-9);
  EXPECT_NEAR(algorithm.bpmAverageValues()[61], (13.5 * 90 + 1.5 * 1800.0 / 19) / 15, 1e-9);
  EXPECT_EQ(algorithm.bpmValues()[62], 72);
}

TEST(BandPassEstimator, SteadyRateCountsTheLastNinetyFramesAndSmoothsTheirMean) {
  // Frame 200 tests index 190; the beat at 100 leaves the 90-frame window, three stay: 60 a
  // minute. The mean of the last 75 rates (74 of 80 and this 60) is weighted 2.5 against 51.
  auto algorithm = afterOneStillFrame({199, 4, {100, 130, 160, 185}, 80, 85});
  EXPECT_FALSE(algorithm.isPeak()[190]);
  EXPECT_EQ(algorithm.numOfPeaks(), 3);
  EXPECT_EQ(algorithm.bpmValues()[190], 60);
  const double mean = (74 * 80.0 + 60) / 75;
  EXPECT_NEAR(algorithm.bpmAverageValues()[190], (51 * 85 + 2.5 * mean) / 53.5, 1e-9);
  EXPECT_EQ(algorithm.lastPeakPlace(), 185);
  EXPECT_FALSE(algorithm.isPeakInLastFrame());
}

TEST(BandPassEstimator, FinalResultWantsTheSameSmoothedRateHalfAndOneWindowBack) {
  // Frame 300, the first beat at 60, every smoothed rate 75 but one.
  const int R = 300;
  const struct {
    const char* what;
    std::optional<int> changedIndex;
    bool final;
  } cases[] = {
      {"all equal", std::nullopt, true},
      {"latest differs", R - kS - 1, false},
      {"half a window back differs", R - kS - 1 - kU / 2, false},
      {"one window back differs", R - kS - kU - 1, false},
      {"elsewhere differs", R - kS - 2, true},
  };
  for (const auto& c : cases) {
    std::vector<double> smoothed(R, 75);
    if (c.changedIndex) smoothed[*c.changedIndex] = 75.5;
    auto algorithm = stateAt(R, 60, smoothed);
    EXPECT_EQ(algorithm.isFinalResultDetermined(), c.final) << c.what;
  }
}

TEST(BandPassEstimator, SettlesWhenTheSmoothedRateBarelyMovesAtThreePlaces) {
  // Frame 300, the first beat at 60: the smoothed rate's last step, its step half a window back
  // and one window back must stay under 0.05, 0.066 and 0.083.
  const int R = 300;
  const int latest = R - kS - 1;
  const int half = R - kS - 1 - kU / 2;
  const int oldest = R - kS - kU - 1;
  const struct {
    const char* what;
    int frames;
    double latestStep;
    double halfStep;
    double oldestStep;
    bool settled;
  } cases[] = {
      {"all under", R, 0.049, 0.065, 0.082, true},
      {"latest step too large", R, 0.051, 0.065, 0.082, false},
      {"half-window step too large", R, 0.049, 0.067, 0.082, false},
      {"one-window step too large", R, 0.049, 0.065, 0.084, false},
      // Only after the averaging window has filled behind the calibration.
      {"too early", 60 + kU + kS + kW, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    std::vector<double> smoothed(c.frames, 75);
    // Each step is the change from the frame before.
    const auto stepAt = [&smoothed, &c](int index, double step) {
      if (index < c.frames) smoothed[index] = smoothed[index - 1] + step;
    };
    stepAt(oldest, c.oldestStep);
    for (int i = oldest + 1; i < c.frames; ++i) smoothed[i] = smoothed[oldest];
    stepAt(half, c.halfStep);
    for (int i = half + 1; i < c.frames; ++i) smoothed[i] = smoothed[half];
    stepAt(latest, c.latestStep);
    auto algorithm = stateAt(c.frames, 60, smoothed);
    EXPECT_EQ(algorithm.shouldShowLatestResult(), c.settled) << c.what;
  }
}

TEST(BandPassEstimator, MissedPeakNeedsAPositiveLatestRate) {
  const struct {
    const char* what;
    double latestSmoothed;
    int framesSinceLastBeat;
    bool missed;
  } cases[] = {
      {"60 a minute, 45 frames", 60, 45, false},
      {"60 a minute, 46 frames", 60, 46, true},
      {"120 a minute, 23 frames", 120, 23, true},
      {"latest rate 0", 0, 200, false},
  };
  for (const auto& c : cases) {
    const int R = 300;
    auto algorithm = stateAt(R, 60, std::vector<double>(R, c.latestSmoothed));
    algorithm.setLastPeakPlace(R - kS - 1 - c.framesSinceLastBeat);
    EXPECT_EQ(algorithm.isMissedPeak(), c.missed) << c.what;
  }
}

TEST(BandPassEstimator, ParametersSetToZeroReadAsTheirDefaults) {
  using Estimator = Tavrillon_HeartRateKit_Algorithm;
  const struct {
    const char* name;
    std::function<void(Estimator&, int)> set;
    std::function<double(const Estimator&)> get;
    double fallback;
  } parameters[] = {
      {"frameRate", &Estimator::setFrameRate, &Estimator::frameRate, 30},
      {"windowSize", &Estimator::setWindowSize, &Estimator::windowSize, 9},
      {"filterWindowSize", &Estimator::setFilterWindowSize, &Estimator::filterWindowSize, 60},
      {"calibrationDuration", &Estimator::setCalibrationDuration, &Estimator::calibrationDuration,
       90},
      {"windowSizeForAverageCalculation", &Estimator::setWindowSizeForAverageCalculation,
       &Estimator::windowSizeForAverageCalculation, 75},
  };
  for (const auto& p : parameters) {
    Estimator algorithm;
    EXPECT_EQ(p.get(algorithm), p.fallback) << p.name;
    p.set(algorithm, 7);
    EXPECT_EQ(p.get(algorithm), 7) << p.name;
    p.set(algorithm, 0);
    EXPECT_EQ(p.get(algorithm), p.fallback) << p.name;
  }
}

TEST(BandPassEstimator, ParametersThatWouldReachOutsideTheListsOnlyCollect) {
  const struct {
    const char* what;
    int windowSize;
    int averageWindow;
  } cases[] = {
      {"peak window wider than the filtered values", 31, 75},
      {"averaging window longer than every frame", 9, 400},
  };
  for (const auto& c : cases) {
    Tavrillon_HeartRateKit_Algorithm algorithm;
    algorithm.setWindowSize(c.windowSize);
    algorithm.setWindowSizeForAverageCalculation(c.averageWindow);
    feed(algorithm, greenSeries({.bpm = 90}, 400));
    EXPECT_EQ(algorithm.points().size(), 400u) << c.what;
    EXPECT_FALSE(algorithm.shouldShowLatestResult()) << c.what;
  }
}

}  // namespace
}  // namespace engine::bandpass
