#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "basics/key.h"
#include "health/health_data_store.h"
#include "health/health_kit_manager.h"
#include "health/health_sync_coordinator.h"
#include "platform/core/clock.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/notification_center.h"
#include "platform/core/user_defaults.h"
#include "platform/healthstore/control.h"
#include "platform/healthstore/testing.h"
#include "platform/views/application.h"
#include "tests/basics/app_home.h"

namespace health_testing {

// Waits until no queue or pool thread has work left: held replies are not work. A task counts
// until it has run and what it queues counts before that, so once the count is zero nothing
// that was queued can still post more.
inline void waitForQueues() {
  ASSERT_TRUE(core::DispatchQueue::waitForNoWork()) << "work never finished";
}

// The kind whose primary type the store type is.
inline std::optional<Tavrillon_HealthDataType_QX> kindOfType(const std::string& identifier) {
  for (const auto kind : kTavrillon_HealthDataType_QX_allCases) {
    const auto types = sampleTypes(kind);
    if (!types.empty() && types.front().identifier() == identifier) return kind;
  }
  return std::nullopt;
}

// The answers of sync requests, in the order they came, each with what the local store held of
// one uuid when it came.
class SyncAnswers {
 public:
  struct Answer {
    int request;
    std::optional<Tavrillon_HealthFailure_QX> error;
    bool sawWatched;
  };

