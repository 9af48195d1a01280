#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "activity/activity_pop.h"
#include "health/health_data_store.h"
#include "health/health_kit_manager.h"
#include "platform/core/user_defaults.h"
#include "platform/healthstore/access_sheet.h"
#include "platform/healthstore/testing.h"
#include "platform/healthstore/types.h"
#include "platform/views/application.h"
#include "platform/views/navigation_controller.h"
#include "tests/activity/berlin_locale.h"
#include "tests/activity/sample_store_fixture.h"
#include "tests/basics/app_state_fixture.h"
#include "tests/health/sync_fixture.h"
#include "ui/base_view_controller.h"

namespace health_screen_testing {

// A screen an opener might lie under (the settings screen, say).
class OpenerScreen : public Tavrillon_BaseViewController {
 public:
  const char* className() const override { return "OpenerScreen"; }
};

// The launched application on a later start in Berlin on Thursday 10 December 2026 at noon
// (virtual clock), showing its root navigation controller, over an empty health store stand-in
// that nobody has been given access to.
class HealthScreenFixture : public app_testing::AppStateFixture {
 protected:
  using Kind = Tavrillon_HealthDataType_QX;

  HealthScreenFixture() {
    clock.clock().setDate(berlinTime(2026, 12, 10, 12));
    healthstore::testing::reset();
    Tavrillon_HealthDataStore_QX::resetShared();
    Tavrillon_HealthKitManager_QX::resetShared();
    views::Application::shared().launch(std::make_shared<app_testing::MainWindowDelegate>(main));
    navigation = showRootNavigation();
  }
  ~HealthScreenFixture() override {
    health_testing::waitForQueues();
    healthstore::testing::reset();
    health_testing::waitForQueues();
    core::RunLoop::main().discardPending();
    Tavrillon_HealthKitManager_QX::resetShared();
    Tavrillon_HealthDataStore_QX::resetShared();
  }

  static bool connected() { return Tavrillon_HealthKitManager_QX::isConnected(); }
  static void setConnected(bool on) {
    core::UserDefaults::standard()->set(Tavrillon_HealthKitManager_QX::connectedKey,
                                        core::Value(on));
  }

  // The three kinds the application writes, as the access sheet lists their types.
  static std::set<std::string> allWritten() {
    return {healthstore::kHeartRate, healthstore::kBloodPressureSystolic,
            healthstore::kBloodPressureDiastolic, healthstore::kBloodGlucose};
  }
  // The answer to the next access sheet: the types switched on for writing (none: dismissed).
  static void answerNextSheet(std::optional<std::set<std::string>> share) {
    healthstore::testing::answerSheet(share ? std::optional(healthstore::AccessAnswer{*share, {}})
                                            : std::nullopt);
  }

  // Lets the store's threads answer, then runs what they posted to the main queue and the slides
  // that follows.
  void settle() {
    health_testing::waitForQueues();
    advance(1);
  }

  template <class Screen>
  std::shared_ptr<Screen> open() {
    auto screen = std::make_shared<Screen>();
    screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
    advance(1);
    return screen;
  }

  std::shared_ptr<views::ViewController> top() const { return navigation->topViewController(); }

  void store(Kind kind, core::Date start, core::Date end, std::optional<double> number,
             const std::string& source = "iPhone") {
    storeSample("sample-" + std::to_string(++samples_), kind, start, end, number, source);
  }

  std::shared_ptr<views::NavigationController> navigation;

 private:
  BerlinLocaleScope berlin_;
  int samples_ = 0;
};

}  // namespace health_screen_testing
