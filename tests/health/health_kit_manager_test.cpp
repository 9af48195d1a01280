#include "health/health_kit_manager.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/key.h"
#include "platform/core/calendar.h"
#include "platform/core/clock.h"
#include "platform/core/notification_center.h"
#include "platform/core/user_defaults.h"
#include "platform/healthstore/control.h"
#include "platform/healthstore/testing.h"
#include "tests/app/app_home.h"
#include "tests/platform/healthstore/store_fixture.h"

namespace {

using Error = std::optional<Tavrillon_HealthFailure_QX>;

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

  coordinator->setPass([]() -> Error { return Tavrillon_HealthKitError_QX::unavailable; });
  Tavrillon_requestHealthSyncIfConnected();
  coordinator->queue()->sync([] {});
  EXPECT_FALSE(manager->lastSyncDate());
  EXPECT_EQ(manager->pendingWriteSchedules(), 1u);

  coordinator->setPass([]() -> Error { return std::nullopt; });
  Tavrillon_requestHealthSyncIfConnected();
  coordinator->queue()->sync([] {});
  EXPECT_TRUE(manager->lastSyncDate());
  EXPECT_EQ(manager->pendingWriteSchedules(), 2u);

  // The time is kept in the defaults file, not in the manager.
  const auto last = manager->lastSyncDate();
  app_testing::AppHome::restartProcess();
  EXPECT_EQ(core::UserDefaults::standard()->dateForKey(Tavrillon_HealthKitManager_QX::lastSyncKey),
            last);
}

// The manager over the health store of a temporary data directory, on a virtual clock.
class HealthManagerTest : public ::testing::Test {
 protected:
  using Manager = Tavrillon_HealthKitManager_QX;
  using Kind = Tavrillon_HealthDataType_QX;
  using Permission = Tavrillon_HealthPermissionResult_QX;
  using State = Tavrillon_HealthAuthorizationState_QX;

  // 2026-09-15 12:00 UTC: six calendar months back is not 180 days back.
  static constexpr double kNow = 1789473600;

  HealthManagerTest() { Manager::resetShared(); }
  ~HealthManagerTest() override {
    Manager::resetShared();
    healthstore::testing::reset();
  }

  static std::shared_ptr<core::UserDefaults> defaults() { return core::UserDefaults::standard(); }

  // Waits for the manager's coordinator and its queue to run what is queued.
  static void settle(Manager& manager) {
    manager.coordinator()->queue()->sync([] {});
    manager.queue()->sync([] {});
    manager.coordinator()->queue()->sync([] {});
  }

  static std::string bundle() {
    return Manager::shared()->healthStore().application().bundleIdentifier;
  }

  static void setWrite(const char* type, healthstore::AccessStatus status) {
    ASSERT_TRUE(healthstore::Control().setAccess(bundle(), type, status, std::nullopt));
  }

  static healthstore::QueryAnchor anchor(std::int64_t sequence) {
    return healthstore::QueryAnchor("store", sequence);
  }

  static Manager::AuthorizationResult request(Manager& manager) {
    healthstore::testing::Await<Manager::AuthorizationResult> reply;
    auto set = reply.setter();
    manager.requestAuthorization([set](Manager::AuthorizationResult r) { set(std::move(r)); });
    auto out = reply.get();
    EXPECT_TRUE(out) << "no answer";
    return out.value_or(Tavrillon_HealthFailure_QX(Tavrillon_HealthKitError_QX::deleteFailed));
  }

  app_testing::AppHome home;
  core::VirtualClockScope clock{core::Date{kNow}};
};

TEST_F(HealthManagerTest, ErrorsDescribeThemselvesInTheirFixedTexts) {
  const std::pair<Tavrillon_HealthKitError_QX, const char*> cases[] = {
      {Tavrillon_HealthKitError_QX::unavailable, "Apple Health is unavailable on this device."},
      {Tavrillon_HealthKitError_QX::authorizationCancelled,
       "Apple Health authorization was not completed."},
      {Tavrillon_HealthKitError_QX::notConnected, "Apple Health is not connected."},
      {Tavrillon_HealthKitError_QX::deleteFailed, "The Apple Health record could not be deleted."},
      {Tavrillon_HealthKitError_QX::notOwned,
       "Only Apple Health records created by Tavrillon can be deleted."},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(Tavrillon_HealthFailure_QX(error).localizedDescription(), text);
  }
  const Tavrillon_HealthFailure_QX store(
      healthstore::Error::make(healthstore::ErrorCode::databaseInaccessible));
  EXPECT_EQ(store.localizedDescription(), store.storeError()->localizedDescription);
  EXPECT_FALSE(store.kitError());
}

