/*
 * Tests the health manager from the outside, against a health store under test control, a
 * temporary home and a virtual clock. A typical test plants state in the user defaults, the
 * store's access table or its fault list, calls the manager, waits for the queues to drain, and
 * then compares defaults, store objects and local copies. The manager is a shared object that
 * checks its stored state when created, so state meant for start-up has to be planted between
 * resetShared() and the next shared(). The second fixture adds a connected manager and a local
 * sample store, and holds back store replies to freeze a write midway.
 */
#include "health/health_kit_manager.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "basics/key.h"
#include "health/health_data_store.h"
#include "platform/core/calendar.h"
#include "platform/core/clock.h"
#include "platform/core/notification_center.h"
#include "platform/core/user_defaults.h"
#include "platform/healthstore/control.h"
#include "platform/healthstore/testing.h"
#include "platform/system/keyed_archiver.h"
#include "platform/system/uuid.h"
#include "tests/basics/app_home.h"
#include "tests/health/sync_fixture.h"
#include "tests/platform/healthstore/store_fixture.h"

namespace {

using Error = std::optional<Tavrillon_HealthFailure_QX>;

// The manager over the health store of a temporary data directory, on a virtual clock.
class HealthManagerTest : public ::testing::Test {
 protected:
  using Manager = Tavrillon_HealthKitManager_QX;
  using Kind = Tavrillon_HealthDataType_QX;
  using Permission = Tavrillon_HealthPermissionResult_QX;
  using State = Tavrillon_HealthAuthorizationState_QX;

  // 2026-09-15 12:00 UTC: six calendar months back is not 180 days back.
  static constexpr double kNow = 1789473600;

  // The home and clock members are built before this body runs, so a manager left over from an
  // earlier test is dropped and the next shared() starts in the new home at kNow.
  HealthManagerTest() { Manager::resetShared(); }
  // The body runs before the members are destroyed, so the manager goes while its home directory
  // and clock still exist.
  ~HealthManagerTest() override {
    Manager::resetShared();
    healthstore::testing::reset();
  }

  static std::shared_ptr<core::UserDefaults> defaults() { return core::UserDefaults::standard(); }

  // Waits for the syncs and writes that are under way, the store's replies included.
  static void settle(Manager&) { health_testing::waitForQueues(); }

  // Asking for the bundle also creates the shared manager if there is none yet. Tests that plant
  // start-up state must not call this, or setWrite, before planting.
  static std::string bundle() {
    return Manager::shared()->healthStore().application().bundleIdentifier;
  }

  // Access is recorded per application and type, so the status has to be set under the bundle
  // identifier the manager's own store reports. A failed assertion here leaves this helper but
  // does not stop the calling test.
  static void setWrite(const char* type, healthstore::AccessStatus status) {
    ASSERT_TRUE(healthstore::Control().setAccess(bundle(), type, status, std::nullopt));
  }

  // A lasting fault on every reply of the operation.
  static bool armFault(healthstore::Operation operation, healthstore::ErrorCode code) {
    // The fault stays armed until clearFaults(), so a test that wants a later call to succeed has
    // to clear it first.
    healthstore::Fault fault;
    fault.operation = operation;
    fault.code = code;
    return healthstore::Control().addFault(fault).has_value();
  }

  // Anchors made here share the store name and differ in the sequence alone, so comparing two of
  // them tells which save was kept.
  static healthstore::QueryAnchor anchor(std::int64_t sequence) {
    return healthstore::QueryAnchor("store", sequence);
  }

  // Turns the callback interface into a blocking call: the setter is copied into the completion
  // and get() waits until it has run. The sync that a successful request starts may still be
  // running on return, hence the settle() calls in the tests.
  static Manager::AuthorizationResult request(Manager& manager) {
    healthstore::testing::Await<Manager::AuthorizationResult> reply;
    auto set = reply.setter();
    manager.requestAuthorization([set](Manager::AuthorizationResult r) { set(std::move(r)); });
    return reply.get();
  }

  app_testing::AppHome home;
  core::VirtualClockScope clock{core::Date{kNow}};
};

// A failure holds either one of the manager's own errors, which have fixed texts, or an error from
// the store, whose description is passed through unchanged.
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
  // A failure built from a store error must not also report a kit error, since callers tell the
  // two apart by which accessor is filled.
  const Tavrillon_HealthFailure_QX store(
      healthstore::Error::make(healthstore::ErrorCode::databaseInaccessible));
  EXPECT_EQ(store.localizedDescription(), store.storeError()->localizedDescription);
  EXPECT_FALSE(store.kitError());
}

// Start-up compares the stored anchor version with 3, and any other value, newer or missing,
// counts as a mismatch. With version 2 and generation 5 planted, the manager comes up at
// generation 6 without anchors and with a new import start; with version 3 the generation stays 5
// and both anchors survive.
TEST_F(HealthManagerTest, StartUpResetsTheSyncStateUnlessTheAnchorsAreOfTheCurrentVersion) {
  const core::Date sixMonths = core::Calendar::current().addingMonths(-6, core::Date{kNow});
  // Guards the premise of the test: six months before 15 September is 15 March, 184 days back. If
  // the two dates were equal, the test could not tell calendar months from a fixed 180 days.
  ASSERT_NE(sixMonths, core::Date{kNow - 180 * 86400.0});
  // 400 days back lies well away from the six-month date, so a kept import start cannot be
  // mistaken for a recreated one.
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
    // The old manager is dropped before its data is removed, and the new one is created only after
    // the planting below, because the version check happens at creation.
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
    // Without planted data the generation counts from 0, so a first start ends at 1. A planted 5
    // becomes 6 on a reset.
    const std::int64_t before = planted ? 5 : 0;
    EXPECT_EQ(manager->syncGeneration(), c.expectReset ? before + 1 : before);
    const bool anchorsKept = planted && !c.expectReset;
    EXPECT_EQ(manager->loadAnchor(Kind::heartRate).has_value(), anchorsKept);
    EXPECT_EQ(manager->loadAnchor(Kind::sleep).has_value(), anchorsKept);
    // A missing import start is filled in even when the version matches and nothing is reset,
    // which is the third row: generation and anchors stay, yet the date becomes the six-month one.
    const bool startKept = c.importStartStored && !c.expectReset;
    EXPECT_EQ(store->dateForKey(Manager::importStartDateKey), startKept ? oldStart : sixMonths);
  }
}

