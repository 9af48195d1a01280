#pragma once

#include <memory>
#include <string>
#include <vector>

#include "application/all_state.h"
#include "application/app_delegate.h"
#include "application/scene_delegate.h"
#include "basics/key.h"
#include "health/health_kit_manager.h"
#include "platform/core/user_defaults.h"
#include "platform/healthstore/testing.h"
#include "platform/net/path_monitor.h"
#include "platform/system/tracking_authorization.h"
#include "platform/vendors/app_events.h"
#include "platform/views/application.h"
#include "platform/views/device_profile.h"
#include "tests/health/sync_fixture.h"
#include "tests/services/analytics_fixture.h"
#include "ui/console_board.h"

namespace start_testing {

// A fresh installation (see AnalyticsFixture) and a fresh application on the default device,
// with the application's scene manifest and no usable network path.
class StartFixture : public analytics_testing::AnalyticsFixture {
 protected:
  StartFixture() {
    views::DeviceProfile::resetCurrent();
    newProcess();
  }
  ~StartFixture() override {
    dropApplication();
    core::RunLoop::main().discardPending();
  }

  // What the next process start sees: nothing in memory, the same data directory.
  void newProcess() {
    dropApplication();
    restartProcess();
    views::Application::shared().setSceneManifest(applicationSceneManifest());
  }

  // The cold start the platform runs: launch, scene connection, foreground, activation.
  std::shared_ptr<AppDelegate> launch(AppDelegate::LanguageSource languages = nullptr) {
    auto delegate = std::make_shared<AppDelegate>(std::move(languages));
    views::Application::shared().launch(delegate);
    settle();
    return delegate;
  }

  // Runs what the launch left queued, the health sync and the health store's replies included.
  void settle() {
    drain();
    health_testing::waitForQueues();
    drain();
  }

  // Each sync run asks the health store for what changed in heart rate once.
  static std::size_t healthSyncRuns() {
    std::size_t runs = 0;
    for (const auto& q : healthstore::testing::executedQueries())
      runs += q.operation == healthstore::Operation::anchored && q.type == healthstore::kHeartRate;
    return runs;
  }

  static void setHealthConnected(std::optional<bool> connected) {
    auto defaults = core::UserDefaults::standard();
    const std::string key(Tavrillon_PlainKey::healthKitConnected);
    if (connected) {
      defaults->set(key, core::Value(*connected));
    } else {
      defaults->removeObjectForKey(key);
    }
  }

  // The event points the analytics service got, by name, with their parameters.
  std::vector<core::Value> analyticsEventsNamed(const std::string& name) const {
    std::vector<core::Value> found;
    for (const auto& e : journal.entries(vendors::Analytics::kJournal)) {
      if (e.call == "logEvent" && e.fields.value("name", "") == name) found.push_back(e.fields);
    }
    return found;
  }

  net::PathMonitor::TestingScope network;

 private:
  static void dropApplication() {
    views::Application::resetShared();
    Tavrillon_All_QX::resetSharedForTesting();
    ZVConsoleBoard::resetShared();
    Tavrillon_HealthKitManager_QX::resetShared();
    healthstore::testing::reset();
    vendors::AppEvents::resetForTesting();
    sys::TrackingAuthorization::resetForTesting();
  }
};

}  // namespace start_testing
