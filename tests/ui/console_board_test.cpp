#include "ui/console_board.h"

#include <gtest/gtest.h>

#include <thread>

#include "basics/console_log.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop.h"

namespace {

class ConsoleBoardTest : public ::testing::Test {
 protected:
  void SetUp() override { ZVConsoleBoard::resetShared(); }
  void TearDown() override { ZVConsoleBoard::resetShared(); }
};

TEST_F(ConsoleBoardTest, BoradIsOneConsole) {
  EXPECT_EQ(ZVConsoleBoard::borad(), ZVConsoleBoard::borad());
}

TEST_F(ConsoleBoardTest, LinesFromAnotherThreadReachTheHistoryOnTheMainQueue) {
  core::VirtualClockScope clock;
  auto board = ZVConsoleBoard::borad();
  std::thread worker([] { consoleLog("[HealthKit] from the sync queue"); });
  worker.join();
  // Stamped on the worker, appended only when the main queue runs.
  EXPECT_TRUE(board->historyLogs().empty());
  core::RunLoop::main().runPending();
  consoleLog("main line");
  core::RunLoop::main().runPending();

  // The virtual clock starts on 1 January 2024 UTC; the stamp is local time.
  const auto moment = core::Calendar::current().components(core::Date::now());
  EXPECT_EQ(board->historyLogs().text(), consoleEntry(moment, "[HealthKit] from the sync queue") +
                                             consoleEntry(moment, "main line"));
}

TEST_F(ConsoleBoardTest, CleanEmptiesTheHistoryAndCollectingGoesOn) {
  auto board = ZVConsoleBoard::borad();
  consoleLog("one");
  core::RunLoop::main().runPending();
  board->clean();
  EXPECT_TRUE(board->historyLogs().empty());
  consoleLog("two");
  core::RunLoop::main().runPending();
  EXPECT_EQ(board->historyLogs().count(), 1u);
}

TEST_F(ConsoleBoardTest, AReleasedConsoleNoLongerCollects) {
  std::weak_ptr<ZVConsoleBoard> weak = ZVConsoleBoard::borad();
  ZVConsoleBoard::resetShared();
  EXPECT_TRUE(weak.expired());
  consoleLog("nobody listens");
  core::RunLoop::main().runPending();
}

}  // namespace
