/*
 * Checks when observer queries are updated: after commits on this or another connection, in the
 * background, under a fault, and once the query or store is gone. The fixture holds observer
 * replies back, so a test changes the store, calls settle, counts the held updates and then lets
 * them run with deliver. Recorder counts what reaches the handler and keeps the completions
 * unanswered until completeAll. Time is virtual, so polling and the hourly limit move on only when
 * a test advances the clock.
 */
#include <condition_variable>
#include <mutex>

#include "platform/core/clock.h"
#include "platform/core/notification_center.h"
#include "platform/views/application.h"
#include "tests/platform/healthstore/store_fixture.h"

namespace healthstore::testing {
namespace {

// Counts the updates an observer query gets and keeps their completion handlers.
class Recorder {
 public:
  // The handler captures a bare pointer, so the Recorder must be alive whenever an update runs.
  // Count, completion and error change under one lock, so a waiter that sees the new count also
  // finds the completion and error that came with it.
  ObserverQuery::UpdateHandler handler() {
    return [this](std::shared_ptr<ObserverQuery>, std::function<void()> completion,
                  std::optional<Error> error) {
      std::lock_guard lock(mutex_);
      ++updates_;
      completions_.push_back(std::move(completion));
      errors_.push_back(error);
      changed_.notify_all();
    };
  }
  // The count only grows, so asking for a total that has already been reached returns at once.
  bool waitFor(int updates) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return updates_ >= updates; });
    return true;
  }
  int updates() {
    std::lock_guard lock(mutex_);
    return updates_;
  }
  // The completions are swapped out under the lock but called after it is released, so one that
  // leads straight to another update does not meet a mutex this thread still holds. The swap also
  // leaves the list empty, so a second call does not answer the same update again.
  void completeAll() {
    std::vector<std::function<void()>> taken;
    {
      std::lock_guard lock(mutex_);
      taken.swap(completions_);
    }
    for (auto& c : taken) c();
  }
  // Updates without an error add an empty entry too, so nullopt means either that nothing has
  // arrived or that the latest update succeeded.
  std::optional<Error> lastError() {
    std::lock_guard lock(mutex_);
    return errors_.empty() ? std::nullopt : errors_.back();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int updates_ = 0;
  std::vector<std::function<void()>> completions_;
  std::vector<std::optional<Error>> errors_;
};

class ObserverTest : public StoreTest {
 protected:
  void SetUp() override {
    grant("com.example.app", {kHeartRate, kStepCount});
    grant("com.example.other", {kHeartRate});
    store = open();
    // Holding starts before a test can execute an observer query, so even the first update after
    // execute is caught and can be counted.
    holdReplies(Operation::observer);
  }

  // A test may ignore the returned query and still get its updates; it is needed only to stop the
  // query later.
  std::shared_ptr<ObserverQuery> observe(const char* typeId, Recorder& recorder) {
    auto query = std::make_shared<ObserverQuery>(type(typeId), std::nullopt, recorder.handler());
    store->execute(query);
    return query;
  }

  // Everything this store's earlier calls set off on the database queue has been handed out
  // once a query sent after them answers.
  void settle() { samples(*store, kStepCount); }

  // Lets the waiting updates run and waits until the recorder has seen `total`.
  void deliver(Recorder& recorder, int total) {
    // The total counts from the Recorder's creation, not from the last delivery: a second single
    // update is awaited with 2. The release names only the operation, so it is not limited to this
    // recorder's query.
    releaseReplies(Operation::observer);
    ASSERT_TRUE(recorder.waitFor(total));
  }

  void enterBackground() {
    // The notification alone tells the store about the change; the test runs no application that
    // really moves to the background.
    core::NotificationCenter::defaultCenter().post(
        views::kApplicationDidEnterBackgroundNotification);
  }
  void enterForeground() {
    core::NotificationCenter::defaultCenter().post(
        views::kApplicationWillEnterForegroundNotification);
  }

  Outcome enableBackground(const char* typeId, BackgroundFrequency frequency) {
    Await<Outcome> reply;
    auto set = reply.setter();
    store->enableBackgroundDelivery(type(typeId), frequency,
                                    [set](bool ok, std::optional<Error> e) {
                                      set({ok, e});
                                    });
    return reply.get();
  }

