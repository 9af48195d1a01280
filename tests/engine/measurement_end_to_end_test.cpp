#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>

#include "engine/heart_rate_v2_processor.h"
#include "engine_test_support.h"

namespace engine::testing {
namespace {

using State = HeartRateV2MeasurementState;

struct RateCase {
  double bpm;
  double tolerance;  // beats a minute
  double noise = 0;
  double jitterMs = 0;
  double dropped = 0;
  double wander = 0;
  double pixelNoise = 0;
};

void PrintTo(const RateCase& c, std::ostream* os) {
  *os << c.bpm << " bpm, noise " << c.noise << ", jitter " << c.jitterMs << " ms";
}

class SyntheticMeasurement : public ::testing::TestWithParam<RateCase> {};

TEST_P(SyntheticMeasurement, FinishesWithTheRate) {
  const RateCase c = GetParam();
  for (std::uint64_t seed : {1, 2, 3}) {
    frames::SyntheticFingertipOptions options;
    options.bpm = c.bpm;
    options.durationSeconds = 36;
    options.noise = c.noise;
    options.frameJitterMs = c.jitterMs;
    options.droppedFrameRate = c.dropped;
    options.wanderAmplitude = c.wander;
    options.pixelNoise = c.pixelNoise;
    options.seed = seed;
    const MeasurementRun run = runMeasurement(options);
    ASSERT_EQ(run.processor.measurementState, State::finished) << "seed " << seed;
    EXPECT_TRUE(run.processor.isFinalResultDetermined);
    const double seconds = run.endTime - run.firstCoveredTime;
    EXPECT_GE(seconds, 12) << "seed " << seed;
    EXPECT_LE(seconds, 20) << "seed " << seed;
    EXPECT_NEAR(run.processor.bpm, c.bpm, c.tolerance) << "seed " << seed;
    EXPECT_NEAR(run.processor.hrv, run.processor.rmssd, 0);
  }
}

// A reading is 60000 over one median interval, and an interval is a whole number of frames: at
// 140 and 170 bpm a frame is 8 and 10 % of a beat.
INSTANTIATE_TEST_SUITE_P(CleanSignals, SyntheticMeasurement,
                         ::testing::Values(RateCase{60, 2}, RateCase{75, 2}, RateCase{100, 2},
                                           RateCase{140, 140 * 0.05}, RateCase{170, 170 * 0.05}));
INSTANTIATE_TEST_SUITE_P(RealisticSignals, SyntheticMeasurement,
                         ::testing::Values(RateCase{72, 3, 0.05, 3, 0.02, 0.002, 3},
                                           RateCase{90, 3, 0.1, 2, 0.01, 0.004, 3}));

TEST(SyntheticMeasurement, ExactRateWithoutJitterHasNoVariability) {
  frames::SyntheticFingertipOptions options;
  options.bpm = 75;  // 24 frames a beat
  options.durationSeconds = 36;
  const MeasurementRun run = runMeasurement(options);
  ASSERT_EQ(run.processor.measurementState, State::finished);
  EXPECT_NEAR(run.processor.bpm, 75, 1e-6);
  // Zero up to the rounding of the frame clock.
  EXPECT_NEAR(run.processor.rmssd, 0, 1e-9);
  EXPECT_NEAR(run.processor.sdnn, 0, 1e-9);
  EXPECT_EQ(run.processor.stress, 95);
}

TEST(SyntheticMeasurement, AlternatingIntervalsGiveTheirSuccessiveDifference) {
  frames::SyntheticFingertipOptions options;
  options.beatIntervalsMs = {700, 900};
  options.durationSeconds = 36;
  const MeasurementRun run = runMeasurement(options);
  ASSERT_EQ(run.processor.measurementState, State::finished);
  EXPECT_NEAR(run.processor.rmssd, 200, 40);
  EXPECT_NEAR(run.processor.sdnn, 100, 20);
  EXPECT_EQ(run.processor.stress, 0);
}

TEST(SyntheticMeasurement, AFlatSignalTimesOutWithoutAReading) {
  // No pulse and no noise: every analysis finds nothing to vary, until the time-out.
  frames::SyntheticFingertipOptions options;
  options.redPulse = options.greenPulse = 0;
  options.durationSeconds = 36;
  const MeasurementRun run = runMeasurement(options);
  EXPECT_EQ(run.processor.measurementState, State::failed);
  EXPECT_NEAR(run.endTime - run.firstCoveredTime, 35, 1 / 30.0);
  EXPECT_FALSE(run.processor.isFinalResultDetermined);
  EXPECT_EQ(run.processor.bpm, 0);
  EXPECT_TRUE(run.processor.recentBPMs.empty());
}

TEST(SyntheticMeasurement, NoiseWithoutAPulseReadsAsAHeartRate) {
  // A known limit of the analysis, not a wish: a covered lens that sees only sensor noise finds
  // beats in it and finishes with a plausible rate at the first chance, about 12 s in. Should
  // the analysis learn to refuse noise, this test is the one to change.
  for (std::uint64_t seed : {1, 2, 3}) {
    frames::SyntheticFingertipOptions options;
    options.redPulse = options.greenPulse = 0;
    options.noise = 1;
    options.seed = seed;
    options.durationSeconds = 36;
    const MeasurementRun run = runMeasurement(options);
    ASSERT_EQ(run.processor.measurementState, State::finished) << seed;
    EXPECT_NEAR(run.endTime - run.firstCoveredTime, 12, 0.5) << seed;
    EXPECT_GE(run.processor.bpm, 60) << seed;
    EXPECT_LE(run.processor.bpm, 85) << seed;
  }
}

TEST(SyntheticMeasurement, LiftingTheFingerRestartsTheClock) {
  frames::SyntheticFingertipOptions options;
  options.bpm = 80;
  options.durationSeconds = 40;
  options.fingerOff = {{6, 7}};
  const MeasurementRun run = runMeasurement(options);
  ASSERT_EQ(run.processor.measurementState, State::finished);
  EXPECT_GE(run.processor.timestamps.back() - run.processor.coveredStartTime, 12);
  EXPECT_GE(run.endTime, 7 + 12);
  EXPECT_NEAR(run.processor.bpm, 80, 2);
}

TEST(SyntheticMeasurement, AMultiLensPhoneAcceptsAClearPulse) {
  frames::SyntheticFingertipOptions options;
  options.bpm = 66;
  options.durationSeconds = 36;
  const MeasurementRun run = runMeasurement(options, /*multiCamera=*/true);
  ASSERT_EQ(run.processor.measurementState, State::finished);
  EXPECT_FALSE(run.processor.multiCameraQualityGateRejected);
  EXPECT_NEAR(run.processor.bpm, 66, 2);
}

}  // namespace
}  // namespace engine::testing