// Reading the import start repairs it. A value that is absent or of the wrong type is replaced by
// six months before the time of the read, and that date is stored so later reads agree.
TEST_F(HealthManagerTest, ImportStartIsRecreatedWhenMissingOrNotADate) {
  auto manager = Manager::shared();
  const core::Date sixMonths = core::Calendar::current().addingMonths(-6, core::Date{kNow});
  clock.advance(3600);
  // Start-up has already stored a proper date, so it is overwritten with text. The clock has moved
  // an hour by now, which makes a recreated date differ from the first one.
  defaults()->set(Manager::importStartDateKey, core::Value("yesterday"));
  const core::Date later = core::Calendar::current().addingMonths(-6, core::Date{kNow + 3600});
  EXPECT_EQ(manager->importStartDate(), later);
  EXPECT_NE(later, sixMonths);
  EXPECT_EQ(defaults()->dateForKey(Manager::importStartDateKey), later) << "stored";
  // If the date were computed on each read instead of stored, this further hour would shift the
  // result.
  clock.advance(3600);
  EXPECT_EQ(manager->importStartDate(), later) << "then read back";
}

// Each kind has its own defaults key, and a save carries the generation in which its query began.
// A save whose generation is no longer current is ignored, so a late reply cannot undo a reset.
TEST_F(HealthManagerTest, AnchorsAreKeptPerKindAndOnlyForTheGenerationTheyWereReadIn) {
  auto manager = Manager::shared();
  const auto generation = manager->syncGeneration();
  manager->saveAnchor(anchor(11), Kind::bloodGlucose, generation);
  EXPECT_EQ(manager->loadAnchor(Kind::bloodGlucose), anchor(11));
  EXPECT_FALSE(manager->loadAnchor(Kind::heartRate));
  // The key is spelled out because anchors outlive the process: a changed key would leave the
  // stored ones unread.
  EXPECT_TRUE(defaults()->dataForKey("Tavrillon.HealthKit.anchor.bloodGlucose"));

  // A query that started before a reset comes back afterwards: its anchor is dropped state.
  manager->resetSyncState();
  EXPECT_FALSE(manager->loadAnchor(Kind::bloodGlucose));
  // The generation was taken before the reset and is now one behind, so this save must leave no
  // trace.
  manager->saveAnchor(anchor(12), Kind::bloodGlucose, generation);
  EXPECT_FALSE(manager->loadAnchor(Kind::bloodGlucose));
  // Saving under generation + 1 works, which also shows that a reset raises the generation by
  // exactly one.
  manager->saveAnchor(anchor(13), Kind::bloodGlucose, generation + 1);
  EXPECT_EQ(manager->loadAnchor(Kind::bloodGlucose), anchor(13));

  manager->removeAnchor(Kind::bloodGlucose);
  EXPECT_FALSE(manager->loadAnchor(Kind::bloodGlucose));
  defaults()->set(Manager::anchorKey(Kind::stepCount), core::Data{1, 2, 3});
  EXPECT_FALSE(manager->loadAnchor(Kind::stepCount)) << "bytes that are no anchor read as none";
}

// Comparing the generation and storing the anchor have to form one step with respect to a reset.
// Otherwise a save could pass the comparison, lose its turn to a reset, and then store its stale
// anchor.
TEST_F(HealthManagerTest, AnAnchorReadBeforeAResetIsNeverStoredAfterIt) {
  auto manager = Manager::shared();
  // Saves of the generation before each reset race the resets; whichever order they take, no
  // reset may be followed by a stale anchor.
  for (int round = 0; round < 20; ++round) {
    // Read before the thread starts, so the save belongs to the generation that this round's reset
    // ends.
    const auto generation = manager->syncGeneration();
    std::thread saver([&] { manager->saveAnchor(anchor(round), Kind::heartRate, generation); });
    manager->resetSyncState();
    // The saver has to be finished before the check, or a stale anchor could still arrive after
    // it.
    saver.join();
    EXPECT_FALSE(manager->loadAnchor(Kind::heartRate)) << "round " << round;
  }
}

// Blood pressure is written as two types and gets one permission from both. Two authorized types
// give authorized, a denied one gives denied even if the other is allowed, and allowed with not
// asked gives notDetermined. The overall state counts whole kinds: all three writable kinds
// allowed is full, some is partial, none is none.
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
    // All four types are set in each row, so no status carries over from the row before.
    setWrite(healthstore::kHeartRate, c.heart);
    setWrite(healthstore::kBloodPressureSystolic, c.systolic);
    setWrite(healthstore::kBloodPressureDiastolic, c.diastolic);
    setWrite(healthstore::kBloodGlucose, c.glucose);
    const auto snapshot = manager->authorizationSnapshot();
    EXPECT_EQ(snapshot.state, c.state);
    EXPECT_EQ(snapshot.permissions.at(Kind::bloodPressure), c.pressure);
    EXPECT_EQ(manager->permission(Kind::bloodPressure), c.pressure);
    // Seven kinds are listed: the three whose write types are set above and the four checked
    // below.
    EXPECT_EQ(snapshot.permissions.size(), 7u);
    // These kinds have no write status to go by, and whether reading was allowed cannot be told,
    // so they stay unknown in every row, even when everything else is allowed.
    for (const Kind kind :
         {Kind::heartRateVariability, Kind::stepCount, Kind::activeEnergyBurned, Kind::sleep}) {
      EXPECT_EQ(snapshot.permissions.at(kind), Permission::unknown);
    }
    EXPECT_TRUE(snapshot.readPermissionIndeterminate);
  }
}

