#include "tav_build_paths.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "engine/heart_rate_v2_processor.h"
#include "frames/recorded_input.h"

namespace engine::testing {
namespace {

// Real fingertip recordings (per-frame colour means) with the beat intervals a chest strap
// measured at the same time.
std::filesystem::path recordingDir(int n) {
  return std::filesystem::path(TAV_SHARED_DATA_DIR) / "fingertip-ppg" /
         ("recording_0" + std::to_string(n));
}

// The strap's rate over [from, to] s: its intervals whose both beats fall inside, the beats
// counted from the start of the recording.
double referenceRate(const std::filesystem::path& rrFile, double from, double to) {
  std::ifstream in(rrFile);
  std::vector<double> window;
  double beat = 0, rr = 0;
  while (in >> rr) {
    const double next = beat + rr / 1000.0;
    if (beat >= from && next <= to) window.push_back(rr);
    beat = next;
  }
  if (window.empty()) return 0;
  return 60000 /
         (std::accumulate(window.begin(), window.end(), 0.0) / static_cast<double>(window.size()));
}

struct Reading {
  HeartRateV2MeasurementState state = HeartRateV2MeasurementState::waitingForFinger;
  double bpm = 0;
  double reference = 0;
};

Reading measure(int n) {
  std::string error;
  const auto rows = frames::readColourMeansCsvFile((recordingDir(n) / "PPG.csv").string(), error);
  EXPECT_TRUE(rows) << error;
  Reading reading;
  if (!rows) return reading;
  Tavrillon_HeartRateV2Processor processor;
  for (const frames::ColourMeanRow& row : *rows) {
    processor.appendSampleBuffer(frames::frameForRow(row));
    reading.state = processor.measurementState;
    if (reading.state == HeartRateV2MeasurementState::finished ||
        reading.state == HeartRateV2MeasurementState::failed) {
      break;
    }
  }
  reading.bpm = processor.bpm;
  // The reading comes from the buffered window, so the reference covers the same one.
  reading.reference = referenceRate(recordingDir(n) / "RR.txt", processor.timestamps.front(),
                                    processor.timestamps.back());
  return reading;
}

TEST(Recordings, ReadTheStrapsRate) {
  if (!std::filesystem::exists(recordingDir(2))) GTEST_SKIP() << "no recordings here";
  for (int n : {2, 3, 4, 5, 6}) {
    const Reading r = measure(n);
    ASSERT_EQ(r.state, HeartRateV2MeasurementState::finished) << "recording " << n;
    ASSERT_GT(r.reference, 0) << "recording " << n;
    EXPECT_NEAR(r.bpm, r.reference, 5) << "recording " << n;
  }
}

TEST(Recordings, ARateBelow55ReadsDoubled) {
  // A resting rate near 51: the strong harmonic passes the half-rate rule, which takes it for the
  // fundamental of a halved rate.
  if (!std::filesystem::exists(recordingDir(1))) GTEST_SKIP() << "no recordings here";
  const Reading r = measure(1);
  ASSERT_EQ(r.state, HeartRateV2MeasurementState::finished);
  EXPECT_LT(r.reference, 55);
  EXPECT_NEAR(r.bpm, 2 * r.reference, 0.1 * r.reference);
}

}  // namespace
}  // namespace engine::testing
