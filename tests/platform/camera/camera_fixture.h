#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/camera/authorization.h"
#include "platform/camera/capture_session.h"
#include "platform/camera/device.h"
#include "platform/core/clock.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/run_loop.h"
#include "tests/platform/core/temp_dir.h"

namespace camera::testing {

// A private data directory, the virtual clock, camera access granted and the camera system of
// the given descriptions; everything put back afterwards.
class CameraFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    core::RunLoop::main().discardPending();
    Authorization::setPresenter({});
    Authorization::setHeadlessAnswer(true);
    Authorization::setAuthorizationStatus(AuthorizationStatus::authorized);
  }
  void TearDown() override {
    CameraSystem::setShared(nullptr);
    Authorization::setPresenter({});
    Authorization::setHeadlessAnswer(true);
    core::RunLoop::main().runPending();
  }

  std::shared_ptr<CameraSystem> install(const std::string& cameraArgument,
                                        const std::string& deviceArgument = "") {
    std::string error;
    auto configuration = Configuration::fromArguments(cameraArgument, deviceArgument, error);
    EXPECT_TRUE(configuration) << error;
    if (!configuration) return nullptr;
    auto system = CameraSystem::make(*configuration);
    CameraSystem::setShared(system);
    return system;
  }

  // A session on the default camera of `cameraArgument`, delivering to `delegate` on `frameQueue`.
  void buildSession(const std::string& cameraArgument,
                    const std::shared_ptr<SampleBufferDelegate>& delegate) {
    install(cameraArgument);
    std::string why;
    auto input = DeviceInput::make(CameraSystem::shared()->defaultVideoDevice(), &why);
    ASSERT_TRUE(input) << why;
    session = CaptureSession::make();
    session->addInput(input);
    output = VideoDataOutput::make();
    output->setSampleBufferDelegate(delegate, frameQueue);
    session->addOutput(output);
  }
  // The next frame time on the virtual clock, then waits until the output's queue is idle.
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      clock_.clock().advanceToNextEvent();
      frameQueue->sync([] {});
    }
  }

  std::shared_ptr<core::DispatchQueue> frameQueue = core::DispatchQueue::make("frames");
  std::shared_ptr<CaptureSession> session;
  std::shared_ptr<VideoDataOutput> output;

  core::testing::TempDir home_;
  core::testing::ScopedEnv homeEnv_{"TAVRILLON_HOME", home_.path().c_str()};
  core::VirtualClockScope clock_;
};

}  // namespace camera::testing