  // The completion may outlive this object (a run a failed test left waiting).
  Tavrillon_HealthCompletion completion(int request, std::string watchedUUID = {}) {
    return [state = state_, request, watchedUUID](std::optional<Tavrillon_HealthFailure_QX> error) {
      bool saw = false;
      if (!watchedUUID.empty()) {
        for (const auto& kind : kTavrillon_HealthDataType_QX_allCases) {
          for (const auto& s : Tavrillon_HealthDataStore_QX::shared()->samples(kind))
            saw = saw || s.uuid == watchedUUID;
        }
      }
      std::lock_guard lock(state->mutex);
      state->answers.push_back({request, std::move(error), saw});
    };
  }
  std::vector<Answer> answers() const {
    std::lock_guard lock(state_->mutex);
    return state_->answers;
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<Answer> answers;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The kinds named by the data-change notifications, as they were posted.
class ChangeRecorder {
 public:
  ChangeRecorder()
      : token_(core::NotificationCenter::defaultCenter().addObserver(
            Tavrillon_HealthKitManager_QX::dataDidChangeNotification(), nullptr,
            [this](const core::Notification& n) {
              std::lock_guard lock(mutex_);
              kinds_.push_back(n.userInfo.value("dataType", std::string("?")));
              fromSyncQueue_ = fromSyncQueue_ && !core::DispatchQueue::isMainThread();
            })) {}
  std::vector<std::string> kinds() const {
    std::lock_guard lock(mutex_);
    return kinds_;
  }
  bool offTheMainThread() const {
    std::lock_guard lock(mutex_);
    return fromSyncQueue_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    kinds_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> kinds_;
  bool fromSyncQueue_ = true;
  core::ObserverToken token_;
};

// Another program holding the local sample store's file: no connection of this process can open
// it until release(). Opening fails after a busy timeout made short for the test.
class LocalFileLock {
 public:
  explicit LocalFileLock(const std::filesystem::path& file) {
    Tavrillon_HealthDataStore_QX::setBusyTimeoutForTesting(20);
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
  }
  ~LocalFileLock() {
    release();
    Tavrillon_HealthDataStore_QX::setBusyTimeoutForTesting(5000);
  }
  void release() {
    if (!db_) return;
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

// The health manager of a fresh data directory on a virtual clock, connected, allowed to read
// every type, over an empty local store; observer updates wait until a test lets them go.
class SyncFixture : public ::testing::Test {
 protected:
  using Manager = Tavrillon_HealthKitManager_QX;
  using Coordinator = Tavrillon_HealthSyncCoordinator_QX;
  using Kind = Tavrillon_HealthDataType_QX;
  using Failure = Tavrillon_HealthFailure_QX;

  // 2026-09-15 12:00 UTC.
  static constexpr double kNow = 1789473600;

  static constexpr const char* kReadTypes[] = {healthstore::kHeartRate,
                                               healthstore::kBloodPressureSystolic,
                                               healthstore::kBloodPressureDiastolic,
                                               healthstore::kBloodGlucose,
                                               healthstore::kHeartRateVariabilitySDNN,
                                               healthstore::kStepCount,
                                               healthstore::kActiveEnergyBurned,
                                               healthstore::kSleepAnalysis};

  SyncFixture() {
    Manager::resetShared();
    Tavrillon_HealthDataStore_QX::resetShared();
    healthstore::testing::reset();
    healthstore::testing::holdReplies(healthstore::Operation::observer);
    connect(true);
    manager = Manager::shared();
    for (const char* type : kReadTypes) {
      EXPECT_TRUE(control.setAccess(bundle(), type, healthstore::AccessStatus::authorized,
                                    healthstore::AccessStatus::authorized));
    }
  }
  ~SyncFixture() override {
    healthstore::testing::reset();
    waitForQueues();
    manager.reset();
    Manager::resetShared();
    Tavrillon_HealthDataStore_QX::resetShared();
  }

  static void connect(bool on) {
    core::UserDefaults::standard()->set(std::string(Tavrillon_PlainKey::healthKitConnected), on);
  }
  std::string bundle() const { return manager->healthStore().application().bundleIdentifier; }
  std::shared_ptr<Coordinator> coordinator() const { return manager->coordinator(); }

  // One run from a request to its answer: of the coordinator, or of the manager's sync, which
  // then keeps the time and flushes.
  std::optional<Failure> syncNow() {
    return answerTo([this](Tavrillon_HealthCompletion c) { coordinator()->sync(std::move(c)); });
  }
  std::optional<Failure> managerSyncNow() {
    return answerTo([this](Tavrillon_HealthCompletion c) { manager->sync(std::move(c)); });
  }
  static std::optional<Failure> answerTo(
      const std::function<void(Tavrillon_HealthCompletion)>& ask) {
    SyncAnswers answers;
    ask(answers.completion(0));
    waitForQueues();
    const auto got = answers.answers();
    EXPECT_EQ(got.size(), 1u) << "one answer";
    return got.empty() ? std::optional<Failure>(Tavrillon_HealthKitError_QX::deleteFailed)
                       : got[0].error;
  }

  // The user leaves for another application (where read access may be changed) and comes back.
  static void comeBackToTheForeground() {
    auto& center = core::NotificationCenter::defaultCenter();
    center.post(views::kApplicationDidEnterBackgroundNotification);
    center.post(views::kApplicationWillEnterForegroundNotification);
    waitForQueues();
  }

  // Waits until `count` replies of the operation are held.
  static void waitHeld(healthstore::Operation operation, std::size_t count) {
    ASSERT_TRUE(healthstore::testing::waitForHeldReplies(operation, count));
    ASSERT_EQ(healthstore::testing::heldReplyCount(operation), count);
  }

  // The anchored queries the store was given, per kind's type.
  static std::size_t anchoredQueries(const char* type = healthstore::kHeartRate) {
    std::size_t n = 0;
    for (const auto& q : healthstore::testing::executedQueries())
      n += q.operation == healthstore::Operation::anchored && q.type == type;
    return n;
  }

  // What another application writes: a watch's companion with a device.
  static healthstore::Application watchApp() {
    return {"com.example.watchapp", "Watch App", "10.1", "Watch7,1"};
  }
  std::string saveFrom(const healthstore::Application& app,
                       std::shared_ptr<const healthstore::Sample> object) {
    EXPECT_TRUE(object);
    auto result = control.save(app, {object});
    EXPECT_TRUE(std::holds_alternative<healthstore::detail::Database::SaveResult>(result));
    return object->uuid();
  }
  // Reads from the import start reach further back than the reconcile's six months.
  static void moveImportStartBack(double days) {
    core::UserDefaults::standard()->set(Manager::importStartDateKey,
                                        core::Date{kNow - days * 86400});
  }
  std::string addHeartRate(double bpm, double secondsAgo,
                           const healthstore::Application& app = watchApp()) {
    return saveFrom(app, healthstore::QuantitySample::make(
                             *healthstore::SampleType::quantityType(healthstore::kHeartRate),
                             healthstore::Quantity(healthstore::Unit::countPerMinute(), bpm),
                             core::Date{kNow - secondsAgo}, core::Date{kNow - secondsAgo}));
  }
  void removeFromStore(const std::string& uuid) {
    healthstore::ObjectFilter filter;
    filter.uuids = {uuid};
    EXPECT_EQ(std::get<std::size_t>(control.remove(filter)), 1u);
  }

  // A local sample of a heart rate the platform is never asked about again.
  static Tavrillon_HealthSample_QX plantLocalHeartRate(double bpm, double daysAgo) {
    const core::Date at{kNow - daysAgo * 86400};
    auto sample = Coordinator::objectFields(
        *healthstore::QuantitySample::make(
            *healthstore::SampleType::quantityType(healthstore::kHeartRate),
            healthstore::Quantity(healthstore::Unit::countPerMinute(), bpm), at, at),
        Kind::heartRate);
    EXPECT_TRUE(Tavrillon_HealthDataStore_QX::shared()->upsert(sample));
    return sample;
  }

  // Where the pieces the reconcile reads a kind's window in start: a sample query each.
  std::vector<core::Date> windowPieceStarts() const {
    return Coordinator::reconcilePieceStarts(
        Coordinator::reconcileWindowStart(manager->importStartDate()));
  }
  std::size_t windowPieces() const { return windowPieceStarts().size(); }
  // The sample queries the store was given so far.
  static std::size_t sampleQueries() {
    std::size_t n = 0;
    for (const auto& q : healthstore::testing::executedQueries())
      n += q.operation == healthstore::Operation::samples;
    return n;
  }
  // The window pieces of every kind asked for before the first of a kind is stored.
  std::size_t piecesAskedAtOnce() const { return 7 * std::min<std::size_t>(2, windowPieces()); }
  // With the store's sample replies held: lets them answer one at a time, oldest first, until
  // every piece of every kind's window has been asked for (`before`: the sample queries asked
  // before the run), so that the store has read the whole window and its last replies wait.
  void letEveryPieceBeAsked(std::size_t before) const {
    waitHeld(healthstore::Operation::samples, piecesAskedAtOnce());
    while (sampleQueries() - before < 7 * windowPieces()) {
      ASSERT_EQ(healthstore::testing::releaseReplies(healthstore::Operation::samples, 1), 1u);
      healthstore::testing::finishReleasedReplies();
      waitForQueues();
    }
  }

  static std::vector<std::string> localUUIDs(Kind kind) {
    std::vector<std::string> out;
    for (const auto& s : Tavrillon_HealthDataStore_QX::shared()->samples(kind))
      out.push_back(s.uuid);
    std::sort(out.begin(), out.end());
    return out;
  }

  // A lasting fault on the operation for one type.
  bool armFault(healthstore::Operation operation, const char* type, std::int64_t times = 0,
                healthstore::ErrorCode code = healthstore::ErrorCode::databaseInaccessible) {
    healthstore::Fault fault;
    fault.operation = operation;
    fault.type = type;
    fault.times = times;
    fault.code = code;
    return control.addFault(fault).has_value();
  }

  app_testing::AppHome home;
  core::VirtualClockScope clock{core::Date{kNow}};
  healthstore::Control control;
  std::shared_ptr<Manager> manager;
};

}  // namespace health_testing
