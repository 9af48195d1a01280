// A process that measures and exits while frames are still on their way: starts and stops the
// capture object many times on the real clock (the synthetic camera paces frames on its own
// thread), lets some capture objects go while their stop is still queued, and returns from main
// with one still measuring, held by a static object. Run by capture_exit_test.cpp, which expects a
// clean exit within seconds; the exit used to hang or crash in the frame queue's thread.
//
// capture_exit_child [ROUNDS]

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/capture/heart_rate_business.h"
#include "platform/camera/authorization.h"
#include "platform/camera/configuration.h"
#include "platform/camera/device.h"
#include "platform/core/clock.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/run_loop.h"
#include "platform/views/view.h"

namespace {

using engine::Glimmerfold_HeartRateBusiness;

std::shared_ptr<Glimmerfold_HeartRateBusiness> makeBusiness() {
  return Glimmerfold_HeartRateBusiness::initWithView(
      views::View::make({0, 0, 180, 180}), engine::HeartRateV2CameraProfile::rearPreferred);
}

// Runs the main loop (the capture object's reports) for `seconds` of real time.
void runFor(double seconds) {
  core::RunLoop::main().runUntil(core::Clock::real().now() + seconds);
}

// Destroyed among the static objects at exit, while its frames may still be in flight.
std::shared_ptr<Glimmerfold_HeartRateBusiness>& measuringAtExit() {
  static std::shared_ptr<Glimmerfold_HeartRateBusiness> business;
  return business;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  camera::Authorization::setHeadlessAnswer(true);
  camera::Authorization::setAuthorizationStatus(camera::AuthorizationStatus::authorized);
  std::string error;
  auto configuration = camera::Configuration::fromArguments("synthetic", "single", error);
  if (!configuration) return 3;
  camera::CameraSystem::setShared(camera::CameraSystem::make(*configuration));

  std::vector<std::shared_ptr<Glimmerfold_HeartRateBusiness>> kept;
  for (int round = 0; round < rounds; ++round) {
    auto business = makeBusiness();
    if (!business->session()) return 4;
    business->viewDidAppear();
    runFor(0.01 * (round % 5));  // 0 to 40 ms: some stops come before the first frame
    business->viewDidDisappear();
    if (round % 3 == 0) kept.push_back(business);  // stopped, its stop perhaps still queued
  }
  // One capture object measures right up to the exit; the loop waits for its first frame.
  auto last = makeBusiness();
  last->viewDidAppear();
  const double deadline = core::Clock::real().now() + 5;
  while (last->frameOutput()->deliveredCount() < 2 && core::Clock::real().now() < deadline) {
    runFor(0.005);
  }
  measuringAtExit() = std::move(last);
  if (!core::DispatchQueue::finishAllBeforeExit()) std::_Exit(5);
  return 0;
}