// Whatever stops the request, the manager must look as if it had not been made: not connected,
// same generation and import start, no queries and no notification.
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
    // Each row starts over: manager, store and stored data are cleared before the device state and
    // fault are set, so the new manager sees this row's conditions only.
    Manager::resetShared();
    healthstore::testing::reset();
    home.removeAppData();
    healthstore::Control control;
    ASSERT_TRUE(control.setDeviceAvailable(c.deviceAvailable));
    control.clearFaults();
    if (c.fault) {
      ASSERT_TRUE(armFault(healthstore::Operation::authorize, *c.fault));
    }
    // No answer stands for a dismissed sheet. That differs from an empty AccessAnswer, which is an
    // answered sheet with nothing allowed.
    healthstore::testing::answerSheet(std::nullopt);
    auto manager = Manager::shared();
    const auto generation = manager->syncGeneration();
    // Start-up has already stored an import start, so the later comparison is against a real date.
    const auto start = defaults()->dateForKey(Manager::importStartDateKey);
    int posted = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        Manager::authorizationDidChangeNotification(), nullptr,
        [&posted](const core::Notification&) { ++posted; });

    const auto result = request(*manager);
    ASSERT_TRUE(std::holds_alternative<Tavrillon_HealthFailure_QX>(result));
    EXPECT_EQ(std::get<Tavrillon_HealthFailure_QX>(result), c.expected);
    // On a device without health data the request fails before any sheet is shown.
    if (!c.deviceAvailable) {
      EXPECT_FALSE(healthstore::testing::presentedSheet());
    }
    // Lets work that was wrongly started finish first, so that the checks for no sync and no
    // notification cannot pass merely by being early.
    settle(*manager);
    EXPECT_FALSE(Manager::isConnected());
    EXPECT_EQ(manager->syncGeneration(), generation);
    EXPECT_EQ(defaults()->dateForKey(Manager::importStartDateKey), start);
    EXPECT_TRUE(healthstore::testing::executedQueries().empty()) << "no sync ran";
    EXPECT_EQ(posted, 0);
  }
}