TEST_F(HealthManagerTest, StartUpResetsTheSyncStateUnlessTheAnchorsAreOfTheCurrentVersion) {
  const core::Date sixMonths = core::Calendar::current().addingMonths(-6, core::Date{kNow});
  ASSERT_NE(sixMonths, core::Date{kNow - 180 * 86400.0});
  const core::Date oldStart{kNow - 400 * 86400.0};
  struct Case {
    const char* name;
    std::optional<std::int64_t> version;
    bool importStartStored;
    bool expectReset;
  };
  const Case cases[] = {
      {"first start", std::nullopt, false, true},
      {"current version", 3, true, false},
      {"current version, import start removed", 3, false, false},
      {"version 2", 2, true, true},
      {"version 4", 4, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Manager::resetShared();
    home.removeAppData();
    auto store = defaults();
    const bool planted = c.version.has_value();
    if (planted) {
      store->set(Manager::anchorVersionKey, core::Value(*c.version));
      store->set(Manager::syncGenerationKey, core::Value(std::int64_t{5}));
      store->set(Manager::anchorKey(Kind::heartRate), anchor(7).archivedData());
      store->set(Manager::anchorKey(Kind::sleep), anchor(8).archivedData());
    }
    if (c.importStartStored) store->set(Manager::importStartDateKey, oldStart);

    auto manager = Manager::shared();
    EXPECT_EQ(store->integerForKey(Manager::anchorVersionKey), 3);
    const std::int64_t before = planted ? 5 : 0;
    EXPECT_EQ(manager->syncGeneration(), c.expectReset ? before + 1 : before);
    const bool anchorsKept = planted && !c.expectReset;
    EXPECT_EQ(manager->loadAnchor(Kind::heartRate).has_value(), anchorsKept);
    EXPECT_EQ(manager->loadAnchor(Kind::sleep).has_value(), anchorsKept);
    const bool startKept = c.importStartStored && !c.expectReset;
    EXPECT_EQ(store->dateForKey(Manager::importStartDateKey), startKept ? oldStart : sixMonths);
  }
}

TEST_F(HealthManagerTest, ImportStartIsRecreatedWhenMissingOrNotADate) {
  auto manager = Manager::shared();
  const core::Date sixMonths = core::Calendar::current().addingMonths(-6, core::Date{kNow});
  clock.advance(3600);
  defaults()->set(Manager::importStartDateKey, core::Value("yesterday"));
  const core::Date later = core::Calendar::current().addingMonths(-6, core::Date{kNow + 3600});
  EXPECT_EQ(manager->importStartDate(), later);
  EXPECT_NE(later, sixMonths);
  EXPECT_EQ(defaults()->dateForKey(Manager::importStartDateKey), later) << "stored";
  clock.advance(3600);
  EXPECT_EQ(manager->importStartDate(), later) << "then read back";
}

TEST_F(HealthManagerTest, AnchorsAreKeptPerKindAndOnlyForTheGenerationTheyWereReadIn) {
  auto manager = Manager::shared();
  const auto generation = manager->syncGeneration();
  manager->saveAnchor(anchor(11), Kind::bloodGlucose, generation);
  EXPECT_EQ(manager->loadAnchor(Kind::bloodGlucose), anchor(11));
  EXPECT_FALSE(manager->loadAnchor(Kind::heartRate));
  EXPECT_TRUE(defaults()->dataForKey("Tavrillon.HealthKit.anchor.bloodGlucose"));

  // A query that started before a reset comes back afterwards: its anchor is dropped state.
  manager->resetSyncState();
  EXPECT_FALSE(manager->loadAnchor(Kind::bloodGlucose));
  manager->saveAnchor(anchor(12), Kind::bloodGlucose, generation);
  EXPECT_FALSE(manager->loadAnchor(Kind::bloodGlucose));
  manager->saveAnchor(anchor(13), Kind::bloodGlucose, generation + 1);
  EXPECT_EQ(manager->loadAnchor(Kind::bloodGlucose), anchor(13));

  manager->removeAnchor(Kind::bloodGlucose);
  EXPECT_FALSE(manager->loadAnchor(Kind::bloodGlucose));
  defaults()->set(Manager::anchorKey(Kind::stepCount), core::Data{1, 2, 3});
  EXPECT_FALSE(manager->loadAnchor(Kind::stepCount)) << "bytes that are no anchor read as none";
}

TEST_F(HealthManagerTest, AnAnchorReadBeforeAResetIsNeverStoredAfterIt) {
  auto manager = Manager::shared();
  // Saves of the generation before each reset race the resets; whichever order they take, no
  // reset may be followed by a stale anchor.
  for (int round = 0; round < 20; ++round) {
    const auto generation = manager->syncGeneration();
    std::thread saver([&] { manager->saveAnchor(anchor(round), Kind::heartRate, generation); });
    manager->resetSyncState();
    saver.join();
    EXPECT_FALSE(manager->loadAnchor(Kind::heartRate)) << "round " << round;
  }
}

TEST_F(HealthManagerTest, PermissionsNeedEveryWriteTypeOfAKind) {
  using healthstore::AccessStatus;
  constexpr auto kAllowed = AccessStatus::authorized;
  constexpr auto kDenied = AccessStatus::denied;
  constexpr auto kOpen = AccessStatus::notDetermined;
  struct Case {
    const char* name;
    AccessStatus heart, systolic, diastolic, glucose;
    Permission pressure;
    State state;
  };
  const Case cases[] = {
      {"nothing asked", kOpen, kOpen, kOpen, kOpen, Permission::notDetermined, State::none},
      {"everything allowed", kAllowed, kAllowed, kAllowed, kAllowed, Permission::authorized,
       State::full},
      {"heart rate only", kAllowed, kDenied, kDenied, kDenied, Permission::denied, State::partial},
      {"only diastolic allowed", kAllowed, kDenied, kAllowed, kAllowed, Permission::denied,
       State::partial},
      {"only systolic allowed, diastolic not asked", kDenied, kAllowed, kOpen, kDenied,
       Permission::notDetermined, State::none},
      {"everything refused", kDenied, kDenied, kDenied, kDenied, Permission::denied, State::none},
  };
  auto manager = Manager::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setWrite(healthstore::kHeartRate, c.heart);
    setWrite(healthstore::kBloodPressureSystolic, c.systolic);
    setWrite(healthstore::kBloodPressureDiastolic, c.diastolic);
    setWrite(healthstore::kBloodGlucose, c.glucose);
    const auto snapshot = manager->authorizationSnapshot();
    EXPECT_EQ(snapshot.state, c.state);
    EXPECT_EQ(snapshot.permissions.at(Kind::bloodPressure), c.pressure);
    EXPECT_EQ(manager->permission(Kind::bloodPressure), c.pressure);
    EXPECT_EQ(snapshot.permissions.size(), 7u);
    for (const Kind kind :
         {Kind::heartRateVariability, Kind::stepCount, Kind::activeEnergyBurned, Kind::sleep}) {
      EXPECT_EQ(snapshot.permissions.at(kind), Permission::unknown);
    }
    EXPECT_TRUE(snapshot.readPermissionIndeterminate);
  }
}

