#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "basics/key.h"
#include "health/health_data_store.h"
#include "health/health_kit_manager.h"
#include "measure/entry_view_controller.h"
#include "platform/core/dispatch_queue.h"
#include "platform/healthstore/control.h"
#include "platform/healthstore/testing.h"
#include "platform/healthstore/types.h"
#include "platform/views/application.h"
#include "platform/views/navigation_controller.h"
#include "records/record_cache.h"
#include "results/heart_result_view_controller.h"
#include "tests/basics/app_state_fixture.h"

namespace entry_testing {

// The helpers that began here and are now every screen test's.
using app_testing::findVisibleText;
using app_testing::MainWindowDelegate;

// A launched application on a later start (not the first run) showing the root navigation
// controller on the virtual clock, over an empty health store stand-in that is connected and lets
// the application write what it writes unless a test says otherwise.
class EntryFixture : public app_testing::AppStateFixture {
 protected:
  EntryFixture() {
    healthstore::testing::reset();
    Tavrillon_HealthDataStore_QX::resetShared();
    Tavrillon_HealthKitManager_QX::resetShared();
    Tavrillon_Key_QX::coldCountKey.set(2);
    connectHealth(true);
    views::Application::shared().launch(std::make_shared<app_testing::MainWindowDelegate>(main));
    navigation = showRootNavigation();
  }
  ~EntryFixture() override {
    idle();
    Tavrillon_HealthKitManager_QX::resetShared();
    Tavrillon_HealthDataStore_QX::resetShared();
    healthstore::testing::reset();
  }

  static void connectHealth(bool on) {
    core::UserDefaults::standard()->set(Tavrillon_HealthKitManager_QX::connectedKey,
                                        core::Value(on));
    if (!on) return;
    const std::string bundle =
        Tavrillon_HealthKitManager_QX::shared()->healthStore().application().bundleIdentifier;
    for (const char* type : {healthstore::kBloodPressureSystolic,
                             healthstore::kBloodPressureDiastolic, healthstore::kBloodGlucose})
      ASSERT_TRUE(healthstore::Control().setAccess(
          bundle, type, healthstore::AccessStatus::authorized, std::nullopt));
  }

  // Waits until no queue or pool thread has work left.
  static void idle() { ASSERT_TRUE(core::DispatchQueue::waitForNoWork()) << "work never finished"; }

  static healthstore::SampleList storeObjects() {
    return healthstore::Control().objects().value_or(healthstore::SampleList{});
  }

  // Pushed from the home tab as its buttons push it, the slide over.
  template <class Screen>
  std::shared_ptr<Screen> open() {
    auto screen = std::make_shared<Screen>();
    screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
    advance(1);
    return screen;
  }

  // The wheel turned to a row as a user's turn would, and at rest.
  void pick(picker::PickerView& wheel, int row) {
    wheel.turnToRow(row);
    advance(1);
    ASSERT_FALSE(wheel.isTurning());
  }

  // A finger lifted where it touched the screen.
  void tapAt(views::Point p) {
    auto& app = views::Application::shared();
    app.dispatchTouch(views::TouchPhase::began, 1, p);
    advance(0.05);
    app.dispatchTouch(views::TouchPhase::ended, 1, p);
    advance(0.05);
  }

  void save(views::Button& button) {
    tap(button);
    advance(1);
  }

  // The result screen on top, or null.
  std::shared_ptr<Tavrillon_HeartResultViewController> result() const {
    return std::dynamic_pointer_cast<Tavrillon_HeartResultViewController>(
        navigation->topViewController());
  }
  // The level title of the record the result screen on top shows; empty without one.
  std::string resultLevel() const {
    auto shown = result();
    if (!shown) return {};
    switch (shown->qxs_type) {
      case Tavrillon_HealthResultType::pressure:
        return shown->qxs_model_pressure->qxs_pressure_infoTuples().title;
      case Tavrillon_HealthResultType::sugar:
        return shown->qxs_model_sugar->qxs_sugar_infoTuples().title;
      case Tavrillon_HealthResultType::bmi:
        return shown->qxs_model_bmi->qxs_bmi_infoTuples().title;
      default:
        return {};
    }
  }
  // Back from the result screen to the entry screen.
  void backFromResult() {
    navigation->popViewController(true);
    advance(1);
  }

  // A toast gone, so the next one can be told apart.
  void letToastGo() { advance(3); }

  std::size_t prompts() const {
    std::size_t n = 0;
    for (const auto& v : main->subviews())
      n += v->className() == std::string("Tavrillon_Evaluate_AlertView");
    return n;
  }

  static records::RecordCache cache() { return records::RecordCache::standard(); }

  std::shared_ptr<views::NavigationController> navigation;
};

}  // namespace entry_testing