// Completing the sheet is what connects the manager, not what was allowed on it. Connecting also
// starts a new sync generation, so anchors from before it are dropped and import begins afresh.
TEST_F(HealthManagerTest, AnAnsweredRequestConnectsEvenWhenNothingWasAllowed) {
  auto manager = Manager::shared();
  // Planted so that its disappearance shows the reset; without it the later check would pass
  // trivially.
  manager->saveAnchor(anchor(3), Kind::heartRate, manager->syncGeneration());
  const auto generation = manager->syncGeneration();
  std::vector<core::Notification> posted;
  std::mutex m;
  auto token = core::NotificationCenter::defaultCenter().addObserver(
      Manager::authorizationDidChangeNotification(), nullptr, [&](const core::Notification& n) {
        // The notification may be posted from a thread other than the test's, so the vector is
        // guarded here and again where it is read.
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
  // One observer query per kind shows that syncing was started for all seven, although no write
  // was allowed.
  std::size_t observers = 0;
  for (const auto& q : healthstore::testing::executedQueries())
    observers += q.operation == healthstore::Operation::observer;
  EXPECT_EQ(observers, 7u) << "the coordinator was started";
  std::lock_guard lock(m);
  ASSERT_EQ(posted.size(), 1u);
  // The cast throws if the sender is not a shared pointer to the manager, so this pins the type of
  // the object as well as its identity.
  EXPECT_EQ(std::any_cast<std::shared_ptr<Manager>>(posted[0].object), manager);
  // The snapshot travels in the user info as nested values, with states and permissions given as
  // their names in text.
  EXPECT_EQ(posted[0].userInfo["snapshot"]["state"], core::Value("none"));
  EXPECT_EQ(posted[0].userInfo["snapshot"]["permissions"]["heartRate"], core::Value("denied"));
}

// The record id is what follows the prefix "Tavrillon." in the sync identifier, so
// "Tavrillon.rec-42" gives "rec-42". The bare prefix gives an empty id, which is not the same as
// none; a foreign prefix, a number or missing metadata gives none.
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

// The manager connected, with write access to the kinds it writes, over an empty local store.
class HealthWritesTest : public HealthManagerTest {
 protected:
  using Record = Tavrillon_HealthAppRecord_QX;
  using Outcome = std::optional<std::optional<Tavrillon_HealthFailure_QX>>;

  // The local store is reset first so that it opens in this test's home. The connected flag is set
  // before setWrite, whose call to bundle() creates the manager.
  void SetUp() override {
    Tavrillon_HealthDataStore_QX::resetShared();
    connect(true);
    for (const char* type : {healthstore::kHeartRate, healthstore::kBloodPressureSystolic,
                             healthstore::kBloodPressureDiastolic, healthstore::kBloodGlucose}) {
      setWrite(type, healthstore::AccessStatus::authorized);
    }
    manager = Manager::shared();
  }
  // Waits for outstanding work before the local store is dropped, so no late completion uses it.
  // The fixture's own manager pointer is released after this and before the base destructor resets
  // the shared one.
  void TearDown() override {
    healthstore::testing::reset();
    idle();
    Tavrillon_HealthDataStore_QX::resetShared();
  }

  // Writes the flag directly, which skips the authorization request with its generation reset and
  // first sync.
  static void connect(bool on) { defaults()->set(Manager::connectedKey, core::Value(on)); }
  // An Outcome has three states: outer empty means not answered yet, outer filled with an empty
  // inner means success, and a filled inner holds the failure. Building it in place gives the
  // second state; std::nullopt would give the first.
  static Outcome succeeded() { return Outcome(std::in_place); }

  // The record is dated ten minutes before kNow, fixed even when a test advances the clock, so
  // dates in store and queue can be compared exactly.
  static Record record(const std::string& id, Kind kind, std::optional<double> value,
                       std::optional<double> secondary = std::nullopt) {
    return Record{id, kind, value, secondary, core::Date{kNow - 600}};
  }

  static void idle() { health_testing::waitForQueues(); }

  // The queue is loaded on the manager's own queue, where the manager works on it, and copied out,
  // so the result stays as it was at that moment.
  std::vector<Manager::PendingWrite> pending() {
    std::vector<Manager::PendingWrite> out;
    manager->queue()->sync([&] { out = manager->loadPendingWrites(); });
    return out;
  }
  std::vector<std::string> pendingIDs() {
    std::vector<std::string> ids;
    for (const auto& w : pending()) ids.push_back(w.record.recordID);
    return ids;
  }

  // Starts a delete; its result once it has been answered.
  std::shared_ptr<Outcome> startDelete(const std::string& id) {
    // Shared with the callback, which may run long after this function has returned, for instance
    // when a write's reply is being held.
    auto out = std::make_shared<Outcome>();
    manager->deleteRecord(id, [out](std::optional<Tavrillon_HealthFailure_QX> e) { *out = e; });
    return out;
  }
  // If the delete has still not been answered once the queues are idle, the returned outer
  // optional is empty and compares unequal to both success and failure.
  Outcome remove(const std::string& id) {
    auto out = startDelete(id);
    idle();
    return *out;
  }

  static std::vector<Tavrillon_HealthSample_QX> localCopies(const std::string& id) {
    return Tavrillon_HealthDataStore_QX::shared()->samplesForAppRecord(id);
  }
  static healthstore::SampleList storeObjects() {
    return healthstore::Control().objects().value_or(healthstore::SampleList{});
  }
  // The beats per minute of every object in the store, NaN for one that is no heart rate.
  static std::vector<double> storedHeartRates() {
    std::vector<double> out;
    for (const auto& o : storeObjects()) {
      // NaN equals nothing, itself included, so an object of another type makes a comparison with
      // the expected list fail instead of being skipped.
      const auto heart = std::dynamic_pointer_cast<const healthstore::QuantitySample>(o);
      out.push_back(heart ? heart->quantity()
                                .doubleValue(healthstore::Unit::countPerMinute())
                                .value_or(std::nan(""))
                          : std::nan(""));
    }
    return out;
  }

  // A local copy as a written record leaves it, for an object that need not exist in the store.
  static Tavrillon_HealthSample_QX plantedCopy(const std::string& id, std::string bundle) {
    Tavrillon_HealthSample_QX s;
    s.uuid = sys::makeUUIDString();
    s.dataType = Kind::heartRate;
    s.value = 70;
    s.unit = "count/min";
    s.startDate = s.endDate = core::Date{kNow - 600};
    // Deletion looks copies up by the record id set below and decides ownership by this bundle
    // identifier. The fresh UUID above matches no object in the store unless a test puts one
    // there.
    s.sourceBundleIdentifier = std::move(bundle);
    s.appRecordID = id;
    EXPECT_TRUE(Tavrillon_HealthDataStore_QX::shared()->upsert(s));
    return s;
  }

  std::shared_ptr<Manager> manager;
};

// A save without a connection is dropped, not queued for later. Connecting and saving another
// record would flush a queued r1 too, so finding only r2 in the store shows that r1 was not kept.
TEST_F(HealthWritesTest, ASaveWhileNotConnectedIsNeverWritten) {
  connect(false);
  manager->save(record("r1", Kind::heartRate, 72));
  idle();
  EXPECT_TRUE(pendingIDs().empty());
  connect(true);
  manager->save(record("r2", Kind::heartRate, 80));
  idle();
  ASSERT_EQ(storeObjects().size(), 1u);
  EXPECT_EQ(storeObjects()[0]->syncIdentifier(), "Tavrillon.r2");
  EXPECT_TRUE(localCopies("r1").empty());
}

TEST_F(HealthWritesTest, ASecondSaveOfARecordReplacesItsEntryAtTheEndWithAHigherVersion) {
  // An entry leaves the queue when its write is answered, so holding the replies keeps both
  // entries in view.
  healthstore::testing::holdReplies(healthstore::Operation::save);
  manager->save(record("a", Kind::heartRate, 70));
  manager->save(record("b", Kind::bloodGlucose, 5.5));
  idle();
  const auto first = pending();
  manager->save(record("a", Kind::heartRate, 75));
  idle();
  // The queue was a, b. Saving a again takes out its old entry and appends the new one, which
  // gives b, a.
  const auto queue = pending();
  ASSERT_EQ(pendingIDs(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(queue[1].record.value, 75);
  // The version is the save time in milliseconds, here 1789473600000.
  EXPECT_EQ(first[0].syncVersion, static_cast<std::int64_t>(kNow * 1000));
  // The virtual clock stands still, so both saves of a see the same time. The second has to be
  // raised above the entry it replaces, or the store could not tell which value is newer.
  EXPECT_GT(queue[1].syncVersion, first[0].syncVersion) << "saved within one millisecond";

  // Stored as one JSON array of keyed entries.
  const auto data = defaults()->dataForKey(Manager::pendingWritesKey);
  ASSERT_TRUE(data);
  const auto json = core::parseJson(std::string(data->begin(), data->end()));
  ASSERT_TRUE(json && json->is_array());
  EXPECT_EQ((*json)[0]["recordID"], "b");
  EXPECT_EQ((*json)[0]["dataType"], "bloodGlucose");
  // An absent optional value is left out of the entry, not written as null.
  EXPECT_FALSE((*json)[0].contains("secondaryValue"));
  // The stored number is 978307200 lower than the one core::Date takes: 1789473600 - 600 -
  // 978307200 = 811165800. Reading has to add the same offset back.
  EXPECT_DOUBLE_EQ((*json)[0]["date"].get<double>(), kNow - 600 - 978307200);
}

// An entry stays queued while its write runs, so each flush meets it again and has to skip it.
// Both calls below flush the queue during the held write.
TEST_F(HealthWritesTest, ARecordIsWrittenOnceWhateverTheFlushesWhileItsWriteRuns) {
  healthstore::testing::holdReplies(healthstore::Operation::save);
  manager->save(record("r", Kind::heartRate, 72));
  idle();
  manager->schedulePendingWrites();
  manager->sync();
  idle();
  // A second write of the record would show up as a second held reply.
  EXPECT_EQ(healthstore::testing::heldReplyCount(healthstore::Operation::save), 1u);
  healthstore::testing::stopHoldingReplies(healthstore::Operation::save);
  idle();
  EXPECT_TRUE(pendingIDs().empty());
  EXPECT_EQ(storeObjects().size(), 1u);
  EXPECT_EQ(localCopies("r").size(), 1u);
}

// Each kind takes its own form in the store: heart rate and glucose are single quantities, blood
// pressure is a correlation of two. The local store gets one copy per record in the app's units,
// with the diastolic value as the secondary one.
TEST_F(HealthWritesTest, WrittenObjectsAndTheirLocalCopies) {
  manager->save(record("hr", Kind::heartRate, 72));
  manager->save(record("bp", Kind::bloodPressure, 121, 79));
  manager->save(record("bg", Kind::bloodGlucose, 5.5));
  idle();
  EXPECT_TRUE(pendingIDs().empty());
  std::map<std::string, std::shared_ptr<const healthstore::Sample>> bySync;
  for (const auto& o : storeObjects()) bySync[*o->syncIdentifier()] = o;
  ASSERT_EQ(bySync.size(), 3u);

  const auto glucose =
      std::dynamic_pointer_cast<const healthstore::QuantitySample>(bySync["Tavrillon.bg"]);
  ASSERT_TRUE(glucose);
  // Read in another unit to check the conversion: 5.5 mmol/L times 18.0182 is 99.1001 mg/dL. The
  // local copy checked below still holds 5.5.
  EXPECT_NEAR(*glucose->quantity().doubleValue(*healthstore::Unit::fromString("mg/dL")), 99.1001,
              1e-9);
  EXPECT_EQ(glucose->startDate(), core::Date{kNow - 600});
  EXPECT_EQ(glucose->syncVersion(), static_cast<std::int64_t>(kNow * 1000));
  const auto pressure =
      std::dynamic_pointer_cast<const healthstore::Correlation>(bySync["Tavrillon.bp"]);
  ASSERT_TRUE(pressure);
  EXPECT_EQ(pressure->objects().size(), 2u);

  struct Case {
    const char* id;
    double value;
    std::optional<double> secondary;
    const char* unit;
  };
  for (const Case& c : {Case{"hr", 72, std::nullopt, "count/min"}, Case{"bp", 121, 79, "mmHg"},
                        Case{"bg", 5.5, std::nullopt, "mmol/L"}}) {
    SCOPED_TRACE(c.id);
    const auto copies = localCopies(c.id);
    ASSERT_EQ(copies.size(), 1u);
    const auto& copy = copies[0];
    // The copy carries the UUID of the stored object, for blood pressure that of the correlation.
    // A later delete depends on this link to reach the object.
    EXPECT_EQ(copy.uuid, bySync[std::string("Tavrillon.") + c.id]->uuid());
    EXPECT_EQ(copy.value, c.value);
    EXPECT_EQ(copy.secondaryValue, c.secondary);
    EXPECT_EQ(copy.unit, c.unit);
    EXPECT_EQ(copy.sourceBundleIdentifier, bundle());
    EXPECT_EQ(copy.sourceName, "Tavrillon");
    EXPECT_FALSE(copy.deviceName);
    ASSERT_TRUE(copy.metadataData);
    // The metadata is kept as an archive in the copy, and must still name the record after being
    // unpacked.
    const auto metadata = sys::unarchivedObject(*copy.metadataData);
    ASSERT_TRUE(metadata);
    EXPECT_EQ((*metadata)[healthstore::kMetadataKeySyncIdentifier],
              std::string("Tavrillon.") + c.id);
  }
}

// A record without a needed value, or of a kind that is not written, is neither discarded nor
// written halfway: it survives repeated flushes, and deleting it is what removes it. The delete
// also leaves the queue empty for the next row.
TEST_F(HealthWritesTest, ARecordThatCannotBeWrittenStaysQueuedUntilDeleted) {
  struct Case {
    const char* name;
    Record record;
  };
  const Case cases[] = {
      {"heart rate without a value", record("hr", Kind::heartRate, std::nullopt)},
      {"pressure without its diastolic value", record("bp", Kind::bloodPressure, 120)},
      {"a kind that is never written", record("st", Kind::stepCount, 900)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    manager->save(c.record);
    idle();
    manager->sync();
    idle();
    EXPECT_EQ(pendingIDs(), std::vector<std::string>{c.record.recordID});
    EXPECT_TRUE(storeObjects().empty());
    EXPECT_EQ(remove(c.record.recordID), succeeded());
    EXPECT_TRUE(pendingIDs().empty());
  }
}

// The queue is stored as JSON, which has no NaN or infinity, so a list containing one is refused
// as a whole and the stored list stays.
TEST_F(HealthWritesTest, AValueThatJsonCannotHoldLeavesTheQueueAsItWas) {
  healthstore::testing::holdReplies(healthstore::Operation::save);
  manager->save(record("a", Kind::heartRate, 70));
  idle();
  manager->save(record("b", Kind::heartRate, std::nan("")));
  // This save would replace the entry of a. Since the new list cannot be stored, the old entry
  // with 70 has to survive.
  manager->save(record("a", Kind::heartRate, std::numeric_limits<double>::infinity()));
  idle();
  ASSERT_EQ(pendingIDs(), std::vector<std::string>{"a"});
  EXPECT_EQ(pending()[0].record.value, 70);
}

TEST_F(HealthWritesTest, AnEntryThatDoesNotReadIsDroppedAndTheOthersKeptInOrder) {
  // Without a connection no flush can write the readable entries away before they are checked.
  connect(false);
  // Three entries: a is complete, b names a kind that is not known here, and c lacks a version.
  // Reading skips b without giving up on c, and c gets version 1.
  const std::string planted =
      R"([{"recordID":"a","dataType":"heartRate","value":70,"date":800000000,"syncVersion":5},)"
      R"({"recordID":"b","dataType":"weight","value":70,"date":800000000},)"
      R"({"recordID":"c","dataType":"bloodGlucose","value":6.1,"date":800000100}])";
  defaults()->set(Manager::pendingWritesKey, core::Data(planted.begin(), planted.end()));
  const auto queue = pending();
  ASSERT_EQ(pendingIDs(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(queue[0].syncVersion, 5);
  EXPECT_EQ(queue[1].syncVersion, 1) << "an entry without a version counts as the first";

  // The next store keeps what did read.
  EXPECT_EQ(remove("a"), succeeded());
  EXPECT_EQ(pendingIDs(), std::vector<std::string>{"c"});
}

// The end of a write may remove only the entry it wrote. The save of 80 put a newer version in the
// queue while 70 was being written, so the reply for 70 has to leave that entry alone.
TEST_F(HealthWritesTest, ASaveDuringItsRecordsWriteIsWrittenAfterItAndReplacesTheObject) {
  healthstore::testing::holdReplies(healthstore::Operation::save);
  manager->save(record("r", Kind::heartRate, 70));
  idle();
  manager->save(record("r", Kind::heartRate, 80));
  idle();
  healthstore::testing::stopHoldingReplies(healthstore::Operation::save);
  idle();
  ASSERT_EQ(pendingIDs(), std::vector<std::string>{"r"}) << "the newer save is still to write";
  EXPECT_EQ(pending()[0].record.value, 80);

  manager->sync();
  idle();
  EXPECT_TRUE(pendingIDs().empty());
  // Both writes use the same sync identifier, and the higher version replaces the object, which
  // leaves one object with 80 and not two.
  EXPECT_EQ(storedHeartRates(), std::vector<double>{80});
  // The store ignores a save whose version is not above the one it has, so an empty list shows
  // that the version did rise.
  EXPECT_TRUE(healthstore::testing::ignoredSaves().empty());
}

TEST_F(HealthWritesTest, DeletingAQueuedRecordNeedsNoConnection) {
  // Queued while connected, never written.
  connect(false);
  // The entries are planted on the manager's queue with versions 7 and 8. Going through save()
  // would not do, as it drops records while not connected.
  manager->queue()->sync([&] {
    ASSERT_TRUE(manager->storePendingWrites(
        {{record("q", Kind::heartRate, 70), 7}, {record("k", Kind::heartRate, 71), 8}}));
  });
  // Neither a local copy nor a write of q exists, so taking it out of the queue is the whole
  // delete and the connection is not checked. The entry of k must not be touched.
  EXPECT_EQ(remove("q"), succeeded());
  EXPECT_EQ(pendingIDs(), std::vector<std::string>{"k"});
  EXPECT_TRUE(storeObjects().empty());
}

TEST_F(HealthWritesTest, ARecordWithoutALocalCopyIsDeletedAtOnceUnderPartialAccess) {
  // Write access for one kind only: the records of the other two cannot be written, stay queued
  // and have no local copy.
  struct Case {
    const char* allowed;
    std::vector<Record> others;
  };
  const Case cases[] = {
      {healthstore::kHeartRate,
       {record("bp", Kind::bloodPressure, 128, 84), record("sugar", Kind::bloodGlucose, 5.8)}},
      {healthstore::kBloodGlucose,
       {record("heart", Kind::heartRate, 71), record("bp", Kind::bloodPressure, 131, 86)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.allowed);
    // Takes back what SetUp and the previous row allowed, so the single status set next is the
    // only write access.
    ASSERT_TRUE(healthstore::Control().resetAccess(bundle()));
    setWrite(c.allowed, healthstore::AccessStatus::authorized);
    for (const auto& r : c.others) manager->save(r);
    idle();
    ASSERT_EQ(pendingIDs().size(), 2u) << "neither could be written";

    // The query count is taken before the deletes and compared after them, to show that no store
    // query was made for records known to be queued and unwritten.
    const auto queries = healthstore::testing::executedQueries().size();
    EXPECT_EQ(remove(c.others[0].recordID), succeeded());
    EXPECT_EQ(pendingIDs(), std::vector<std::string>{c.others[1].recordID});
    EXPECT_EQ(remove(c.others[1].recordID), succeeded());
    EXPECT_TRUE(pendingIDs().empty());
    EXPECT_EQ(healthstore::testing::executedQueries().size(), queries);
    EXPECT_TRUE(storeObjects().empty());
  }
}

// A record can be in the store with one value and in the queue with a newer one. A delete that
// fails must not lose the newer value: 70 is stored, 90 is queued, the delete fails, and the next
// flush that works brings the store to 90.
TEST_F(HealthWritesTest, ADeleteThatFailsLeavesTheRecordsQueuedWriteForLater) {
  struct Case {
    const char* name;
    bool connected;
    std::optional<healthstore::ErrorCode> refusal;
    Tavrillon_HealthFailure_QX expected;
  };
  const Case cases[] = {
      {"not connected", false, std::nullopt, Tavrillon_HealthKitError_QX::notConnected},
      {"the store refuses", true, healthstore::ErrorCode::authorizationDenied,
       healthstore::Error::make(healthstore::ErrorCode::authorizationDenied)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the faults of the previous row, since the first save here has to reach the store.
    // Each row also uses its own record id.
    healthstore::Control().clearFaults();
    const std::string id = std::string("r ") + c.name;
    manager->save(record(id, Kind::heartRate, 70));
    idle();
    ASSERT_EQ(localCopies(id).size(), 1u);
    // Saved again a minute later while the store takes no writes: the new value waits in the
    // queue.
    clock.advance(60);
    ASSERT_TRUE(
        armFault(healthstore::Operation::save, healthstore::ErrorCode::databaseInaccessible));
    manager->save(record(id, Kind::heartRate, 90));
    idle();
    ASSERT_EQ(pendingIDs(), std::vector<std::string>{id});
    if (c.refusal) {
      ASSERT_TRUE(armFault(healthstore::Operation::remove, *c.refusal));
    }
    // Disconnecting comes after the second save, which would otherwise be dropped instead of
    // queued.
    connect(c.connected);

    EXPECT_EQ(remove(id), Outcome(c.expected));
    EXPECT_EQ(pendingIDs(), std::vector<std::string>{id}) << "kept for the next flush";
    EXPECT_EQ(localCopies(id).size(), 1u);

    connect(true);
    healthstore::Control().clearFaults();
    manager->schedulePendingWrites();
    idle();
    EXPECT_TRUE(pendingIDs().empty());
    // A single 90 shows that the flush replaced the object with 70 and did not add a second one.
    EXPECT_EQ(storedHeartRates(), std::vector<double>{90});
    EXPECT_EQ(remove(id), succeeded());
    EXPECT_TRUE(storeObjects().empty());
  }
}

// A delete that arrives during a write takes the queue entry out at once but answers after the
// write has ended, because until then it is not known whether there is an object to remove. If the
// write succeeded, its object and copy are removed; if it failed, nothing is left to remove, and
// that counts as success.
TEST_F(HealthWritesTest, ADeleteDuringItsRecordsWriteWaitsForTheWrite) {
  for (const bool writeSucceeds : {true, false}) {
    SCOPED_TRACE(writeSucceeds ? "write succeeds" : "write fails");
    healthstore::testing::reset();
    healthstore::Control().clearFaults();
    if (!writeSucceeds) {
      ASSERT_TRUE(
          armFault(healthstore::Operation::save, healthstore::ErrorCode::databaseInaccessible));
    }
    healthstore::testing::holdReplies(healthstore::Operation::save);
    manager->save(record("w", Kind::bloodPressure, 130, 85));
    idle();
    auto first = startDelete("w");
    // A second delete of the same record waits for the same write, and both callbacks have to be
    // answered.
    auto second = startDelete("w");
    idle();
    EXPECT_FALSE(*first) << "waits for the write";
    EXPECT_TRUE(pendingIDs().empty()) << "the delete took the entry out at once";

    healthstore::testing::stopHoldingReplies(healthstore::Operation::save);
    idle();
    EXPECT_EQ(*first, succeeded());
    EXPECT_EQ(*second, succeeded());
    EXPECT_TRUE(storeObjects().empty());
    EXPECT_TRUE(localCopies("w").empty());
    // Normally a failed write leaves its entry in the queue for the next flush. Here the record
    // has been deleted meanwhile, so an entry put back would revive it.
    EXPECT_TRUE(pendingIDs().empty()) << "a failed write is not queued again";
  }
}

// A written record whose local copy the local store refused: the delete still reaches the
// object the write left in the health store, which the next sync would otherwise bring back.
TEST_F(HealthWritesTest, ARecordWhoseLocalCopyWasRefusedIsStillDeletedFromTheStore) {
  for (const bool whileWriting : {false, true}) {
    SCOPED_TRACE(whileWriting ? "deleted while the write runs" : "deleted after the write");
    const std::string id = whileWriting ? "while" : "after";
    // In the first pass the write is finished before the delete begins; in the second the held
    // reply keeps it running, so the refused commit comes after the delete was asked for.
    if (whileWriting) healthstore::testing::holdReplies(healthstore::Operation::save);
    // Armed before the save because it is meant for the commit that stores the local copy once the
    // health store has accepted the object.
    Tavrillon_HealthDataStore_QX::shared()->failNextCommitForTesting();
    manager->save(record(id, Kind::bloodPressure, 130, 85));
    idle();
    auto deleted = startDelete(id);
    idle();
    healthstore::testing::stopHoldingReplies(healthstore::Operation::save);
    idle();
    EXPECT_EQ(*deleted, succeeded());
    EXPECT_TRUE(storeObjects().empty());
    EXPECT_TRUE(localCopies(id).empty());
  }
  // Refused once more and deleted again later, the delete fails as any other would.
  Tavrillon_HealthDataStore_QX::shared()->failNextCommitForTesting();
  manager->save(record("again", Kind::heartRate, 77));
  idle();
  // Confirms the starting point: an object in the health store and no local copy to find it by.
  ASSERT_TRUE(localCopies("again").empty());
  ASSERT_TRUE(
      armFault(healthstore::Operation::remove, healthstore::ErrorCode::databaseInaccessible));
  EXPECT_EQ(remove("again"),
            Outcome(healthstore::Error::make(healthstore::ErrorCode::databaseInaccessible)));
  EXPECT_EQ(storeObjects().size(), 1u);
  healthstore::Control().clearFaults();
  // The failed attempt must not make the manager forget the written object. Otherwise this delete
  // would find neither copy nor entry, report success and leave the object behind.
  EXPECT_EQ(remove("again"), succeeded());
  EXPECT_TRUE(storeObjects().empty());
}

// All checks come before anything is removed, so a refused delete leaves both stores as they were.
// Connection is tested first, then the source of every local copy, then whether the UUIDs can be
// parsed.
TEST_F(HealthWritesTest, DeletingAWrittenRecordChecksConnectionOwnershipAndTheUUIDFirst) {
  manager->save(record("own", Kind::heartRate, 72));
  idle();
  ASSERT_EQ(localCopies("own").size(), 1u);

  connect(false);
  EXPECT_EQ(remove("own"), Outcome(Tavrillon_HealthKitError_QX::notConnected));
  EXPECT_EQ(localCopies("own").size(), 1u);
  EXPECT_EQ(storeObjects().size(), 1u);
  connect(true);

  struct Case {
    const char* name;
    std::vector<std::string> bundles;  // one planted copy each
    bool badUUID;
    Tavrillon_HealthKitError_QX expected;
  };
  // One foreign copy is enough to refuse the whole record, the app's own copy included. A copy
  // without a source counts as foreign, and an own copy with an unreadable UUID fails the delete.
  const Case cases[] = {
      {"another application's copy among own",
       {bundle(), "com.other.app"},
       false,
       Tavrillon_HealthKitError_QX::notOwned},
      {"no source", {""}, false, Tavrillon_HealthKitError_QX::notOwned},
      {"not a UUID", {bundle()}, true, Tavrillon_HealthKitError_QX::deleteFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = std::string("case ") + c.name;
    for (const auto& b : c.bundles) {
      auto copy = plantedCopy(id, b);
      if (b.empty()) {
        // plantedCopy takes a plain string, so the missing source is made afterwards by storing
        // the copy again under the same UUID, which replaces the first version.
        copy.sourceBundleIdentifier.reset();
        Tavrillon_HealthDataStore_QX::shared()->upsert(copy);
      }
      if (c.badUUID) {
        // Samples are identified by UUID, so the original is removed before the changed copy is
        // stored; otherwise both would remain and the count below would be off.
        Tavrillon_HealthDataStore_QX::shared()->deleteSample(copy.uuid);
        copy.uuid = "not-a-uuid";
        Tavrillon_HealthDataStore_QX::shared()->upsert(copy);
      }
    }
    EXPECT_EQ(remove(id), Outcome(c.expected));
    EXPECT_EQ(localCopies(id).size(), c.bundles.size()) << "nothing removed";
  }

  // A kind the store gives no type for cannot reach its object: not gone.
  plantedCopy("untyped", bundle());
  healthstore::testing::withholdType(healthstore::kHeartRate);
  EXPECT_EQ(remove("untyped"), Outcome(Tavrillon_HealthKitError_QX::deleteFailed));
  // The type is given back at once because the deletes below need it.
  healthstore::testing::withholdType(healthstore::kHeartRate, false);
  EXPECT_EQ(localCopies("untyped").size(), 1u);

  // A copy whose object the store no longer has still goes.
  plantedCopy("gone", bundle());
  // The planted UUID belongs to no object, so the store has nothing to remove. That counts as
  // success, and the copy goes so that it cannot block the record for good.
  EXPECT_EQ(remove("gone"), succeeded());
  EXPECT_TRUE(localCopies("gone").empty());

  EXPECT_EQ(remove("own"), succeeded());
  EXPECT_TRUE(localCopies("own").empty());
  EXPECT_TRUE(storeObjects().empty());
}

// The local copy is removed only after the store has confirmed the delete. If it went first, a
// refusal would leave an object with no copy to find it by for a retry.
TEST_F(HealthWritesTest, AFailedStoreDeleteKeepsTheLocalCopyAndReportsTheStoresError) {
  manager->save(record("r", Kind::bloodGlucose, 6.0));
  idle();
  ASSERT_TRUE(
      armFault(healthstore::Operation::remove, healthstore::ErrorCode::authorizationDenied));
  EXPECT_EQ(remove("r"),
            Outcome(healthstore::Error::make(healthstore::ErrorCode::authorizationDenied)));
  EXPECT_EQ(localCopies("r").size(), 1u);
  EXPECT_EQ(storeObjects().size(), 1u);
}

}  // namespace

namespace {

TEST_F(HealthWritesTest, AnEmptyRecordIdNamesNoneOfTheLocalSamples) {
  // An import whose sync identifier is the bare prefix carries an empty id; it belongs to
  // another source and is neither refused as not owned nor deleted for a record without an id.
  plantedCopy("", "com.example.other");
  // One copy from another source and one of the app's own: the first would make the delete fail as
  // not owned, the second would be deleted, if an empty id were looked up like others.
  plantedCopy("", bundle());
  // Nothing is queued or written under an empty id, so the delete has nothing to do and reports
  // success.
  EXPECT_EQ(remove(""), succeeded());
  EXPECT_EQ(localCopies("").size(), 2u);
}

}  // namespace