TEST_F(HealthManagerTest, AFailedAuthorizationChangesNothing) {
  struct Case {
    const char* name;
    bool deviceAvailable;
    std::optional<healthstore::ErrorCode> fault;  // armed on the request; none: dismissed
    Tavrillon_HealthFailure_QX expected;
  };
  const Case cases[] = {
      {"device without health data", false, std::nullopt, Tavrillon_HealthKitError_QX::unavailable},
      {"sheet dismissed", true, std::nullopt, Tavrillon_HealthKitError_QX::authorizationCancelled},
      {"store error", true, healthstore::ErrorCode::databaseInaccessible,
       healthstore::Error::make(healthstore::ErrorCode::databaseInaccessible)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Manager::resetShared();
    healthstore::testing::reset();
    home.removeAppData();
    healthstore::Control control;
    ASSERT_TRUE(control.setDeviceAvailable(c.deviceAvailable));
    control.clearFaults();
    if (c.fault) {
      healthstore::Fault fault;
      fault.operation = healthstore::Operation::authorize;
      fault.code = c.fault;
      ASSERT_TRUE(control.addFault(fault));
    }
    healthstore::testing::answerSheet(std::nullopt);
    auto manager = Manager::shared();
    const auto generation = manager->syncGeneration();
    const auto start = defaults()->dateForKey(Manager::importStartDateKey);
    int posted = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        Manager::authorizationDidChangeNotification(), nullptr,
        [&posted](const core::Notification&) { ++posted; });

    const auto result = request(*manager);
    ASSERT_TRUE(std::holds_alternative<Tavrillon_HealthFailure_QX>(result));
    EXPECT_EQ(std::get<Tavrillon_HealthFailure_QX>(result), c.expected);
    if (!c.deviceAvailable) {
      EXPECT_FALSE(healthstore::testing::presentedSheet());
    }
    settle(*manager);
    EXPECT_FALSE(Manager::isConnected());
    EXPECT_EQ(manager->syncGeneration(), generation);
    EXPECT_EQ(defaults()->dateForKey(Manager::importStartDateKey), start);
    EXPECT_EQ(manager->coordinator()->passCount(), 0u);
    EXPECT_EQ(posted, 0);
  }
}