  // Declared before the store, so virtual time is in force before the store opens and until after
  // its destructor has run.
  core::VirtualClockScope clock;
  std::unique_ptr<HealthStore> store;
};

TEST_F(ObserverTest, UpdatesFollowChangesOfItsTypeThatTheClientMaySeeCoalescedAndStopWithIt) {
  Recorder hr;
  auto query = observe(kHeartRate, hr);
  settle();
  EXPECT_EQ(heldReplyCount(Operation::observer), 1u) << "one update soon after execute";

  ASSERT_TRUE(save(*store, heartRate(70, kT0)).success);
  settle();
  EXPECT_EQ(heldReplyCount(Operation::observer), 1u) << "rides along with the waiting update";
  deliver(hr, 1);
  // An update counts as open from its delivery until its completion handler is called, which is
  // why completeAll empties this list.
  EXPECT_EQ(openObserverCompletions(), std::vector<std::string>{kHeartRate});
  hr.completeAll();
  EXPECT_TRUE(openObserverCompletions().empty());

  auto other = open("com.example.other");
  struct Step {
    const char* name;
    std::function<void()> change;
    std::size_t updates;
  };
  // The order matters: the deletion needs the application's own samples saved earlier, and the
  // last step takes away heart-rate read access, which would hide the other application's readable
  // save if it came first.
  const Step steps[] = {
      {"own save", [&] { save(*store, heartRate(71, kT0)); }, 1},
      {"another type", [&] { save(*store, quantity(kStepCount, 9, "count", kT0)); }, 0},
      {"another application, readable", [&] { save(*other, heartRate(72, kT0)); }, 1},
      {"own deletion", [&] { remove(*store, kHeartRate, std::nullopt); }, 1},
      {"another application, not readable",
       [&] {
         control().setAccess("com.example.app", kHeartRate, std::nullopt, AccessStatus::denied);
         save(*other, heartRate(73, kT0));
       },
       0},
  };
  int total = 1;
  for (const auto& step : steps) {
    step.change();
    settle();
    EXPECT_EQ(heldReplyCount(Operation::observer), step.updates) << step.name;
    // Three of the five steps cause an update, so total goes from 1 to 4. Steps without one leave
    // nothing to release.
    if (step.updates) deliver(hr, total += static_cast<int>(step.updates));
  }

  store->stop(query);
  save(*store, heartRate(74, kT0));
  settle();
  // Were an update still held for the stopped query, this release would let it reach the recorder
  // and raise the count checked below.
  releaseReplies(Operation::observer);
  settle();
  EXPECT_EQ(hr.updates(), total) << "none after stop";
}

TEST_F(ObserverTest, CommitsOfAnotherConnectionAreFoundByPolling) {
  Recorder hr;
  auto query = observe(kHeartRate, hr);
  settle();
  deliver(hr, 1);

  // A second connection to the same file, as the health tool's process has.
  auto elsewhere = std::make_unique<HealthStore>(
      HealthStore::Options{dir.path() / ".", app("com.example.other"), false});
  ASSERT_TRUE(save(*elsewhere, heartRate(70, kT0)).success);
  settle();
  // The other connection's commit is found only when this store next looks, and virtual time
  // stands still until the advance below.
  EXPECT_EQ(heldReplyCount(Operation::observer), 0u) << "not before the next look";
  clock.advance(0.5);
  settle();
  EXPECT_EQ(heldReplyCount(Operation::observer), 1u);
  deliver(hr, 2);

  clock.advance(0.5);
  settle();
  EXPECT_EQ(heldReplyCount(Operation::observer), 0u) << "nothing new";
}

