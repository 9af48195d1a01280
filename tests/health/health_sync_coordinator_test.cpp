/*
 * Drives the health sync coordinator against a health store the tests control, and checks what
 * reaches the local sample store, the anchors, the last-sync time, the log and the change
 * notifications. In the first fixture a test puts samples in the store, may arm a fault or hold
 * the replies of one operation, asks for a sync and lets the queues drain before it compares.
 * Holding replies is how the store gets changed at a chosen point inside a run, so they have to be
 * released and the queues drained again before the outcome is read. The second fixture needs no
 * run: it builds objects by hand and compares the fields of the converted samples.
 */
#include "health/health_sync_coordinator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/system/keyed_archiver.h"
#include "platform/views/application.h"
#include "tests/health/sync_fixture.h"
#include "tests/platform/core/temp_dir.h"

namespace {

using health_testing::ChangeRecorder;
using health_testing::SyncAnswers;
using health_testing::waitForQueues;
using healthstore::Operation;

// Adds a count of heart-rate window reads, by which the tests tell a run that re-read the window
// from one that went on from its anchors alone.
class CoordinatorRunsTest : public health_testing::SyncFixture {
 protected:
  // The re-reads of the heart rates' window the store was asked for, each a query per piece.
  std::size_t windowReads() const {
    // The count covers the whole query record, not the last run, so tests compare it with an
    // earlier value or with a total. If a window had 4 pieces, 8 matching queries would make 2
    // reads.
    std::size_t n = 0;
    for (const auto& q : healthstore::testing::executedQueries())
      n += q.operation == Operation::samples && q.type == healthstore::kHeartRate;
    // A remainder means a window only partly asked for, which the division below would round away.
    // The check is the non-fatal kind because a fatal one needs a function that returns void.
    EXPECT_EQ(n % windowPieces(), 0u) << "whole windows";
    return n / windowPieces();
  }
};

// Requests that are waiting together are merged: one run serves them, and its error goes to each
// of them rather than to the first alone.
TEST_F(CoordinatorRunsTest, RequestsQueuedBackToBackShareOneRunAndItsResult) {
  // The fault strikes a single step-count query. A second run would succeed, so a request answered
  // by one would show up below as an answer without an error.
  ASSERT_TRUE(armFault(Operation::anchored, healthstore::kStepCount, 1));
  SyncAnswers answers;
  // All three are queued before the first is taken up.
  std::promise<void> made;
  // Blocks the coordinator's queue until the promise is set, so no run can begin between two of
  // the requests. share() makes the captured future copyable, which a plain std::future is not.
  coordinator()->queue()->async([ready = made.get_future().share()] { ready.wait(); });
  for (int i = 0; i < 3; ++i) coordinator()->sync(answers.completion(i));
  made.set_value();
  waitForQueues();
  const auto got = answers.answers();
  ASSERT_EQ(got.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].request, i) << "in the order they were made";
    ASSERT_TRUE(got[i].error);
    EXPECT_EQ(got[i].error->storeError()->code, healthstore::ErrorCode::databaseInaccessible);
  }
  EXPECT_EQ(anchoredQueries(), 1u) << "one run";
}

TEST_F(CoordinatorRunsTest, RequestsDuringARunAreAnsweredByOneMoreRunThatReadsTheirChanges) {
  // The run has read everything when the new sample comes, and a request with it.
  healthstore::testing::holdReplies(Operation::anchored);
  SyncAnswers answers;
  coordinator()->sync(answers.completion(0));
  // Seven is one anchored query for each kind. With all seven replies held the run has no query
  // left to ask, so a sample added from here on cannot be in its results.
  waitHeld(Operation::anchored, 7);
  const std::string added = addHeartRate(66, 60);
  // The uuid passed along makes each answer note in sawWatched whether that sample had arrived by
  // then.
  for (int i = 1; i <= 3; ++i) coordinator()->sync(answers.completion(i, added));
  // Lets the coordinator take up the three requests while the first run is still open. Only after
  // that are the replies let go, so the requests meet a run in progress and not a finished one.
  waitForQueues();
  healthstore::testing::stopHoldingReplies(Operation::anchored);
  waitForQueues();

  const auto got = answers.answers();
  ASSERT_EQ(got.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].request, i);
    EXPECT_FALSE(got[i].error);
  }
  // Request 0 is left out: its run had done its reading before the sample existed.
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(got[i].sawWatched) << "request " << i;
  EXPECT_EQ(anchoredQueries(), 2u) << "one more run for all three";
}

TEST_F(CoordinatorRunsTest, TheRunAfterARunReadsWhatChangedSinceItAndNotTheWindowAgain) {
  const std::string kept = addHeartRate(61, 3600);
  const std::string gone = addHeartRate(62, 1800);
  healthstore::testing::holdReplies(Operation::anchored);
  SyncAnswers answers;
  coordinator()->sync(answers.completion(0));
  waitHeld(Operation::anchored, 7);
  // After every query of the run: one sample deleted, one added, and requests for both.
  removeFromStore(gone);
  const std::string added = addHeartRate(63, 60);
  for (int i = 1; i <= 2; ++i) coordinator()->sync(answers.completion(i, added));
  waitForQueues();
  healthstore::testing::stopHoldingReplies(Operation::anchored);
  waitForQueues();

  const auto got = answers.answers();
  ASSERT_EQ(got.size(), 3u);
  for (int i = 1; i <= 2; ++i) EXPECT_TRUE(got[i].sawWatched) << "request " << i;
  // Uuids say nothing about the order in which samples were made, so the expected list is sorted
  // to match what localUUIDs returns.
  auto expected = std::vector<std::string>{kept, added};
  std::sort(expected.begin(), expected.end());
  // The deletion and the addition both have to come from the second anchored query, since the
  // window read count below stays at one.
  EXPECT_EQ(localUUIDs(Kind::heartRate), expected);
  EXPECT_EQ(windowReads(), 1u) << "the window was read by the first run only";
  EXPECT_EQ(anchoredQueries(), 2u);
}

