/*
 * Drives a HealthStore against a real file in a temporary directory, through the fixture's helpers
 * that block until the reply is in. One group of tests starts with a store already open and checks
 * saving, deleting, access, sync versions and the thread and order of replies. The other prepares
 * or damages the file first and then opens a store on it, checking what the log says, what is
 * moved aside and what survives. Its reopening tests depend on order: store, Control and queued
 * work must let go of the file before the next open.
 */
#include <sys/stat.h>

#include <functional>
#include <thread>

#include "platform/core/dispatch_queue.h"
#include "platform/core/log.h"
#include "tests/platform/healthstore/full_disk.h"
#include "tests/platform/healthstore/planting.h"
#include "tests/platform/healthstore/store_fixture.h"

namespace healthstore::testing {
namespace {

// Blood glucose and step count are not granted here; the tests that expect a "not determined" or
// "denied" answer rely on that.
class SaveTest : public StoreTest {
 protected:
  void SetUp() override {
    // The correlation type itself is not in the list, yet tests save and read correlations: access
    // to the two member types is enough.
    grant("com.example.app", {kHeartRate, kBloodPressureSystolic, kBloodPressureDiastolic});
    store = open();
  }
  // Destroyed before the base fixture's members, so the store is gone before its directory is.
  std::unique_ptr<HealthStore> store;
};

TEST_F(SaveTest, TheFileIsPrivateAndTheObjectComesBackWithTheClientsSource) {
  // The metadata holds a string and a date, and the sample lasts 60 seconds, so that start and end
  // can be told apart below.
  auto sample = quantity(kHeartRate, 72, "count/min", kT0, kT0 + 60,
                         {{"note", "resting"}, {"when", core::Date{kT0}}});
  ASSERT_TRUE(save(*store, sample).success);

  struct stat st {};
  ASSERT_EQ(::stat(HealthStore::fileIn(dir.path()).c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds; 0600 is read and write for the
  // owner and nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto found = samples(*store, kHeartRate);
  ASSERT_EQ(found.samples.size(), 1u);
  // Queries give back pointers to the base Sample. The cast yields null if the stored object was
  // rebuilt as another kind.
  auto got = std::dynamic_pointer_cast<const QuantitySample>(found.samples[0]);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->uuid(), sample->uuid());
  EXPECT_EQ(got->quantity().doubleValue(Unit::countPerMinute()), 72);
  EXPECT_EQ(got->startDate(), at(kT0));
  EXPECT_EQ(got->endDate(), at(kT0 + 60));
  // The helper that built the sample names no source, so this one must come from the application
  // the store was opened for.
  EXPECT_EQ(got->sourceRevision(), app().sourceRevision());
  EXPECT_TRUE(got->metadata().at("when") == MetadataValue(core::Date{kT0}));
  EXPECT_FALSE(got->device());
}

// A deletion on a full disk is refused with the store's usual text, and says that the want of
// space was why: the application tells its user so. The objects stay for when there is room.
TEST_F(SaveTest, ADeletionOnAFullDiskSaysTheStorageIsFullAndKeepsTheObjects) {
  ASSERT_TRUE(save(*store, {heartRate(70, kT0), heartRate(71, kT0 + 60)}).success);
  {
    // The disk counts as full for as long as this object lives. The closing brace gives the room
    // back, which the second deletion needs.
    FullDisk full;
    ASSERT_TRUE(full.active());
    const auto refused = remove(*store, kHeartRate, std::nullopt);
    ASSERT_TRUE(refused.error);
    // Code and text are those of any inaccessible database; storageFull is what sets this failure
    // apart.
    EXPECT_EQ(refused.error->code, ErrorCode::databaseInaccessible);
    EXPECT_EQ(refused.error->localizedDescription, "The health database is inaccessible.");
    EXPECT_TRUE(refused.error->storageFull);
  }
  EXPECT_EQ(samples(*store, kHeartRate).samples.size(), 2u);
  // The same call as the refused one now goes through, so the refusal left nothing behind that
  // blocks a retry.
  const auto removed = remove(*store, kHeartRate, std::nullopt);
  EXPECT_FALSE(removed.error);
  EXPECT_TRUE(samples(*store, kHeartRate).samples.empty());
}

TEST_F(SaveTest, ACorrelationIsStoredWithItsMembers) {
  auto bp = bloodPressure(120, 80, kT0);
  ASSERT_TRUE(save(*store, bp).success);
  auto found = samples(*store, kBloodPressure);
  ASSERT_EQ(found.samples.size(), 1u);
  auto correlation = std::dynamic_pointer_cast<const Correlation>(found.samples[0]);
  ASSERT_TRUE(correlation);
  ASSERT_EQ(correlation->objects().size(), 2u);
  // The diastolic member is second in objects(), so getting 80 rather than 120 at index 0 shows
  // that the list was filtered by type.
  EXPECT_EQ(correlation->objectsForType(type(kBloodPressureDiastolic))[0]->quantity().doubleValue(
                Unit::millimeterOfMercury()),
            80);
  // The members are samples of their own types too.
  EXPECT_EQ(uuids(samples(*store, kBloodPressureSystolic).samples),
            std::vector<std::string>{bp->objects()[0]->uuid()});
}

TEST_F(SaveTest, AccessAndArgumentsAreCheckedBeforeAnythingIsStored) {
  // Replaces part of what SetUp granted: systolic stays authorized and diastolic is now denied.
  // One denied member is thus enough to refuse a whole blood pressure.
  grant("com.example.app", {kBloodPressureDiastolic}, AccessStatus::denied);
  auto glucose = quantity(kBloodGlucose, 99, "mg/dL", kT0);
  // Takes sequence number 1, and is offered again below as the duplicate UUID.
  auto stored = heartRate(70, kT0);
  ASSERT_TRUE(save(*store, stored).success);

  struct Case {
    const char* name;
    std::vector<std::shared_ptr<const Sample>> objects;
    ErrorCode code;
  };
  // In the mixed batch the heart rate alone would be accepted. It stands first, so a store that
  // wrote objects as it checked them would leave it behind and the count after the loop would be
  // 2.
  const Case cases[] = {
      {"type never asked", {glucose}, ErrorCode::authorizationNotDetermined},
      {"a member type denied", {bloodPressure(120, 80, kT0)}, ErrorCode::authorizationDenied},
      {"a UUID already stored", {stored}, ErrorCode::invalidArgument},
      {"one bad object spoils the batch",
       {heartRate(60, kT0), glucose},
       ErrorCode::authorizationNotDetermined},
      {"sync identifier without a version",
       {heartRate(60, kT0, {{kMetadataKeySyncIdentifier, "Tavrillon.X"}})},
       ErrorCode::invalidArgument},
      {"sync version with a fraction",
       {heartRate(60, kT0,
                  {{kMetadataKeySyncIdentifier, "Tavrillon.X"}, {kMetadataKeySyncVersion, 1.5}})},
       ErrorCode::invalidArgument},
      {"nothing to save", {}, ErrorCode::invalidArgument},
  };
  for (const auto& c : cases) {
    auto out = save(*store, c.objects);
    EXPECT_FALSE(out.success) << c.name;
    ASSERT_TRUE(out.error) << c.name;
    EXPECT_EQ(out.error->code, c.code) << c.name;
  }
  // One sample and sequence 1 are the state before the loop: a refused save neither stores an
  // object nor uses up a sequence number.
  EXPECT_EQ(samples(*store, kHeartRate).samples.size(), 1u);
  EXPECT_EQ(control().sequence(), 1);
}

TEST_F(SaveTest, ErrorTextsAreTheSystemsOwn) {
  struct Case {
    ErrorCode code;
    const char* text;
  };
  const Case cases[] = {
      {ErrorCode::unavailable, "Health data is unavailable on this device."},
      {ErrorCode::authorizationDenied, "Authorization is denied."},
      {ErrorCode::authorizationNotDetermined, "Authorization is not determined."},
      {ErrorCode::databaseInaccessible, "The health database is inaccessible."},
      {ErrorCode::userCanceled, "The user canceled the request."},
  };
  for (const auto& c : cases) EXPECT_EQ(Error::make(c.code).localizedDescription, c.text);
  // This text is put together from the argument, unlike the fixed ones in the table.
  EXPECT_EQ(Error::invalidArgument("x").localizedDescription, "Invalid argument: x");
}

TEST_F(SaveTest, SyncVersionsReplaceOnlyForwardAndOnlyForTheSameSource) {
  // Builds the pair of keys that must come together; an identifier without a version is refused as
  // an invalid argument.
  auto sync = [](const char* id, std::int64_t version) {
    return Metadata{{kMetadataKeySyncIdentifier, id}, {kMetadataKeySyncVersion, version}};
  };
  auto v2 = heartRate(70, kT0, sync("Tavrillon.R1", 2));
  ASSERT_TRUE(save(*store, v2).success);

  auto same = heartRate(71, kT0, sync("Tavrillon.R1", 2));
  auto older = heartRate(72, kT0, sync("Tavrillon.R1", 1));
  // An equal version (2 against 2) and a lower one (1 against 2) are both dropped, yet the save
  // reports success. The caller learns nothing of it, so the test reads ignoredSaves().
  EXPECT_TRUE(save(*store, same).success);
  EXPECT_TRUE(save(*store, older).success);
  EXPECT_EQ(ignoredSaves(), (std::vector<std::string>{same->uuid(), older->uuid()}));
  EXPECT_EQ(uuids(samples(*store, kHeartRate).samples), std::vector<std::string>{v2->uuid()});

  auto v3 = heartRate(73, kT0, sync("Tavrillon.R1", 3));
  ASSERT_TRUE(save(*store, v3).success);
  EXPECT_EQ(uuids(samples(*store, kHeartRate).samples), std::vector<std::string>{v3->uuid()});
  // Saving v2 took sequence number 1, so an anchor at 1 stands just after it and shows what
  // followed: v3 arriving and v2 going.
  auto changes = anchored(*store, kHeartRate, QueryAnchor(control().storeIdentifier(), 1));
  ASSERT_EQ(changes.deleted.size(), 1u);
  EXPECT_EQ(changes.deleted[0].uuid, v2->uuid()) << "the replaced object leaves a tombstone";

  // Another application's equal sync identifier is another object.
  grant("com.example.other", {kHeartRate});
  // A second store on the same data directory, under another bundle, while the first is still
  // open.
  auto other = open("com.example.other");
  auto theirs = heartRate(74, kT0, sync("Tavrillon.R1", 1));
  ASSERT_TRUE(save(*other, theirs).success);
  // Their version 1 is lower than v3's 3 and is stored all the same, because versions are compared
  // within one source. The two samples are v3 and theirs.
  EXPECT_EQ(samples(*store, kHeartRate).samples.size(), 2u);
}

TEST_F(SaveTest, DeletionsRemoveOnlyOwnObjectsAndCountThem) {
  grant("com.example.other", {kHeartRate});
  auto other = open("com.example.other");
  auto mine1 = heartRate(70, kT0);
  auto mine2 = heartRate(71, kT0 + 100);
  // Lies in time between the two own samples (50 seconds, against 0 and 100), so deleting by the
  // span of the own objects would take it too.
  auto theirs = heartRate(72, kT0 + 50);
  ASSERT_TRUE(save(*store, {mine1, mine2}).success);
  ASSERT_TRUE(save(*other, theirs).success);

  // Without a predicate the deletion covers all the caller's own objects of the type.
  auto out = remove(*store, kHeartRate, std::nullopt);
  EXPECT_TRUE(out.success);
  EXPECT_EQ(out.count, 2u);
  EXPECT_EQ(uuids(samples(*store, kHeartRate).samples), std::vector<std::string>{theirs->uuid()});

  // Someone else's object by its UUID: nothing removed, nothing counted, no failure.
  out = remove(*store, kHeartRate, Predicate::objectWithUUID(theirs->uuid()));
  EXPECT_TRUE(out.success);
  EXPECT_EQ(out.count, 0u);

  // deleteObject() takes the object itself and its reply carries no count, so remove() does not
  // fit and the wait is written out here.
  Await<Outcome> reply;
  auto set = reply.setter();
  other->deleteObject(theirs, [set](bool ok, std::optional<Error> e) { set({ok, e}); });
  EXPECT_TRUE(reply.get().success);
  EXPECT_TRUE(samples(*store, kHeartRate).samples.empty());
}

TEST_F(SaveTest, DeletingACorrelationTakesItsMembersAndLeavesTombstonesForEach) {
  // The sync identifier serves twice: the predicate finds the correlation by it, and the tombstone
  // must still carry it.
  auto bp = bloodPressure(
      120, 80, kT0, {{kMetadataKeySyncIdentifier, "Tavrillon.BP"}, {kMetadataKeySyncVersion, 1}});
  ASSERT_TRUE(save(*store, bp).success);
  // Taken between save and deletion, so the anchored queries below report the deletion and not the
  // objects' arrival.
  const QueryAnchor afterSave(control().storeIdentifier(), *control().sequence());

  // A member cannot be removed without its correlation.
  EXPECT_EQ(remove(*store, kBloodPressureSystolic, std::nullopt).count, 0u);

  auto out = remove(*store, kBloodPressure,
                    Predicate::objectsWithMetadata(kMetadataKeySyncIdentifier, {"Tavrillon.BP"}));
  // Three objects go, the correlation and its two members, but the count is of objects matched: 1.
  EXPECT_EQ(out.count, 1u);
  EXPECT_TRUE(samples(*store, kBloodPressureSystolic).samples.empty());
  auto correlationChanges = anchored(*store, kBloodPressure, afterSave);
  ASSERT_EQ(correlationChanges.deleted.size(), 1u);
  EXPECT_EQ(correlationChanges.deleted[0].uuid, bp->uuid());
  EXPECT_EQ(correlationChanges.deleted[0].metadata.at(kMetadataKeySyncIdentifier),
            MetadataValue("Tavrillon.BP"));
  // Members leave tombstones under their own types, so a client that follows diastolic values
  // alone hears of the deletion. Index 1 is the diastolic member.
  auto memberChanges = anchored(*store, kBloodPressureDiastolic, afterSave);
  ASSERT_EQ(memberChanges.deleted.size(), 1u);
  EXPECT_EQ(memberChanges.deleted[0].uuid, bp->objects()[1]->uuid());
}

TEST_F(SaveTest, DeletionNeedsWriteAccess) {
  // Write is denied and read is authorized: being able to read a type does not allow deleting from
  // it.
  grant("com.example.app", {kStepCount}, AccessStatus::denied, AccessStatus::authorized);
  auto out = remove(*store, kStepCount, std::nullopt);
  EXPECT_FALSE(out.success);
  EXPECT_EQ(out.error->code, ErrorCode::authorizationDenied);
  out = remove(*store, kBloodGlucose, std::nullopt);
  EXPECT_EQ(out.error->code, ErrorCode::authorizationNotDetermined);
}

TEST_F(SaveTest, RepliesRunOnThePoolNeverOnTheCallersThreadNorAfterTheStoreIsGone) {
  // The value awaited is the identity of the thread that the reply ran on.
  Await<std::thread::id> reply;
  auto set = reply.setter();
  store->save(heartRate(70, kT0),
              [set](bool, std::optional<Error>) { set(std::this_thread::get_id()); });
  EXPECT_NE(reply.get(), std::this_thread::get_id());

  // From here on replies to saves are parked instead of run, which makes it possible to destroy
  // the store between the save and its reply.
  holdReplies(Operation::save);
  // Shared with the reply, which may outlive this test if it runs after all.
  auto ran = std::make_shared<std::atomic<bool>>(false);
  store->save(heartRate(71, kT0), [ran](bool, std::optional<Error>) { *ran = true; });
  // Wait until the reply is parked, then let the store go before releasing it.
  ASSERT_TRUE(waitForHeldReplies(Operation::save, 1));
  ASSERT_EQ(heldReplyCount(Operation::save), 1u);
  store.reset();
  // The parked reply is still counted as released although its store is gone; what must not happen
  // is that the client's handler runs.
  EXPECT_EQ(releaseReplies(Operation::save), 1u);
  // Has to come before the check: read any earlier, a false flag could just mean that the reply
  // had not had its turn yet.
  finishReleasedReplies();
  EXPECT_FALSE(*ran);
}

TEST_F(SaveTest, HeldRepliesAreReleasedInTheOrderTheyCame) {
  holdReplies(Operation::save);
  // Replies run on pool threads, so the vector they share is guarded.
  std::mutex mutex;
  std::vector<int> order;
  Await<bool> last;
  auto done = last.setter();
  for (int i = 0; i < 3; ++i) {
    // i and done are copied, the mutex and the vector are references to locals. The test must
    // therefore not return before the third reply has run, which last.get() sees to.
    store->save(heartRate(70 + i, kT0 + i), [&, i, done](bool, std::optional<Error>) {
      // Hides the Await of the same name outside. It turns true in the reply that brings the
      // vector to three entries.
      bool last;
      {
        std::lock_guard lock(mutex);
        order.push_back(i);
        last = order.size() == 3;
      }
      // After the lock is let go: the test may end as soon as it is told.
      if (last) done(true);
    });
  }
  ASSERT_TRUE(waitForHeldReplies(Operation::save, 3));
  // One reply is let go by count and the other two by ending the hold, so the order must survive
  // both ways of release.
  EXPECT_EQ(releaseReplies(Operation::save, 1), 1u);
  stopHoldingReplies(Operation::save);
  EXPECT_TRUE(last.get());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(SaveTest, AnUnavailableDeviceRefusesEverything) {
  // Changed through the Control while the store is open; the store takes notice without being
  // reopened, here and when the device comes back.
  ASSERT_TRUE(control().setDeviceAvailable(false));
  EXPECT_FALSE(store->healthDataAvailable());
  auto out = save(*store, heartRate(70, kT0));
  EXPECT_EQ(out.error->code, ErrorCode::unavailable);
  EXPECT_EQ(samples(*store, kHeartRate).error->code, ErrorCode::unavailable);
  ASSERT_TRUE(control().setDeviceAvailable(true));
  EXPECT_TRUE(store->healthDataAvailable());
}

// Opens no store in SetUp, since the tests must first put the file in the state they are about.
class StoreFileTest : public StoreTest {
 protected:
  std::filesystem::path file() const { return HealthStore::fileIn(dir.path()); }

  // The files the store moved aside beside its own.
  int filesSetAside() const {
    int n = 0;
    // A match at position 0 means that the name begins with the prefix; the comparison adds 1 or 0
    // to the count.
    for (const auto& entry : std::filesystem::directory_iterator(file().parent_path()))
      n += entry.path().filename().string().find("health.sqlite.unreadable-") == 0;
    return n;
  }

  // A store of two heart rates, let go of, so that the next store opens the file afresh.
  void storeTwoAndLetGo() {
    grant("com.example.app", {kHeartRate});
    {
      // Scoped so that the store is destroyed before the handle is closed and the queue drained.
      auto store = open();
      ASSERT_TRUE(save(*store, {heartRate(70, kT0), heartRate(71, kT0 + 60)}).success);
    }
    // The Control holds the file too, and queued work may keep it in use for a while after the
    // store is gone. Without both steps the next open could share the old connection.
    closeControl();
    ASSERT_TRUE(core::DispatchQueue::waitForNoWork());
  }
};

TEST_F(StoreFileTest, AFileThatIsNotAStoreIsMovedAsideAndReplaced) {
  const auto file = HealthStore::fileIn(dir.path());
  // No store has run in this directory yet, so the folder has to be made by hand.
  std::filesystem::create_directories(file.parent_path());
  core::testing::writeFile(file, "this is not a database, but someone's data");
  // Capturing starts ahead of both grant() and open(), so the message is caught whichever of them
  // meets the bad file first.
  core::LogCapture log;
  grant("com.example.app", {kHeartRate});
  auto store = open();
  EXPECT_TRUE(log.contains("moved aside"));
  ASSERT_TRUE(save(*store, heartRate(70, kT0)).success);

  int aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().find("health.sqlite.unreadable-") == 0) {
      ++aside;
      // The file set aside must hold the old text unchanged: it is moved, not rewritten.
      EXPECT_EQ(core::testing::readFile(entry.path()),
                "this is not a database, but someone's data");
    }
  }
  EXPECT_EQ(aside, 1);
}

// A name that leads to no file, or a file cut to nothing, is said in the log; the store that
// takes its place works.
TEST_F(StoreFileTest, ALinkThatLoopsOrAnEmptyFileIsSaidAndReplaced) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
    const char* logged;
    // Counts files named with the prefix that filesSetAside() looks for. The write-ahead log is
    // set aside as well, but not under that name, hence its 0.
    int setAside;
  };
  const Case cases[] = {
      {"a link to itself", [](const auto& f) { std::filesystem::create_symlink(f.filename(), f); },
       "is a symbolic link that leads to no file", 1},
      {"a link in a loop of two",
       [](const auto& f) {
         // Both targets are relative and resolve in the link's own folder: the store's file leads
         // to "other", and "other" leads back.
         std::filesystem::create_symlink("other", f);
         std::filesystem::create_symlink(f.filename(), f.parent_path() / "other");
       },
       "is a symbolic link that leads to no file", 1},
      {"its write-ahead log a link to itself",
       [](const auto& f) {
         // Just the log's name is occupied here; the store's file itself does not exist when the
         // store is opened.
         std::filesystem::create_symlink("health.sqlite-wal", f.string() + "-wal");
       },
       "health.sqlite-wal is a symbolic link that leads to no file; set aside as", 0},
      {"cut to 0 bytes", [](const auto& f) { core::testing::writeFile(f, ""); }, "is empty", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts from an empty folder, or a file set aside in an earlier round would be
    // counted again.
    std::filesystem::remove_all(file().parent_path());
    std::filesystem::create_directories(file().parent_path());
    c.damage(file());
    core::LogCapture log;
    grant("com.example.app", {kHeartRate});
    {
      auto store = open();
      EXPECT_TRUE(log.contains(c.logged));
      ASSERT_TRUE(save(*store, heartRate(70, kT0)).success);
      EXPECT_EQ(samples(*store, kHeartRate).samples.size(), 1u);
    }
    EXPECT_EQ(filesSetAside(), c.setAside);
    // The next round deletes the folder, and a handle kept until then would go on holding the
    // removed file.
    closeControl();
    ASSERT_TRUE(core::DispatchQueue::waitForNoWork(60));
  }
}

TEST_F(StoreFileTest, AStoreThatCannotBeOpenedFailsEveryOperation) {
  const auto file = HealthStore::fileIn(dir.path());
  // SQLite cannot open a directory as a database, and this path must not be cleared to make room
  // for one.
  std::filesystem::create_directories(file);  // a directory where the file belongs
  auto store = open();
  // open() still hands out a store; the failure shows in the replies. No access was granted, and
  // the answer is nevertheless the database error, not the authorization one.
  auto out = save(*store, heartRate(70, kT0));
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->code, ErrorCode::databaseInaccessible);
  EXPECT_EQ(samples(*store, kHeartRate).error->code, ErrorCode::databaseInaccessible);
  EXPECT_TRUE(std::filesystem::is_directory(file)) << "never removed";
}

