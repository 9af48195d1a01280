#include "platform/camera/capture_session.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "frames/centre_region.h"
#include "platform/core/dispatch_queue.h"
#include "tests/platform/camera/camera_fixture.h"

namespace camera {
namespace {

struct Means {
  double red = 0, green = 0, blue = 0;
};

// The mean of the centre region as the engine samples it.
Means centreMeans(const frames::VideoFrame& frame) {
  const frames::CentreRegion region = frames::centreRegionOf(frame.width, frame.height);
  double sums[3] = {0, 0, 0};
  for (int y = region.rowBegin; y < region.rowEnd; y += 2) {
    for (int x = region.columnBegin; x < region.columnEnd; x += 2) {
      const std::uint8_t* pixel = frame.row(y) + static_cast<std::size_t>(x) * 4;
      for (int c = 0; c < 3; ++c) sums[c] += pixel[c];
    }
  }
  const double n = static_cast<double>(region.pixelCount());
  return {sums[2] / n, sums[1] / n, sums[0] / n};
}

class Recorder : public SampleBufferDelegate {
 public:
  void captureOutput(VideoDataOutput&, const frames::VideoFrame& buffer) override {
    std::lock_guard lock(mutex);
    times.push_back(buffer.presentationTime);
    sizes.push_back({buffer.width, buffer.height});
    means.push_back(centreMeans(buffer));
  }
  void captureOutputDidDrop(VideoDataOutput&, double time) override {
    std::lock_guard lock(mutex);
    dropped.push_back(time);
  }
  std::mutex mutex;
  std::vector<double> times;
  std::vector<FrameSize> sizes;
  std::vector<Means> means;
  std::vector<double> dropped;
};

class CaptureSessionTest : public testing::CameraFixture {
 protected:
  void build(const std::string& cameraArgument) { buildSession(cameraArgument, recorder); }

  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(CaptureSessionTest, SyntheticFramesComeOnANanosecondGridAndShowTheFinger) {
  build("synthetic:72");
  session->startRunning();
  step(3);
  CameraSystem::shared()->setFingerOn(true);
  step(3);
  ASSERT_EQ(recorder->times.size(), 6u);
  for (std::size_t i = 1; i < recorder->times.size(); ++i) {
    EXPECT_NEAR(recorder->times[i] - recorder->times[i - 1], 0.033333333, 1e-9);
  }
  for (std::size_t i = 0; i < 6; ++i) {
    const Means m = recorder->means[i];
    const bool covered = m.red > 65 && m.red > 1.1 * m.green && m.red > 1.15 * m.blue;
    EXPECT_EQ(covered, i >= 3) << i << ": " << m.red << " " << m.green << " " << m.blue;
    EXPECT_EQ(recorder->sizes[i].width, 352);
    EXPECT_EQ(recorder->sizes[i].height, 288);
  }
}

TEST_F(CaptureSessionTest, NoFrameReachesTheOutputOnceStopHasReturned) {
  build("synthetic");
  session->startRunning();
  step(2);
  session->stopRunning();
  EXPECT_FALSE(session->isRunning());
  clock_.advance(1.0);
  frameQueue->sync([] {});
  EXPECT_EQ(recorder->times.size(), 2u);
  // A new start goes on from the clock's time, never back.
  session->startRunning();
  step(1);
  ASSERT_EQ(recorder->times.size(), 3u);
  EXPECT_GE(recorder->times[2] - recorder->times[1], 1.0 - 1e-9);
}

TEST_F(CaptureSessionTest, AStopDiscardsFramesStillQueuedForTheDelegate) {
  build("synthetic");
  for (bool discardsLate : {true, false}) {
    SCOPED_TRACE(discardsLate ? "late frames discarded" : "every frame kept");
    output->setAlwaysDiscardsLateVideoFrames(discardsLate);
    const std::size_t before = recorder->times.size();
    const std::uint64_t handed = output->deliveredCount();
    // The delegate's queue is busy while frames arrive, so they wait there when the stop comes.
    std::mutex gate;
    std::unique_lock hold(gate);
    frameQueue->async([&] { std::lock_guard wait(gate); });
    session->startRunning();
    for (int i = 0; i < 3; ++i) clock_.clock().advanceToNextEvent();
    session->stopRunning();
    hold.unlock();
    frameQueue->sync([] {});
    EXPECT_GT(output->deliveredCount(), handed);
    EXPECT_EQ(recorder->times.size(), before);
    // Frames of the next run reach the delegate again.
    session->startRunning();
    step(1);
    EXPECT_EQ(recorder->times.size(), before + 1);
    session->stopRunning();
  }
  EXPECT_TRUE(recorder->dropped.empty());
}

TEST_F(CaptureSessionTest, LateFramesAreDroppedWhileTheDelegateIsBusy) {
  build("synthetic");
  // Holds the delegate's queue as a slow frame step would.
  std::mutex gate;
  std::unique_lock hold(gate);
  frameQueue->async([&] { std::lock_guard wait(gate); });
  session->startRunning();
  for (int i = 0; i < 4; ++i) clock_.clock().advanceToNextEvent();
  hold.unlock();
  frameQueue->sync([] {});
  EXPECT_EQ(recorder->times.size(), 1u);
  EXPECT_EQ(recorder->dropped.size(), 3u);
  EXPECT_EQ(output->droppedCount(), 3u);

  output->setAlwaysDiscardsLateVideoFrames(false);
  hold.lock();
  frameQueue->async([&] { std::lock_guard wait(gate); });
  for (int i = 0; i < 4; ++i) clock_.clock().advanceToNextEvent();
  hold.unlock();
  frameQueue->sync([] {});
  EXPECT_EQ(recorder->times.size(), 5u);
}

TEST_F(CaptureSessionTest, AnOutputWhoseDelegateIsGoneDropsFramesQuietly) {
  build("synthetic");
  session->startRunning();
  recorder.reset();
  step(2);
  EXPECT_EQ(output->deliveredCount(), 0u);
}

TEST_F(CaptureSessionTest, InputsNeedCameraAccessAndAUsableSource) {
  install("synthetic");
  auto device = CameraSystem::shared()->defaultVideoDevice();
  for (const auto status : {AuthorizationStatus::notDetermined, AuthorizationStatus::denied,
                            AuthorizationStatus::restricted}) {
    Authorization::setAuthorizationStatus(status);
    std::string why;
    EXPECT_FALSE(DeviceInput::make(device, &why));
    EXPECT_FALSE(why.empty());
  }
  Authorization::setAuthorizationStatus(AuthorizationStatus::authorized);
  EXPECT_TRUE(DeviceInput::make(device));
  install("csv:/nonexistent/PPG.csv");
  std::string why;
  EXPECT_FALSE(DeviceInput::make(CameraSystem::shared()->defaultVideoDevice(), &why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace camera
