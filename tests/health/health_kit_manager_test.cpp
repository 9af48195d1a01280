#include "health/health_kit_manager.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/key.h"
#include "platform/core/user_defaults.h"
#include "tests/app/app_home.h"

namespace {

using Error = std::optional<Tavrillon_HealthKitError_QX>;

// Holds a sync pass until the test lets it go.
class Gate {
 public:
  void waitOpen() {
    std::unique_lock lock(m_);
    entered_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return open_; });
  }
  void waitEntered() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return entered_; });
  }
  void open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool entered_ = false;
  bool open_ = false;
};

class HealthSyncTest : public ::testing::Test {
 protected:
  HealthSyncTest() { Tavrillon_HealthKitManager_QX::resetShared(); }
  ~HealthSyncTest() override { Tavrillon_HealthKitManager_QX::resetShared(); }

  static void connect(bool on) {
    core::UserDefaults::standard()->set(std::string(Tavrillon_PlainKey::healthKitConnected), on);
  }

  app_testing::AppHome home;
};

TEST_F(HealthSyncTest, RequestsWhileASyncRunsAreAnsweredTogetherWithIt) {
  connect(true);
  auto manager = Tavrillon_HealthKitManager_QX::shared();
  auto coordinator = manager->coordinator();
  Gate gate;
  coordinator->setPass([&gate]() -> Error {
    gate.waitOpen();
    return std::nullopt;
  });
  std::mutex m;
  std::vector<int> answered;
  for (int i = 0; i < 3; ++i) {
    coordinator->sync([&m, &answered, i](Error e) {
      EXPECT_FALSE(e);
      std::lock_guard lock(m);
      answered.push_back(i);
    });
    if (i == 0) gate.waitEntered();
  }
  gate.open();
  coordinator->queue()->sync([] {});
  EXPECT_EQ(answered, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(coordinator->passCount(), 1u);
  // A request after the pass finished costs a pass of its own.
  coordinator->sync();
  coordinator->queue()->sync([] {});
  EXPECT_EQ(coordinator->passCount(), 2u);
}

TEST_F(HealthSyncTest, NotConnectedAnswersTheErrorAndRunsNoPass) {
  for (const bool absent : {true, false}) {
    SCOPED_TRACE(absent);
    if (!absent) connect(false);
    auto manager = Tavrillon_HealthKitManager_QX::shared();
    Error got;
    manager->sync([&got](Error e) { got = e; });
    EXPECT_EQ(got, Tavrillon_HealthKitError_QX::notConnected);
    Tavrillon_requestHealthSyncIfConnected();
    manager->coordinator()->queue()->sync([] {});
    EXPECT_EQ(manager->coordinator()->passCount(), 0u);
    EXPECT_EQ(manager->pendingWriteSchedules(), 0u);
  }
}

TEST_F(HealthSyncTest, FinishingSetsTheLastSyncOnlyWithoutErrorAndAlwaysSchedulesWrites) {
  connect(true);
  auto manager = Tavrillon_HealthKitManager_QX::shared();
  auto coordinator = manager->coordinator();
  EXPECT_EQ(coordinator->manager(), manager);

  coordinator->setPass([]() -> Error { return Tavrillon_HealthKitError_QX::syncFailed; });
  Tavrillon_requestHealthSyncIfConnected();
  coordinator->queue()->sync([] {});
  EXPECT_FALSE(manager->lastSyncDate());
  EXPECT_EQ(manager->pendingWriteSchedules(), 1u);

  coordinator->setPass([]() -> Error { return std::nullopt; });
  Tavrillon_requestHealthSyncIfConnected();
  coordinator->queue()->sync([] {});
  EXPECT_TRUE(manager->lastSyncDate());
  EXPECT_EQ(manager->pendingWriteSchedules(), 2u);
}

}  // namespace