TEST_F(HealthManagerTest, AnAnsweredRequestConnectsEvenWhenNothingWasAllowed) {
  auto manager = Manager::shared();
  manager->saveAnchor(anchor(3), Kind::heartRate, manager->syncGeneration());
  const auto generation = manager->syncGeneration();
  std::vector<core::Notification> posted;
  std::mutex m;
  auto token = core::NotificationCenter::defaultCenter().addObserver(
      Manager::authorizationDidChangeNotification(), nullptr, [&](const core::Notification& n) {
        std::lock_guard lock(m);
        posted.push_back(n);
      });
  healthstore::testing::answerSheet(healthstore::AccessAnswer{});

  const auto result = request(*manager);
  ASSERT_TRUE(std::holds_alternative<Tavrillon_HealthAuthorizationSnapshot_QX>(result));
  const auto& snapshot = std::get<Tavrillon_HealthAuthorizationSnapshot_QX>(result);
  EXPECT_EQ(snapshot.state, State::none);
  EXPECT_EQ(snapshot.permissions.at(Kind::bloodPressure), Permission::denied);
  EXPECT_TRUE(Manager::isConnected());
  EXPECT_EQ(manager->syncGeneration(), generation + 1);
  EXPECT_FALSE(manager->loadAnchor(Kind::heartRate));

  settle(*manager);
  EXPECT_GE(manager->coordinator()->passCount(), 1u) << "the coordinator was started";
  std::lock_guard lock(m);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(std::any_cast<std::shared_ptr<Manager>>(posted[0].object), manager);
  EXPECT_EQ(posted[0].userInfo["snapshot"]["state"], core::Value("none"));
  EXPECT_EQ(posted[0].userInfo["snapshot"]["permissions"]["heartRate"], core::Value("denied"));
}

TEST_F(HealthManagerTest, AppRecordIDComesFromTheApplicationsSyncIdentifierOnly) {
  using healthstore::Metadata;
  struct Case {
    const char* name;
    Metadata metadata;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"own record", {{healthstore::kMetadataKeySyncIdentifier, "Tavrillon.rec-42"}}, "rec-42"},
      {"prefix alone", {{healthstore::kMetadataKeySyncIdentifier, "Tavrillon."}}, ""},
      {"another prefix", {{healthstore::kMetadataKeySyncIdentifier, "Other.rec-42"}}, std::nullopt},
      {"not a text", {{healthstore::kMetadataKeySyncIdentifier, 42}}, std::nullopt},
      {"no metadata", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sample = healthstore::QuantitySample::make(
        *healthstore::SampleType::quantityType(healthstore::kHeartRate),
        healthstore::Quantity(healthstore::Unit::countPerMinute(), 70), core::Date{kNow},
        core::Date{kNow}, std::nullopt, c.metadata);
    ASSERT_TRUE(sample);
    EXPECT_EQ(Manager::appRecordID(*sample), c.expected);
  }
}

}  // namespace
