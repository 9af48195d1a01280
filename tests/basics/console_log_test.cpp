/*
 * Runs consoleLog once on a second thread while an observer of "zv_log_noti" records what it sees,
 * then checks that record together with the captured log.
 */
#include "basics/console_log.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/notification_center.h"

namespace {

TEST(ConsoleLog, PrintsTheLineThenPostsItSynchronouslyOnTheCallersThread) {
  core::LogCapture log;
  struct Seen {
    std::string object;
    bool printedFirst = false;
    bool userInfoEmpty = false;
    std::thread::id thread;
    int count = 0;
  } seen;
  auto token = core::NotificationCenter::defaultCenter().addObserver(
      "zv_log_noti", nullptr, [&](const core::Notification& n) {
        seen.object = std::any_cast<std::string>(n.object);
        seen.printedFirst = log.contains("[HealthKit] sync finished");
        seen.userInfoEmpty = n.userInfo.is_null();
        seen.thread = std::this_thread::get_id();
        ++seen.count;
      });

  // A thread other than the test's own shows that the observer runs where consoleLog was called,
  // not where it was registered.
  std::thread caller([] { consoleLog("[HealthKit] sync finished"); });
  // Taken before join(), since a joined thread no longer has an id.
  const auto callerId = caller.get_id();
  caller.join();

  // The observer writes `seen` without a lock; join() has ended that thread, so reading it here is
  // no race.
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.object, "[HealthKit] sync finished");
  EXPECT_TRUE(seen.printedFirst);
  EXPECT_TRUE(seen.userInfoEmpty);
  EXPECT_EQ(seen.thread, callerId);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[HealthKit] sync finished"});
}

}  // namespace