// A full disk is no damage: whatever is tried on it fails, and the store stays where it is with
// what it holds for when there is room again.
TEST_F(StoreFileTest, AFullDiskLeavesTheStoreInPlaceWithItsObjects) {
  storeTwoAndLetGo();
  struct Case {
    const char* name;
    // Reduces the three operations to their error, the one thing they have in common, so they can
    // share a loop.
    std::function<std::optional<Error>(HealthStore&)> attempt;
  };
  const Case cases[] = {
      {"a save", [](HealthStore& s) { return save(s, heartRate(72, kT0 + 120)).error; }},
      {"a deletion", [](HealthStore& s) { return remove(s, kHeartRate, std::nullopt).error; }},
      {"a read", [](HealthStore& s) { return samples(s, kHeartRate).error; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The store of the step before lets go of its file only once the work it queued has run; an
    // open before that would get its connection, made while there was room.
    ASSERT_TRUE(core::DispatchQueue::waitForNoWork());
    {
      core::LogCapture log;
      // Stands before open(), so the file is opened with the disk already full. Being declared
      // earlier than the store, it also outlives it, and the store closes under the same
      // condition.
      FullDisk full;
      ASSERT_TRUE(full.active());
      auto store = open();
      const auto error = c.attempt(*store);
      ASSERT_TRUE(error);
      EXPECT_EQ(error->code, ErrorCode::databaseInaccessible);
      EXPECT_FALSE(log.contains("moved aside"));
    }
    // Likewise the store that could not open its file, before the file is opened with room.
    ASSERT_TRUE(core::DispatchQueue::waitForNoWork());
    EXPECT_EQ(filesSetAside(), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(file()));
    // Opened with room again: both original samples must be readable after each kind of failure.
    auto store = open();
    EXPECT_EQ(samples(*store, kHeartRate).samples.size(), 2u) << "nothing lost, nothing added";
  }
}

// A file of the first layout is taken to this build's when it is opened. One that cannot take it
// now (here the disk is full once the file is open) fails the open as other failures do and is
// left as it was, for an open with room to take it.
TEST_F(StoreFileTest, AFileOfTheFirstLayoutThatCannotTakeTheNewOneNowIsLeftForALaterOpen) {
  storeTwoAndLetGo();
  // A connection of the test's own, kept through the whole test, so the layout number can be read
  // without asking a store.
  PlantingConnection elsewhere(file());
  // Writes to the file, so it has to run before the disk is made full.
  elsewhere.backToLayoutOne();
  {
    core::LogCapture log;
    FullDisk full;
    ASSERT_TRUE(full.active());
    auto store = open();
    const auto out = samples(*store, kHeartRate);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code, ErrorCode::databaseInaccessible);
    EXPECT_TRUE(log.contains("database or disk is full")) << "SQLite's word for what failed";
    EXPECT_FALSE(log.contains("moved aside"));
  }
  ASSERT_TRUE(core::DispatchQueue::waitForNoWork());
  EXPECT_EQ(filesSetAside(), 0);
  // user_version is an integer SQLite keeps in the database file for the application's use. Still
  // 1 here, it shows that the failed change of layout was not half recorded.
  EXPECT_EQ(elsewhere.integer("PRAGMA user_version"), 1);

  auto store = open();
  EXPECT_EQ(samples(*store, kHeartRate).samples.size(), 2u) << "nothing lost, nothing added";
  // The open with room has done what the earlier one could not, and both samples came through the
  // change.
  EXPECT_EQ(elsewhere.integer("PRAGMA user_version"), detail::Database::kSchemaVersion);
}

// A layout this build does not know, a later one, is no store it can read.
TEST_F(StoreFileTest, AFileOfALaterLayoutIsMovedAsideAndReplaced) {
  storeTwoAndLetGo();
  // The temporary connection ends with this statement, so it is not around when the store opens
  // the file.
  PlantingConnection(file()).run("PRAGMA user_version=" +
                                 std::to_string(detail::Database::kSchemaVersion + 1));
  core::LogCapture log;
  auto store = open();
  EXPECT_TRUE(log.contains("an unknown layout (version " +
                           std::to_string(detail::Database::kSchemaVersion + 1) + ")"));
  EXPECT_EQ(filesSetAside(), 1);
  grant("com.example.app", {kHeartRate});
  // With read access granted, an empty list and no error mean that the new file holds no samples,
  // not that reading was refused.
  const auto out = samples(*store, kHeartRate);
  EXPECT_FALSE(out.error);
  EXPECT_TRUE(out.samples.empty());
}

TEST_F(StoreFileTest, TheStoreKeepsItsIdentifierAndSequenceAcrossReopening) {
  std::string identifier;
  {
    grant("com.example.app", {kHeartRate});
    auto store = open();
    ASSERT_TRUE(save(*store, {heartRate(70, kT0), heartRate(71, kT0)}).success);
    identifier = control().storeIdentifier();
  }
  // The store went with the block above; dropping the Control too leaves no handle on the file, so
  // the values below come from disk.
  closeControl();
  auto store = open();
  // No anchor means from the beginning; the anchor that comes back marks the latest state.
  auto all = anchored(*store, kHeartRate, std::nullopt);
  ASSERT_TRUE(all.anchor);
  EXPECT_EQ(all.anchor->storeIdentifier(), identifier);
  // Both objects went in with one save, and the sequence is 2: numbers go to objects, not to
  // calls.
  EXPECT_EQ(all.anchor->sequence(), 2);
}

}  // namespace
}  // namespace healthstore::testing
