#include "platform/camera/recorded_source.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frames/recorded_input.h"
#include "platform/camera/capture_session.h"
#include "platform/core/dispatch_queue.h"
#include "tests/platform/camera/camera_fixture.h"

namespace camera {
namespace {

class Times : public SampleBufferDelegate {
 public:
  void captureOutput(VideoDataOutput&, const frames::VideoFrame& buffer) override {
    times.push_back(buffer.presentationTime);
    widths.push_back(buffer.width);
    reds.push_back(
        buffer.row(buffer.height / 2)[static_cast<std::size_t>(buffer.width / 2) * 4 + 2]);
  }
  std::vector<double> times;
  std::vector<int> widths;
  std::vector<int> reds;
};

class RecordedSourceTest : public testing::CameraFixture {
 protected:
  void play(const std::string& source) {
    buildSession(source, times);
    session->startRunning();
  }

  std::shared_ptr<Times> times = std::make_shared<Times>();
};

TEST_F(RecordedSourceTest, AColourMeansFilePlaysItsOwnTimesThenLoopsForwardInRealTime) {
  const auto csv = home_ / "PPG.csv";
  core::testing::writeFile(csv, "time,R,G,B\n0,200,50,40\n34,201,50,40\n67,202,50,40\n");
  play("csv:" + csv.string());
  const double start = clock_.clock().now();
  step(7);
  // The first pass keeps the file's times exactly (ms / 1000.0); each pass lasts the span plus
  // one mean gap (67 + 33.5 ms).
  const std::vector<double> expected = {0.0,  0.034, 0.067, 0.1005, 0.034 + 0.1005, 0.067 + 0.1005,
                                        0.201};
  ASSERT_EQ(times->times.size(), expected.size());
  EXPECT_EQ(times->times[1], 34 / 1000.0);
  EXPECT_EQ(times->times[2], 67 / 1000.0);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(times->times[i], expected[i], 1e-9) << i;
  }
  // Played in real time: the seventh frame came two passes after the first.
  EXPECT_NEAR(clock_.clock().now() - start, 0.201, 1e-6);
  EXPECT_EQ(times->reds[1], 201);

  // A later stream starts the file again, one gap after the last time it presented.
  session->stopRunning();
  session->startRunning();
  step(1);
  ASSERT_EQ(times->times.size(), 8u);
  EXPECT_NEAR(times->times[7], 0.201 + 1.0 / 30, 1e-9);
  EXPECT_EQ(times->reds[7], 200);
}

TEST_F(RecordedSourceTest, AVideoIsScaledToThePresetAndLoops) {
  // Two 16 x 16 frames of 4:2:0 at 10 frames a second: grey, then white.
  std::string y4m = "YUV4MPEG2 W16 H16 F10:1 C420jpeg\n";
  for (const int luma : {128, 235}) {
    y4m += "FRAME\n" + std::string(256, static_cast<char>(luma)) + std::string(128, '\x80');
  }
  const auto file = home_ / "clip.y4m";
  core::testing::writeFile(file, y4m);
  play("y4m:" + file.string());
  step(5);
  const std::vector<double> expected = {0.0, 0.1, 0.2, 0.3, 0.4};
  ASSERT_EQ(times->times.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(times->times[i], expected[i], 1e-9) << i;
    EXPECT_EQ(times->widths[i], 352);
    EXPECT_EQ(times->reds[i], i % 2 ? 255 : 130) << i;
  }
}

// A recording whose rows all stand at one time has no playback: the camera cannot be used, so no
// frame is ever made of it (played, every row would be due at once, pass after pass).
TEST_F(RecordedSourceTest, ARecordingThatCannotBePlayedMakesNoCameraInput) {
  const auto csv = home_ / "still.csv";
  core::testing::writeFile(csv, "time,R,G,B\n0,200,50,40\n0,201,50,40\n0,202,50,40\n");
  install("csv:" + csv.string());
  std::string why;
  EXPECT_FALSE(DeviceInput::make(CameraSystem::shared()->defaultVideoDevice(), &why));
  EXPECT_EQ(why, "line 3: time 0 ms repeats line 2's 0 ms; times must increase");
}

}  // namespace
}  // namespace camera
