#include "platform/core/notification_center.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/dispatch_queue.h"

namespace core {
namespace {

using Calls = std::vector<std::string>;

auto recorder(Calls& calls, std::string tag) {
  return [&calls, tag](const Notification& n) { calls.push_back(tag + ":" + n.name); };
}

TEST(NotificationCenter, DeliversByNameOnThePostersThreadWithObjectAndInfo) {
  NotificationCenter center;
  Calls calls;
  auto a = center.addObserver("ping", nullptr, recorder(calls, "a"));
  auto any = center.addObserver("", nullptr, recorder(calls, "any"));
  std::thread::id seenThread;
  int seenObject = 0;
  Value seenInfo;
  auto b = center.addObserver("ping", nullptr, [&](const Notification& n) {
    seenThread = std::this_thread::get_id();
    seenObject = std::any_cast<int>(n.object);
    seenInfo = n.userInfo;
  });
  std::thread([&] { center.post("ping", 7, Value{{"bpm", 72}}); }).join();
  center.post("pong");
  EXPECT_EQ(calls, (Calls{"a:ping", "any:ping", "any:pong"}));
  EXPECT_NE(seenThread, std::this_thread::get_id());
  EXPECT_EQ(seenObject, 7);
  EXPECT_EQ(seenInfo, (Value{{"bpm", 72}}));
}

TEST(NotificationCenter, TokensUnregisterWhenDestroyedResetOrReplaced) {
  NotificationCenter center;
  Calls calls;
  { auto gone = center.addObserver("n", nullptr, recorder(calls, "gone")); }
  auto reset = center.addObserver("n", nullptr, recorder(calls, "reset"));
  reset.reset();
  EXPECT_FALSE(reset.isActive());
  auto moved = center.addObserver("n", nullptr, recorder(calls, "moved"));
  ObserverToken holder = std::move(moved);
  EXPECT_TRUE(holder.isActive());
  auto replaced = center.addObserver("n", nullptr, recorder(calls, "replaced"));
  replaced = center.addObserver("n", nullptr, recorder(calls, "replacement"));
  center.post("n");
  EXPECT_EQ(calls, (Calls{"moved:n", "replacement:n"}));
}

TEST(NotificationCenter, AnObserverRemovedDuringAPostIsNotCalledAfterwards) {
  NotificationCenter center;
  Calls calls;
  ObserverToken second;
  auto first = center.addObserver("n", nullptr, [&](const Notification&) {
    calls.push_back("first");
    second.reset();
  });
  second = center.addObserver("n", nullptr, recorder(calls, "second"));
  center.post("n");
  EXPECT_EQ(calls, (Calls{"first"}));
}

TEST(NotificationCenter, BlocksMayAddRemoveAndPostFromInsideADelivery) {
  NotificationCenter center;
  Calls calls;
  ObserverToken added, self;
  self = center.addObserver("outer", nullptr, [&](const Notification&) {
    calls.push_back("outer");
    added = center.addObserver("inner", nullptr, recorder(calls, "added"));
    center.post("inner");
    self.reset();
  });
  center.post("outer");
  center.post("outer");
  EXPECT_EQ(calls, (Calls{"outer", "added:inner"}));
}

TEST(NotificationCenter, AnObserverAddedDuringAPostWaitsForTheNextOne) {
  NotificationCenter center;
  Calls calls;
  std::vector<ObserverToken> late;
  auto first = center.addObserver("n", nullptr, [&](const Notification&) {
    late.push_back(center.addObserver("n", nullptr, recorder(calls, "late")));
  });
  center.post("n");
  EXPECT_TRUE(calls.empty());
  center.post("n");
  EXPECT_EQ(calls, (Calls{"late:n"}));
}

TEST(NotificationCenter, QueueObserversRunOnTheirQueueUnlessRemovedFirst) {
  NotificationCenter center;
  auto queue = DispatchQueue::make("observer.queue");
  std::atomic<int> onQueue{0}, elsewhere{0};
  auto token = center.addObserver(
      "n", queue, [&](const Notification&) { (queue->isCurrent() ? onQueue : elsewhere)++; });
  center.post("n");
  queue->sync([] {});
  EXPECT_EQ(onQueue, 1);

  // Hold the queue so the next delivery is still waiting when the token goes.
  std::atomic<bool> release{false};
  queue->async([&] {
    while (!release) std::this_thread::yield();
  });
  center.post("n");
  token.reset();
  release = true;
  queue->sync([] {});
  EXPECT_EQ(onQueue, 1);
  EXPECT_EQ(elsewhere, 0);
}

TEST(NotificationCenter, ResetWaitsForACallRunningOnAnotherThread) {
  NotificationCenter center;
  ObserverToken token;
  std::atomic<bool> entered{false}, finished{false};
  token = center.addObserver("n", nullptr, [&](const Notification&) {
    entered = true;
    // The observer leaves the list inside reset(), before reset() waits for this call, so the
    // call goes on until reset() is under way.
    while (token.isActive()) std::this_thread::yield();
    finished = true;
  });
  std::thread poster([&] { center.post("n"); });
  while (!entered) std::this_thread::yield();
  std::thread remover([&] {
    token.reset();
    EXPECT_TRUE(finished);
  });
  remover.join();
  poster.join();
}

TEST(NotificationCenter, RemoveAllLeavesTokensInert) {
  NotificationCenter center;
  Calls calls;
  auto token = center.addObserver("n", nullptr, recorder(calls, "x"));
  center.removeAllObservers();
  center.post("n");
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(token.isActive());
  token.reset();
}

}  // namespace
}  // namespace core