// Anchors report changes without a gap as long as nothing interrupts them. Each case breaks that
// in its own way and must cost exactly one more window read, after which runs are incremental
// again.
TEST_F(CoordinatorRunsTest, AWindowIsReadAgainOnlyOnceTheAnchorsMayNotTellEverything) {
  const std::string first = addHeartRate(61, 3600);
  ASSERT_EQ(syncNow(), std::nullopt);
  ASSERT_EQ(windowReads(), 1u);

  // Later runs of the same visit: what changed, the anchors tell. The foreground entry of the
  // launch itself (no visit elsewhere before it) is no return.
  const std::string added = addHeartRate(62, 600);
  removeFromStore(first);
  core::NotificationCenter::defaultCenter().post(
      views::kApplicationWillEnterForegroundNotification);
  // Three runs, so that a window read put off to a later run would be caught as well as one made
  // at once.
  for (int run = 0; run < 3; ++run) ASSERT_EQ(syncNow(), std::nullopt);
  EXPECT_EQ(windowReads(), 1u);
  EXPECT_EQ(localUUIDs(Kind::heartRate), std::vector<std::string>{added});

  // before() brings about one reason to read the window again; the loop then syncs twice,
  // expecting a read the first time and none the second.
  struct Case {
    const char* name;
    std::function<void()> before;
  };
  const Case cases[] = {
      {"back from another application", [] { comeBackToTheForeground(); }},
      {"the sync state reset", [this] { manager->resetSyncState(); }},
      {"the last read failed",
       [this] {
         comeBackToTheForeground();
         ASSERT_TRUE(armFault(Operation::samples, healthstore::kHeartRate, 1));
         // An error is wanted here: syncNow returns an empty optional on success. The failed read
         // must not count as done, so the window stays due for the next run.
         ASSERT_TRUE(syncNow());
       }},
      {"back while the last read was under way",
       [this] {
         // The first return makes a window read due, the second comes while the replies of that
         // read are held. Finishing the read must not wipe out the demand raised in the meantime.
         comeBackToTheForeground();
         healthstore::testing::holdReplies(Operation::samples);
         SyncAnswers answers;
         coordinator()->sync(answers.completion(0));
         // Waits for as many queries as the run has out at one time, not for every piece of the
         // window: the rest need not have been asked while these are held.
         waitHeld(Operation::samples, piecesAskedAtOnce());
         comeBackToTheForeground();
         healthstore::testing::stopHoldingReplies(Operation::samples);
         waitForQueues();
         ASSERT_EQ(answers.answers().size(), 1u);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fatal assertion inside before() ends only that lambda; the checks after it still run.
    c.before();
    // Taken after before(), because two of the cases make a window read of their own that must not
    // be counted as the one expected below.
    const std::size_t reads = windowReads();
    ASSERT_EQ(syncNow(), std::nullopt);
    EXPECT_EQ(windowReads(), reads + 1) << "read again";
    ASSERT_EQ(syncNow(), std::nullopt);
    EXPECT_EQ(windowReads(), reads + 1) << "and then not";
    EXPECT_EQ(localUUIDs(Kind::heartRate), std::vector<std::string>{added});
  }
}

// Without a connection neither start() nor a sync may leave a trace: no query, no background
// delivery, no sync time and no planned write.
TEST_F(CoordinatorRunsTest, NotConnectedAnswersAtOnceAndAsksTheStoreNothing) {
  connect(false);
  EXPECT_EQ(syncNow(), Tavrillon_HealthKitError_QX::notConnected);
  coordinator()->start();
  std::optional<Failure> viaManager;
  manager->sync([&](std::optional<Failure> e) { viaManager = e; });
  // Checked before the queues are drained, so the completion must have been called inside sync()
  // itself.
  EXPECT_EQ(viaManager, Tavrillon_HealthKitError_QX::notConnected) << "on the caller's thread";
  waitForQueues();
  EXPECT_TRUE(healthstore::testing::executedQueries().empty());
  EXPECT_TRUE(control.backgroundDeliveries().empty());
  EXPECT_FALSE(manager->lastSyncDate());
  // A refused sync plans no write, unlike a run that was made and failed, which does.
  EXPECT_EQ(manager->pendingWriteSchedules(), 0u);
}

TEST_F(CoordinatorRunsTest, TheManagersSyncKeepsTheTimeOnlyWithoutErrorAndAlwaysFlushes) {
  ASSERT_TRUE(armFault(Operation::samples, healthstore::kSleepAnalysis, 1));
  // The outer optional tells whether the completion was called, the inner one whether it carried
  // an error. With a single optional, a completion that never came would look like success.
  std::optional<std::optional<Failure>> first;
  manager->sync([&](std::optional<Failure> e) { first = e; });
  waitForQueues();
  ASSERT_TRUE(first && *first);
  EXPECT_FALSE(manager->lastSyncDate());
  // The write is planned although the run failed, because one failed kind does not keep the others
  // from having changed the local store.
  EXPECT_EQ(manager->pendingWriteSchedules(), 1u);

  clock.advance(60);
  std::optional<std::optional<Failure>> second;
  manager->sync([&](std::optional<Failure> e) { second = e; });
  waitForQueues();
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  // The clock moved 60 seconds after the failed run, so this is the time of the second run and not
  // a leftover of the first.
  EXPECT_EQ(manager->lastSyncDate(), core::Date{kNow + 60});
  // One write planned for each finished run, whatever its result: 1 after the failure, 2 now.
  EXPECT_EQ(manager->pendingWriteSchedules(), 2u);
}

TEST_F(CoordinatorRunsTest, ObserversAreRegisteredOnceAndEveryUpdateIsAnswered) {
  core::LogCapture log;
  coordinator()->start();
  waitForQueues();
  coordinator()->start();
  // Neither the second start() nor an ordinary sync may register observers again; the tally by
  // type below would show 2 for a repeated one.
  syncNow();
  std::map<std::string, int> observers;
  for (const auto& q : healthstore::testing::executedQueries())
    if (q.operation == Operation::observer) ++observers[q.type];
  EXPECT_EQ(observers.size(), 7u);
  for (const auto& [type, n] : observers) EXPECT_EQ(n, 1) << type;
  EXPECT_TRUE(observers.contains(healthstore::kBloodPressure));

  // Hourly for every kind but the blood-pressure reading, which the platform refuses.
  const auto deliveries = control.backgroundDeliveries();
  // Seven kinds are observed and one is refused background delivery, which leaves six.
  EXPECT_EQ(deliveries.size(), 6u);
  for (const auto& d : deliveries) {
    EXPECT_EQ(d.frequency, healthstore::BackgroundFrequency::hourly);
    EXPECT_NE(d.type, healthstore::kBloodPressure);
  }
  // The refusal is logged and goes no further: the other six deliveries above are registered all
  // the same.
  EXPECT_TRUE(
      log.contains("[HealthKit] Background delivery bloodPressure failed: Invalid argument: "
                   "correlation types do not support background delivery"));

  // The first updates and one for a change: each gets its answer.
  addHeartRate(70, 30);
  // Observer replies are held from the outset in this fixture, without a call here. Letting them
  // go delivers the first update of each observer along with the one for the new sample.
  healthstore::testing::stopHoldingReplies(Operation::observer);
  waitForQueues();
  // An update comes with a completion that has to be called when its work is done; one still open
  // here would be an update left without an answer.
  EXPECT_TRUE(healthstore::testing::openObserverCompletions().empty());
  // No sync was asked for after the sample was added, so it can only have arrived through a run
  // that an observer update set off.
  EXPECT_EQ(localUUIDs(Kind::heartRate).size(), 1u);
}

TEST_F(CoordinatorRunsTest, AnObserverUpdateAfterTheCoordinatorWentIsAnsweredAtOnce) {
  {
    // A coordinator of the test's own, beside the fixture's. It is dropped at the end of this
    // block while its seven first updates are still held, so they are delivered when it is gone.
    auto own = std::make_shared<Coordinator>(manager);
    own->start();
    waitForQueues();
    ASSERT_EQ(healthstore::testing::heldReplyCount(Operation::observer), 7u);
  }
  healthstore::testing::stopHoldingReplies(Operation::observer);
  waitForQueues();
  // The observer callbacks outlive the coordinator, so they must call the completion themselves
  // when there is nobody left to start a run.
  EXPECT_TRUE(healthstore::testing::openObserverCompletions().empty());
  EXPECT_EQ(anchoredQueries(), 1u) << "only the start's own run";
}

TEST_F(CoordinatorRunsTest, AKindThatFailsLeavesTheOthersAndTheRunReportsItsError) {
  // The two cases differ in what happens to the anchor: a failed anchored query drops the stored
  // one, while a failed reconcile leaves it in place.
  struct Case {
    const char* name;
    Operation operation;
    const char* logLine;
    bool anchorRemoved;
  };
  const Case cases[] = {
      {"anchored query", Operation::anchored,
       "[HealthKit] Sync heartRate failed: The health database is inaccessible.", true},
      {"reconcile", Operation::samples,
       "[HealthKit] Reconcile heartRate failed: The health database is inaccessible.", false},
  };
  // A step-count sample from another source. It has to be in the local store at the end of a run
  // in which the heart rates fail.
  saveFrom(watchApp(), healthstore::QuantitySample::make(
                           *healthstore::SampleType::quantityType(healthstore::kStepCount),
                           healthstore::Quantity(healthstore::Unit::count(), 800),
                           core::Date{kNow - 7200}, core::Date{kNow - 3600}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one store and one manager, so a fault left from the case before would spoil
    // the good run that opens this one.
    control.clearFaults();
    const std::string heart = addHeartRate(70, 3600);
    ASSERT_EQ(syncNow(), std::nullopt);
    // An anchor must be there first, or the check that the failing run removed it would prove
    // nothing.
    ASSERT_TRUE(manager->loadAnchor(Kind::heartRate));
    const std::string later = addHeartRate(72, 600);

    // Back from another application: the next run reads the window again.
    comeBackToTheForeground();
    ASSERT_TRUE(armFault(c.operation, healthstore::kHeartRate, 1));
    core::LogCapture log;
    const auto error = syncNow();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->storeError()->code, healthstore::ErrorCode::databaseInaccessible);
    EXPECT_TRUE(log.contains(c.logLine));
    EXPECT_EQ(manager->loadAnchor(Kind::heartRate).has_value(), !c.anchorRemoved);
    EXPECT_EQ(localUUIDs(Kind::stepCount).size(), 1u);
    // Either query alone brings the change: a failed reconcile does not stop the anchored query.
    const auto local = localUUIDs(Kind::heartRate);
    EXPECT_EQ(std::count(local.begin(), local.end(), later), 1);

    // Without an anchor the next run reads the kind again from the import start.
    ASSERT_EQ(syncNow(), std::nullopt);
    // The sample from before the failure and the later one, each held once, whichever of the two
    // queries failed.
    EXPECT_EQ(localUUIDs(Kind::heartRate).size(), 2u);
    // Empties the heart rates on both sides, so that the next case starts from the same counts.
    removeFromStore(heart);
    removeFromStore(later);
    ASSERT_EQ(syncNow(), std::nullopt);
    EXPECT_TRUE(localUUIDs(Kind::heartRate).empty());
  }
}

// Whether an anchor is stored depends on three things: whether there was one before, whether the
// query returned anything, and whether the sync state was reset while the run was under way.
TEST_F(CoordinatorRunsTest, AnchorsFollowWhatTheAnchoredQueryReturned) {
  struct Case {
    const char* name;
    bool anchorBefore;
    bool sampleInStore;
    bool resetDuringRun;
    bool anchorAfter;
  };
  const Case cases[] = {
      {"first query, nothing in the store", false, false, false, false},
      {"first query with a sample", false, true, false, true},
      {"stored anchor, nothing new", true, false, false, true},
      {"sync state reset during the run", false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty filter matches every object. Together with the reset this gives each case an empty
    // store and no anchors.
    control.remove(healthstore::ObjectFilter{});
    manager->resetSyncState();
    // Sequence 0 lies before every change the store has recorded, so this anchor is valid but as
    // old as can be.
    const healthstore::QueryAnchor stale(control.storeIdentifier(), 0);
    // The current generation goes with the anchor. The last case shows what it is for: an anchor
    // gained before a reset must not be stored after it.
    if (c.anchorBefore) manager->saveAnchor(stale, Kind::heartRate, manager->syncGeneration());
    if (c.sampleInStore) addHeartRate(64, 120);
    if (c.resetDuringRun) healthstore::testing::holdReplies(Operation::anchored);
    SyncAnswers answers;
    coordinator()->sync(answers.completion(0));
    if (c.resetDuringRun) {
      waitHeld(Operation::anchored, 7);
      // The answers exist but are still held, so the run is about to finish with an anchor for a
      // state that was just thrown away. Storing it would make the next run skip everything up to
      // it.
      manager->resetSyncState();
      healthstore::testing::stopHoldingReplies(Operation::anchored);
    }
    waitForQueues();
    ASSERT_EQ(answers.answers().size(), 1u);
    const auto anchor = manager->loadAnchor(Kind::heartRate);
    EXPECT_EQ(anchor.has_value(), c.anchorAfter);
    if (anchor) {
      // The anchor stands at the store's latest sequence. In the stale case it has moved on from 0
      // although the store held no sample.
      EXPECT_EQ(anchor->sequence(), *control.sequence());
    }
  }
}

TEST_F(CoordinatorRunsTest, ChangesArePostedPerKindFromTheSyncQueue) {
  ChangeRecorder changes;
  const std::string first = addHeartRate(70, 600);
  ASSERT_EQ(syncNow(), std::nullopt);
  // The reconcile and the first anchored query both bring the sample.
  EXPECT_EQ(changes.kinds(), (std::vector<std::string>{"heartRate", "heartRate"}));
  // Changes are posted off the main thread, so a receiver that touches views has to change threads
  // itself.
  EXPECT_TRUE(changes.offTheMainThread());

  // Nothing new: the reconcile still re-reads the stored sample and posts.
  comeBackToTheForeground();
  changes.clear();
  ASSERT_EQ(syncNow(), std::nullopt);
  EXPECT_EQ(changes.kinds(), std::vector<std::string>{"heartRate"});

  // The reconcile removes the deleted sample; the deletions the anchored query reports then post
  // again, though the local store holds neither object any more.
  const std::string never = addHeartRate(71, 500);
  removeFromStore(never);
  removeFromStore(first);
  comeBackToTheForeground();
  changes.clear();
  ASSERT_EQ(syncNow(), std::nullopt);
  EXPECT_EQ(changes.kinds(), (std::vector<std::string>{"heartRate", "heartRate"}));
  EXPECT_TRUE(localUUIDs(Kind::heartRate).empty());
}

// A sample the reconcile read is deleted before the anchored query of the same run: the
// anchored query's report of the deletion is applied last.
TEST_F(CoordinatorRunsTest, ADeletionBetweenTheTwoQueriesOfARunDoesNotComeBack) {
  // Synced once first, so that the sample is held locally and an anchor exists from which its
  // deletion can be told.
  const std::string doomed = addHeartRate(70, 600);
  ASSERT_EQ(syncNow(), std::nullopt);
  ASSERT_EQ(localUUIDs(Kind::heartRate), std::vector<std::string>{doomed});

  comeBackToTheForeground();
  healthstore::testing::holdReplies(Operation::samples);
  SyncAnswers answers;
  // The query count so far is the baseline from which the helper below can tell that the new run
  // has asked for all its pieces.
  const std::size_t before = sampleQueries();
  coordinator()->sync(answers.completion(0));
  letEveryPieceBeAsked(before);
  // Every window query has been asked by now, so the held replies still list the sample and the
  // reconcile will keep it as present.
  removeFromStore(doomed);
  healthstore::testing::stopHoldingReplies(Operation::samples);
  waitForQueues();
  ASSERT_EQ(answers.answers().size(), 1u);
  // This depends on the anchored query being made after the reconcile's reads. Made before them,
  // it would miss the deletion, and the stale window reply would keep the sample until a later
  // run.
  EXPECT_TRUE(localUUIDs(Kind::heartRate).empty());
  // One for the first sync and one for the held run: the deletion was settled within that run, not
  // by a further one.
  EXPECT_EQ(anchoredQueries(), 2u);
}

// Deletions made while a kind has no anchor are told by no anchored query; the reconcile's
// window finds them.
TEST_F(CoordinatorRunsTest, WhatTheWindowNoLongerHoldsLeavesTheLocalStore) {
  const std::string kept = addHeartRate(70, 600);
  const std::string deleted = addHeartRate(71, 500);
  // Saved under the application's own source. It is in the window like the others, but stays
  // readable when read access is denied further down.
  const std::string own = addHeartRate(72, 400, manager->healthStore().application());
  ASSERT_EQ(syncNow(), std::nullopt);
  ASSERT_EQ(localUUIDs(Kind::heartRate).size(), 3u);
  // Older than the window: the platform's re-read never reaches it.
  const auto old = plantLocalHeartRate(60, 400);

  // With its anchor the kind would be told of the deletion. Dropping the anchors leaves the
  // comparison with the window as the only way to notice it.
  manager->resetSyncState();
  removeFromStore(deleted);
  ChangeRecorder changes;
  ASSERT_EQ(syncNow(), std::nullopt);
  std::vector<std::string> expected{kept, old.uuid, own};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(localUUIDs(Kind::heartRate), expected);
  EXPECT_FALSE(changes.kinds().empty());

  // Read access withdrawn in the settings: only what the application wrote itself stays in the
  // window once the user is back.
  ASSERT_TRUE(control.setAccess(bundle(), healthstore::kHeartRate, std::nullopt,
                                healthstore::AccessStatus::denied));
  comeBackToTheForeground();
  ASSERT_EQ(syncNow(), std::nullopt);
  // Only this one goes: the application wrote one of the others itself, and the remaining one lies
  // outside the window, where absence from the read means nothing.
  std::erase(expected, kept);
  EXPECT_EQ(localUUIDs(Kind::heartRate), expected);
}

TEST_F(CoordinatorRunsTest, ABatchTheLocalStoreRefusesFailsTheRunAndIsReadAgainByTheNextOne) {
  addHeartRate(70, 600);
  ASSERT_EQ(managerSyncNow(), std::nullopt);
  // The marks of the last good run. A run whose batch was refused must leave the sync time as it
  // was, and the anchor too where the anchored query itself succeeded.
  const auto synced = manager->lastSyncDate();
  const auto anchor = manager->loadAnchor(Kind::heartRate);
  ASSERT_TRUE(anchor);
  const std::string batch = addHeartRate(75, 300);

  struct Case {
    const char* name;
    Operation other;     // fails on the platform, so that only the batch of the case writes
    const char* failed;  // the log line of the refused batch
  };
  const Case cases[] = {
      {"the anchored query's batch", Operation::samples,
       "[HealthKit] Sync heartRate failed: The local sample store did not take the samples."},
      {"the reconcile's batch", Operation::anchored,
       "[HealthKit] Reconcile heartRate failed: The local sample store did not take the samples."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each run re-reads the window, so that both queries are made.
    comeBackToTheForeground();
    // Until cleared: the reconcile reads its window in several queries.
    ASSERT_TRUE(armFault(c.other, healthstore::kHeartRate));
    // Refuses one commit. The other heart-rate query fails on the platform and the store holds
    // nothing of the other kinds, so the commit refused is the one the case is about.
    Tavrillon_HealthDataStore_QX::shared()->failNextCommitForTesting();
    clock.advance(60);
    core::LogCapture log;
    ASSERT_TRUE(managerSyncNow());
    EXPECT_TRUE(log.contains(c.failed));
    // These two lines report a finished write, so neither may appear when the batch was not taken.
    EXPECT_FALSE(log.contains("[HealthKit] Reconciled 2/2 heartRate"));
    EXPECT_FALSE(log.contains("converted 1/1, deleted 0, type heartRate"));
    EXPECT_EQ(manager->lastSyncDate(), synced);
    EXPECT_EQ(localUUIDs(Kind::heartRate).size(), 1u);
    // In the other case the anchored query was made to fail, which removes the anchor, so there is
    // nothing to compare.
    if (c.other == Operation::samples) {
      EXPECT_EQ(manager->loadAnchor(Kind::heartRate), anchor);
    }
    control.clearFaults();
  }

  clock.advance(60);
  ASSERT_EQ(managerSyncNow(), std::nullopt);
  const auto local = localUUIDs(Kind::heartRate);
  EXPECT_EQ(std::count(local.begin(), local.end(), batch), 1);
  // The anchor moves only now that the batch is stored. Had it moved with the refused batch, the
  // next anchored query would have started past the sample.
  EXPECT_NE(manager->loadAnchor(Kind::heartRate), anchor);
  // The clock moved 60 seconds in each of the two cases and once more before this run: 3 * 60 =
  // 180.
  EXPECT_EQ(manager->lastSyncDate(), core::Date{kNow + 180});
}

// Deletions made between the last good anchored query and the full read after its failure are
// told by no query: the full read's result replaces what the local store holds of the kind.
TEST_F(CoordinatorRunsTest, AfterAFailedAnchoredQueryTheFullReadLosesNoDeletion) {
  // The import now reaches 300 days back. The ages below are in seconds, so 250 * 86400 is 250
  // days and falls inside it.
  moveImportStartBack(300);
  const std::string before = addHeartRate(60, 250 * 86400.0);
  const std::string between = addHeartRate(61, 240 * 86400.0);
  const std::string kept = addHeartRate(62, 230 * 86400.0);
  const std::string recent = addHeartRate(63, 600);
  ASSERT_EQ(syncNow(), std::nullopt);
  ASSERT_EQ(localUUIDs(Kind::heartRate).size(), 4u);
  // Older than the import start: no query reaches it, so no read can tell it is gone.
  const auto ancient = plantLocalHeartRate(58, 400);

  // Its deletion would have been told by the query that fails next. That failure removes the
  // anchor, and with it the point from which the deletion could be reported.
  removeFromStore(before);
  ASSERT_TRUE(armFault(Operation::anchored, healthstore::kHeartRate, 1));
  ASSERT_TRUE(syncNow());
  ASSERT_FALSE(manager->loadAnchor(Kind::heartRate));
  // Deleted while the kind has no anchor at all, so no anchored query will name it; only its
  // absence from the full read gives it away.
  removeFromStore(between);

  ChangeRecorder changes;
  ASSERT_EQ(syncNow(), std::nullopt);
  // Both deleted samples are gone, while the planted one stays: it is older than the import start,
  // so its absence from the read is no sign of deletion.
  std::vector<std::string> expected{kept, recent, ancient.uuid};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(localUUIDs(Kind::heartRate), expected);
  EXPECT_TRUE(manager->loadAnchor(Kind::heartRate)) << "incremental again";
  EXPECT_FALSE(changes.kinds().empty());
}

// A start that finds the local file damaged sets it aside; the new file is filled by a full read
// of every kind, whatever anchors the old one left.
TEST_F(CoordinatorRunsTest, ADamagedLocalCopyIsImportedWholeAtTheNextSync) {
  moveImportStartBack(300);
  const std::string old = addHeartRate(60, 250 * 86400.0);
  const std::string recent = addHeartRate(70, 600);
  const std::string steps =
      saveFrom(watchApp(), healthstore::QuantitySample::make(
                               *healthstore::SampleType::quantityType(healthstore::kStepCount),
                               healthstore::Quantity(healthstore::Unit::count(), 8518),
                               core::Date{kNow - 7200}, core::Date{kNow - 3600}));
  ASSERT_EQ(syncNow(), std::nullopt);
  ASSERT_TRUE(manager->loadAnchor(Kind::heartRate));

  // Closes the shared local store so that its file can be replaced; the next use of shared() opens
  // whatever is on disk then.
  Tavrillon_HealthDataStore_QX::resetShared();
  // SQLite keeps recent writes in a "-wal" file and removes it when the last connection closes
  // normally. With none left, the write below replaces all of the database.
  ASSERT_FALSE(std::filesystem::exists(Tavrillon_HealthDataStore_QX::storeURL().string() + "-wal"));
  // A SQLite file starts with a fixed header, which 8192 times 'x' lacks, so the open fails with
  // "file is not a database".
  core::testing::writeFile(Tavrillon_HealthDataStore_QX::storeURL(), std::string(8192, 'x'));
  core::LogCapture log;
  ASSERT_EQ(syncNow(), std::nullopt);
  EXPECT_TRUE(log.contains("[HealthKit] Local store damaged (file is not a database): set aside"));
  std::vector<std::string> expected{old, recent};
  std::sort(expected.begin(), expected.end());
  // The anchors of the first sync were still stored, and a run from them would have found nothing
  // new. That both samples are back shows the run read from the import start instead.
  EXPECT_EQ(localUUIDs(Kind::heartRate), expected);
  EXPECT_EQ(localUUIDs(Kind::stepCount), std::vector<std::string>{steps});
  // The mark is cleared for every kind, also for those of which the store holds no sample.
  for (const Kind kind : kTavrillon_HealthDataType_QX_allCases) {
    EXPECT_FALSE(Tavrillon_HealthDataStore_QX::shared()->needsFullImport(kind)) << rawValue(kind);
  }

  // From then on the runs go on from their anchors.
  const auto queries = healthstore::testing::executedQueries().size();
  ASSERT_EQ(syncNow(), std::nullopt);
  const auto all = healthstore::testing::executedQueries();
  // Starts at the number of queries made before the last run, so only the queries of that run are
  // looked at.
  for (std::size_t i = queries; i < all.size(); ++i) {
    if (all[i].operation == Operation::anchored && all[i].type == healthstore::kHeartRate) {
      EXPECT_TRUE(all[i].withAnchor);
    }
  }
}

// A local file another program holds at launch fails the runs, which keep their anchors and the
// last-sync time, until it is free: the next run opens it and does the work.
TEST_F(CoordinatorRunsTest, ALockedLocalCopyIsTriedAgainAtEveryRunAndForegroundEntry) {
  addHeartRate(70, 600);
  ASSERT_EQ(managerSyncNow(), std::nullopt);
  const auto synced = manager->lastSyncDate();
  const auto anchor = manager->loadAnchor(Kind::heartRate);
  const std::string later = addHeartRate(72, 300);

  Tavrillon_HealthDataStore_QX::resetShared();
  {
    // Taken after the shared store was closed and before anything opens it again, so the first
    // open already meets the lock.
    health_testing::LocalFileLock lock(Tavrillon_HealthDataStore_QX::storeURL());
    core::LogCapture log;
    for (int run = 0; run < 2; ++run) {
      // The clock moves before each run, so a sync time wrongly kept by a failed run would differ
      // from the earlier one.
      clock.advance(60);
      ASSERT_TRUE(managerSyncNow());
    }
    EXPECT_TRUE(log.contains("[HealthKit] Core Data store failed: database is locked"));
    EXPECT_TRUE(
        log.contains("[HealthKit] Reconcile heartRate failed: The local sample store did not take "
                     "the samples."));
    EXPECT_FALSE(log.contains("[HealthKit] Reconciled"));
    EXPECT_FALSE(log.contains("[HealthKit] Anchored sync converted"));
    EXPECT_EQ(manager->lastSyncDate(), synced);
    // The anchored query itself succeeded and only storing its result failed, so the anchor stays
    // and the next run asks for the same changes again.
    EXPECT_EQ(manager->loadAnchor(Kind::heartRate), anchor);
  }
  clock.advance(60);
  ASSERT_EQ(managerSyncNow(), std::nullopt);
  EXPECT_EQ(localUUIDs(Kind::heartRate).size(), 2u);
  // Two failed runs and a good one, each 60 seconds on: 3 * 60 = 180.
  EXPECT_EQ(manager->lastSyncDate(), core::Date{kNow + 180});

  // Without a sync, the next foreground entry opens it.
  Tavrillon_HealthDataStore_QX::resetShared();
  health_testing::LocalFileLock lock(Tavrillon_HealthDataStore_QX::storeURL());
  // This first use tries the open and fails against the lock. The store object stays, unloaded,
  // for the foreground entry to try again.
  ASSERT_FALSE(Tavrillon_HealthDataStore_QX::shared()->isLoaded());
  lock.release();
  // The notification alone is enough to open the file. Reading the window again takes more, namely
  // a visit elsewhere before the return.
  core::NotificationCenter::defaultCenter().post(
      views::kApplicationWillEnterForegroundNotification);
  waitForQueues();
  EXPECT_TRUE(Tavrillon_HealthDataStore_QX::shared()->isLoaded());
  EXPECT_EQ(localUUIDs(Kind::heartRate).size(), 2u);
}

// A window of several thousand objects, saved out of time order by two sources, some with a
// device and metadata and some without, is stored a batch at a time.
TEST_F(CoordinatorRunsTest, AWindowOfManyBatchesIsStoredAsTheStoreHoldsIt) {
  constexpr int kCount = 5000;
  const auto heart = *healthstore::SampleType::quantityType(healthstore::kHeartRate);
  // Kept apart because a save is made in the name of one source. Every fifth object goes to the
  // phone, which makes 1000 for it and 4000 for the watch.
  std::vector<std::shared_ptr<const healthstore::Sample>> watch;
  std::vector<std::shared_ptr<const healthstore::Sample>> phone;
  for (int i = 0; i < kCount; ++i) {
    // 7919 shares no factor with 5000, so each minute offset comes up exactly once but out of
    // order: i = 1 gives 2919, i = 2 gives 838. The 30 seconds keep the newest sample before kNow,
    // and the oldest is about three and a half days back.
    const core::Date at{kNow - 60.0 * ((i * 7919) % kCount) - 30};
    healthstore::Metadata metadata;
    // Metadata goes by threes, the device by twos and the source by fives. These have no common
    // factor, so all their combinations turn up within 30 objects.
    if (i % 3 == 0) metadata.emplace(healthstore::kMetadataKeySyncVersion, i);
    auto object = healthstore::QuantitySample::make(
        heart, healthstore::Quantity(healthstore::Unit::countPerMinute(), 50 + i % 90), at, at,
        i % 2 ? std::optional(healthstore::Device{"Watch", "", "W7"}) : std::nullopt,
        std::move(metadata));
    (i % 5 ? watch : phone).push_back(std::move(object));
  }
  // save returns a variant, and only this alternative means the objects were stored.
  ASSERT_TRUE(std::holds_alternative<healthstore::detail::Database::SaveResult>(
      control.save(watchApp(), watch)));
  ASSERT_TRUE(std::holds_alternative<healthstore::detail::Database::SaveResult>(
      control.save({"com.example.phone", "Phone", "17.1", "iPhone15,2"}, phone)));
  core::LogCapture log;
  ASSERT_EQ(syncNow(), std::nullopt);
  EXPECT_TRUE(log.contains("[HealthKit] Reconciled 5000/5000 heartRate samples"));

  // Converts the store's objects with the coordinator's own makeSample and compares them with the
  // local samples by uuid, so the order in which either side lists them does not matter.
  auto expectLocalEqualsStore = [&] {
    std::map<std::string, Tavrillon_HealthSample_QX> expected;
    const auto objects = control.objects();
    ASSERT_TRUE(objects);
    for (const auto& object : *objects) {
      if (object->sampleType().identifier() != healthstore::kHeartRate) continue;
      auto sample = Coordinator::makeSample(*object, Kind::heartRate);
      ASSERT_TRUE(sample);
      // std::move is only a cast here: the pair builds its key first, copying the uuid, and moves
      // the sample afterwards.
      expected.emplace(sample->uuid, std::move(*sample));
    }
    std::map<std::string, Tavrillon_HealthSample_QX> held;
    for (auto& sample : Tavrillon_HealthDataStore_QX::shared()->samples(Kind::heartRate))
      held.emplace(sample.uuid, std::move(sample));
    EXPECT_EQ(held.size(), std::size_t{kCount});
    EXPECT_TRUE(held == expected);
  };
  expectLocalEqualsStore();

  // Back from elsewhere: the window is read again and found stored as it is, but for a sample
  // that only the local store holds.
  plantLocalHeartRate(64, 1);
  comeBackToTheForeground();
  // Sets the counters back so that the row count below covers the second run alone, without the
  // 5000 rows of the first.
  Tavrillon_HealthDataStore_QX::shared()->resetStatistics();
  ASSERT_EQ(syncNow(), std::nullopt);
  EXPECT_EQ(windowReads(), 2u);
  // All 5000 samples were read again, yet none was written, because each equalled the stored row.
  // Taking out the planted sample does not count as a row written.
  EXPECT_EQ(Tavrillon_HealthDataStore_QX::shared()->statistics().rowsWritten, 0u);
  expectLocalEqualsStore();
}

TEST_F(CoordinatorRunsTest, LogLinesCountWhatWasReceivedAndConverted) {
  addHeartRate(70, 600);
  addHeartRate(71, 500);
  core::LogCapture log;
  ASSERT_EQ(syncNow(), std::nullopt);
  EXPECT_TRUE(log.contains("[HealthKit] Reconciled 2/2 heartRate samples"));
  // A kind with nothing in its window still gets its line, with zeros.
  EXPECT_TRUE(log.contains("[HealthKit] Reconciled 0/0 sleep samples"));
  // The first anchored query has no anchor to start from, so it returns the two samples the
  // reconcile has already read, and both lines count two.
  EXPECT_TRUE(log.contains("[HealthKit] Anchored sync converted 2/2, deleted 0, type heartRate"));
}

// The application's record written while a run's reconciles wait for their replies: their
// earlier reads take its new local copy out again until the anchored queries bring it back, and a
// delete in between must still reach the record's object.
TEST_F(CoordinatorRunsTest, ARecordDeletedWhileARunHasTakenOutItsLocalCopyLeavesTheStore) {
  // Both holds are needed: the first keeps the window replies back while the record is saved, the
  // second stops the run between its reconciles and the anchored results.
  healthstore::testing::holdReplies(Operation::samples);
  healthstore::testing::holdReplies(Operation::anchored);
  SyncAnswers answers;
  const std::size_t before = sampleQueries();
  coordinator()->sync(answers.completion(0));
  // From here on the window replies are settled and cannot contain the record saved next.
  letEveryPieceBeAsked(before);
  manager->save(Tavrillon_HealthAppRecord_QX{"gl", Kind::bloodGlucose, 5.5, std::nullopt,
                                             core::Date{kNow - 300}});
  waitForQueues();
  ASSERT_EQ(control.objects()->size(), 1u);
  // The reconciles now finish with replies that lack the record and take out its local copy.
  // Waiting for the seven anchored replies stops the run in that state.
  healthstore::testing::stopHoldingReplies(Operation::samples);
  waitHeld(Operation::anchored, 7);

  std::optional<std::optional<Failure>> deleted;
  // At this moment the local store cannot lead the delete to the object, so it has to find the
  // object some other way, and still report success.
  manager->deleteRecord("gl", [&](std::optional<Failure> e) { deleted = e; });
  waitForQueues();
  healthstore::testing::stopHoldingReplies(Operation::anchored);
  waitForQueues();
  ASSERT_EQ(answers.answers().size(), 1u);
  ASSERT_TRUE(deleted);
  EXPECT_EQ(*deleted, std::nullopt);
  EXPECT_TRUE(control.objects()->empty());
  // The anchored queries had read the object before it went; the next run tells them it is gone.
  ASSERT_EQ(syncNow(), std::nullopt);
  EXPECT_TRUE(Tavrillon_HealthDataStore_QX::shared()->samplesForAppRecord("gl").empty());
}

// Objects as the platform returns them.
class MakeSampleTest : public ::testing::Test {
 protected:
  using Kind = Tavrillon_HealthDataType_QX;
  static constexpr double kAt = 1789473600;

  // The lookup may come back empty and is dereferenced without a check, so pass only identifiers
  // the library knows.
  static healthstore::SampleType type(const char* identifier) {
    return *healthstore::SampleType::withIdentifier(identifier);
  }
  // The unit string must likewise be one the library can parse, since the parsed result is
  // dereferenced directly.
  static std::shared_ptr<const healthstore::QuantitySample> quantity(const char* identifier,
                                                                     double value,
                                                                     const char* unit) {
    return healthstore::ObjectFactory::quantitySample(
        fields(), type(identifier),
        healthstore::Quantity(*healthstore::Unit::fromString(unit), value));
  }
  // The values are picked to show what conversion changes: the lower-case uuid comes out in
  // capitals, and the sync identifier "Tavrillon.rec-7" gives the record id "rec-7". The missing
  // product type and the empty manufacturer both have to come out as absent.
  static healthstore::ObjectFactory::Fields fields() {
    return {"5e1a0c3b-1111-4abc-8def-0123456789ab",
            {{healthstore::kMetadataKeySyncIdentifier, "Tavrillon.rec-7"},
             {healthstore::kMetadataKeySyncVersion, 3}},
            {{"Watch App", "com.example.watchapp"}, "10.1", std::nullopt},
            healthstore::Device{"Watch", "", "Watch7,1"},
            core::Date{kAt - 60},
            core::Date{kAt}};
  }
  // The systolic member is always there; leaving out the diastolic one gives a reading that must
  // be refused.
  static std::shared_ptr<const healthstore::Correlation> pressure(bool withDiastolic) {
    std::vector<std::shared_ptr<const healthstore::QuantitySample>> members{
        quantity(healthstore::kBloodPressureSystolic, 121, "mmHg")};
    if (withDiastolic)
      members.push_back(quantity(healthstore::kBloodPressureDiastolic, 79, "mmHg"));
    return healthstore::ObjectFactory::correlation(fields(), type(healthstore::kBloodPressure),
                                                   std::move(members));
  }
};

TEST_F(MakeSampleTest, EachKindConvertsItsObjectsInItsUnit) {
  struct Case {
    const char* name;
    std::shared_ptr<const healthstore::Sample> object;
    Kind kind;
    std::optional<double> value;
    std::optional<double> secondary;
    std::optional<std::string> unit;
    std::optional<std::int32_t> stage;
  };
  const auto sleep = healthstore::ObjectFactory::categorySample(
      fields(), type(healthstore::kSleepAnalysis),
      static_cast<int>(healthstore::SleepAnalysis::asleepDeep));
  // Values are expected in the unit the sample is kept in: 0.042 s becomes 42 ms, and 41.84 kJ at
  // 4.184 kJ to the kilocalorie becomes 10 kcal. Sleep has no value, only the number of its stage,
  // here 4.
  const Case cases[] = {
      {"heart rate", quantity(healthstore::kHeartRate, 72, "count/min"), Kind::heartRate, 72,
       std::nullopt, "count/min", std::nullopt},
      {"blood pressure", pressure(true), Kind::bloodPressure, 121, 79, "mmHg", std::nullopt},
      {"glucose", quantity(healthstore::kBloodGlucose, 90, "mg/dL"), Kind::bloodGlucose,
       4.994949551009535, std::nullopt, "mmol/L", std::nullopt},
      {"variability given in seconds", quantity(healthstore::kHeartRateVariabilitySDNN, 0.042, "s"),
       Kind::heartRateVariability, 42, std::nullopt, "ms", std::nullopt},
      {"steps", quantity(healthstore::kStepCount, 812, "count"), Kind::stepCount, 812, std::nullopt,
       "count", std::nullopt},
      {"energy given in kilojoules", quantity(healthstore::kActiveEnergyBurned, 41.84, "kJ"),
       Kind::activeEnergyBurned, 10, std::nullopt, "kcal", std::nullopt},
      {"sleep", sleep, Kind::sleep, std::nullopt, std::nullopt, "sleepStage", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.object);
    const auto sample = Tavrillon_HealthSyncCoordinator_QX::makeSample(*c.object, c.kind);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->dataType, c.kind);
    if (c.value) {
      ASSERT_TRUE(sample->value);
      // Unit conversion in floating point may be off in the last digits, hence the tiny tolerance.
      EXPECT_NEAR(*sample->value, *c.value, 1e-12);
    } else {
      EXPECT_FALSE(sample->value);
    }
    EXPECT_EQ(sample->secondaryValue, c.secondary);
    EXPECT_EQ(sample->unit, c.unit);
    EXPECT_EQ(sample->sleepStage, c.stage);
    EXPECT_EQ(sample->uuid, "5E1A0C3B-1111-4ABC-8DEF-0123456789AB");
    EXPECT_EQ(sample->startDate, core::Date{kAt - 60});
    EXPECT_EQ(sample->endDate, core::Date{kAt});
    EXPECT_EQ(sample->sourceName, "Watch App");
    EXPECT_EQ(sample->sourceBundleIdentifier, "com.example.watchapp");
    EXPECT_EQ(sample->sourceVersion, "10.1");
    EXPECT_FALSE(sample->sourceProductType);
    EXPECT_EQ(sample->deviceName, "Watch");
    EXPECT_FALSE(sample->deviceManufacturer) << "an empty property is absent";
    EXPECT_EQ(sample->deviceModel, "Watch7,1");
    EXPECT_EQ(sample->appRecordID, "rec-7");
    EXPECT_FALSE(sample->deleted);
    ASSERT_TRUE(sample->metadataData);
    const auto metadata = sys::unarchivedObject(*sample->metadataData);
    ASSERT_TRUE(metadata);
    // The metadata is kept as an archive, so it is read back before comparing; this also shows
    // that the number survives the round trip.
    EXPECT_EQ((*metadata)[healthstore::kMetadataKeySyncVersion], 3);
  }
  // The glucose conversion divides exactly as written.
  const auto glucose = Tavrillon_HealthSyncCoordinator_QX::makeSample(
      *quantity(healthstore::kBloodGlucose, 90, "mg/dL"), Kind::bloodGlucose);
  EXPECT_EQ(glucose->value, 4.994949551009535);
}

TEST_F(MakeSampleTest, ObjectsOfAnotherClassOrAnIncompleteReadingAreNotConverted) {
  struct Case {
    const char* name;
    std::shared_ptr<const healthstore::Sample> object;
    Kind kind;
  };
  // The object must fit the kind in class and in measured type. Steps as heart rate is the closest
  // miss: the class is right, while the type and unit are not.
  const Case cases[] = {
      {"pressure without its diastolic member", pressure(false), Kind::bloodPressure},
      {"a quantity as blood pressure", quantity(healthstore::kHeartRate, 72, "count/min"),
       Kind::bloodPressure},
      {"a quantity as sleep", quantity(healthstore::kStepCount, 10, "count"), Kind::sleep},
      {"a reading as heart rate", pressure(true), Kind::heartRate},
      {"steps as heart rate", quantity(healthstore::kStepCount, 10, "count"), Kind::heartRate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.object);
    // An object that does not fit gives an empty result, so a caller can skip it instead of
    // storing a sample with wrong fields.
    EXPECT_FALSE(Tavrillon_HealthSyncCoordinator_QX::makeSample(*c.object, c.kind));
  }
  // An object without metadata archives an empty dictionary; one of another source has no
  // record id.
  const auto bare = healthstore::QuantitySample::make(
      type(healthstore::kHeartRate), healthstore::Quantity(healthstore::Unit::countPerMinute(), 60),
      core::Date{kAt}, core::Date{kAt});
  const auto sample = Tavrillon_HealthSyncCoordinator_QX::makeSample(*bare, Kind::heartRate);
  ASSERT_TRUE(sample && sample->metadataData);
  EXPECT_EQ(sys::unarchivedObject(*sample->metadataData), core::Value::object());
  EXPECT_FALSE(sample->appRecordID);
  EXPECT_FALSE(sample->deviceName);
}

// The reconcile converts a window's objects one after another into the same few samples: none may
// keep a field of the object before.
TEST_F(MakeSampleTest, ASampleConvertedIntoAgainHoldsOnlyTheLastObject) {
  // The counterpart of the usual fields: no metadata, device or source version, but a product
  // type, which the others lack. Anything left over in either direction shows up.
  auto other = fields();
  other.uuid = "0a0b0c0d-2222-4abc-8def-0123456789ab";
  other.metadata = {};
  other.sourceRevision = {{"Phone", "com.example.phone"}, std::nullopt, "iPhone15,2"};
  other.device = std::nullopt;
  const auto plain = healthstore::ObjectFactory::quantitySample(
      other, type(healthstore::kHeartRate),
      healthstore::Quantity(healthstore::Unit::countPerMinute(), 58));
  // Full and bare objects take turns, as do the kinds. The plain heart rate after the sleep object
  // would show a leftover stage or record id, and the one after it, a pressure reading, a leftover
  // product type.
  const std::pair<std::shared_ptr<const healthstore::Sample>, Kind> objects[] = {
      {quantity(healthstore::kHeartRate, 72, "count/min"), Kind::heartRate},
      {plain, Kind::heartRate},
      {pressure(true), Kind::bloodPressure},
      {healthstore::ObjectFactory::categorySample(
           fields(), type(healthstore::kSleepAnalysis),
           static_cast<int>(healthstore::SleepAnalysis::awake)),
       Kind::sleep},
      {plain, Kind::heartRate},
      {pressure(true), Kind::bloodPressure},
  };
  // Made once outside the loop, so each conversion starts from what the one before left in it.
  Tavrillon_HealthSample_QX reused;
  for (std::size_t i = 0; i < std::size(objects); ++i) {
    SCOPED_TRACE(i);
    const auto& [object, kind] = objects[i];
    ASSERT_TRUE(object);
    ASSERT_TRUE(Tavrillon_HealthSyncCoordinator_QX::makeSampleInto(*object, kind, reused));
    // The measure is a sample made afresh from the same object. makeSample returns an optional,
    // and a plain sample equals it only if it holds a value, so a refused conversion fails here
    // too.
    EXPECT_EQ(reused, Tavrillon_HealthSyncCoordinator_QX::makeSample(*object, kind));
  }
}

}  // namespace