TEST_F(ObserverTest, InTheBackgroundOnlyBackgroundTypesUpdateAtMostOncePerPeriod) {
  // Only heart rate is enabled; step count stays without background delivery, so the two types can
  // be compared side by side.
  ASSERT_TRUE(enableBackground(kHeartRate, BackgroundFrequency::hourly).success);
  Recorder hr, steps;
  observe(kHeartRate, hr);
  observe(kStepCount, steps);
  settle();
  // One release frees the first update of both queries, so both recorders are waited for here
  // instead of through deliver.
  releaseReplies(Operation::observer);
  ASSERT_TRUE(hr.waitFor(1) && steps.waitFor(1));
  hr.completeAll();
  steps.completeAll();

  enterBackground();
  save(*store, heartRate(70, kT0));
  save(*store, quantity(kStepCount, 9, "count", kT0));
  settle();
  EXPECT_EQ(heldReplyCount(Operation::observer), 1u) << "heart rate at once, steps wait";
  deliver(hr, 2);
  hr.completeAll();

  save(*store, heartRate(71, kT0));
  settle();
  EXPECT_EQ(heldReplyCount(Operation::observer), 0u) << "within the hour";
  // The clock has not moved since the last heart-rate update, so 3599 seconds fall one short of
  // the hour and the next second completes it. The save made in between is kept waiting, not lost.
  clock.advance(3599);
  settle();
  EXPECT_EQ(heldReplyCount(Operation::observer), 0u);
  clock.advance(1);
  settle();
  EXPECT_EQ(heldReplyCount(Operation::observer), 1u) << "once the hour is up";
  deliver(hr, 3);
  hr.completeAll();

  enterForeground();
  settle();
  // The step count saved in the background was held over until now. Heart rate has nothing
  // outstanding, so its count stays at 3.
  EXPECT_EQ(heldReplyCount(Operation::observer), 1u) << "steps once back in the foreground";
  deliver(steps, 2);
  EXPECT_EQ(hr.updates(), 3);

  auto refused = enableBackground(kBloodPressure, BackgroundFrequency::immediate);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->localizedDescription,
            "Invalid argument: correlation types do not support background delivery");
}

TEST_F(ObserverTest, ThreeUnansweredBackgroundUpdatesStopDeliveryUntilEnabledAgain) {
  ASSERT_TRUE(enableBackground(kHeartRate, BackgroundFrequency::immediate).success);
  Recorder hr;
  observe(kHeartRate, hr);
  settle();
  deliver(hr, 1);
  hr.completeAll();

  enterBackground();
  // Immediate frequency lets each save cause an update without moving the clock. The totals
  // awaited are 2, 3 and 4, and as none of these updates is answered, missed reaches 3.
  for (int i = 0; i < 3; ++i) {
    save(*store, heartRate(70 + i, kT0));
    settle();
    deliver(hr, 2 + i);  // never answered
  }
  auto deliveries = control().backgroundDeliveries();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].missed, 3);

  save(*store, heartRate(80, kT0));
  settle();
  EXPECT_EQ(heldReplyCount(Operation::observer), 0u) << "stopped";
  EXPECT_TRUE(control().backgroundDeliveries()[0].stopped);

  ASSERT_TRUE(enableBackground(kHeartRate, BackgroundFrequency::immediate).success);
  save(*store, heartRate(81, kT0));
  settle();
  EXPECT_EQ(heldReplyCount(Operation::observer), 1u) << "enabled again";
  // One update at the start, three unanswered and this one make 5: the reading of 80 saved while
  // delivery was stopped brings no update of its own. Answering this one leaves missed at 0.
  deliver(hr, 5);
  hr.completeAll();
  EXPECT_EQ(control().backgroundDeliveries()[0].missed, 0);
}

TEST_F(ObserverTest, AnObserverFaultReachesTheUpdateHandler) {
  // The fault is in place before the query executes, so the very first update carries its error.
  ASSERT_TRUE(control().addFault(Fault{0, Operation::observer, std::string(kHeartRate),
                                       std::nullopt, 1, ErrorCode::databaseInaccessible}));
  Recorder hr;
  observe(kHeartRate, hr);
  settle();
  deliver(hr, 1);
  EXPECT_EQ(hr.lastError(), Error::make(ErrorCode::databaseInaccessible));
}

TEST_F(ObserverTest, NoUpdateRunsOnceTheStoreIsGone) {
  Recorder hr;
  observe(kHeartRate, hr);
  settle();
  // An update must really be waiting here, or the count of zero at the end would prove nothing.
  ASSERT_EQ(heldReplyCount(Operation::observer), 1u);
  store.reset();
  releaseReplies(Operation::observer);
  // The released update has run (and found no store to run for) before the count is read.
  finishReleasedReplies();
  EXPECT_EQ(hr.updates(), 0);
}

}  // namespace
}  // namespace healthstore::testing
