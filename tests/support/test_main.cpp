// The main function of every test program. A test program runs all its tests in one process (the
// start-up and exit of a sanitized process cost far more than most tests), so a watchdog stands in
// for a per-test time limit: when one test, or the process exit after the last one, runs longer
// than its limit, the watchdog names it and ends the process with status 124.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "platform/core/dispatch_queue.h"
#include "platform/core/run_loop.h"
#include "platform/core/time_limit.h"

namespace {

using Clock = std::chrono::steady_clock;

bool isDeathTestChild(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test")) return true;
  }
  return false;
}

// Everything a test writes goes under a folder of this process, removed when it ends: the system's
// temporary directory (TMPDIR) and the data directory (TAVRILLON_HOME) point into it, so that
// copies of one program can run side by side and nothing is left in the build tree or in /tmp.
// With TAV_KEEP_TEST_FILES set the folder stays (its name is printed), for the pictures the tests
// render.
class Scratch {
 public:
  Scratch(int argc, char** argv) {
    // A death test's child runs the program again; it keeps the folders of the test that started
    // it, which reads back what the child wrote.
    if (isDeathTestChild(argc, argv)) return;
    const char* argv0 = argv[0];
    std::string program = std::filesystem::path(argv0 != nullptr ? argv0 : "test").filename();
    std::string pattern = (std::filesystem::temp_directory_path() /
                           ("tav-" + program + "-" + std::to_string(::getpid()) + "-XXXXXX"))
                              .string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("test scratch folder");
      std::exit(EXIT_FAILURE);
    }
    path_ = pattern;
    ::setenv("TMPDIR", path_.c_str(), 1);
    ::setenv("TAVRILLON_HOME", (path_ / "home").c_str(), 1);
  }
  void remove() const {
    if (path_.empty()) return;
    if (std::getenv("TAV_KEEP_TEST_FILES") != nullptr) {
      std::fprintf(stderr, "test files kept in %s\n", path_.c_str());
      return;
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

 private:
  std::filesystem::path path_;
};

constexpr long kDefaultTestLimitSeconds = 120;
constexpr long kExitLimitSeconds = 60;

// Lives until the process ends (never destroyed), since its thread may still watch the exit
// while static objects are being torn down.
class Watchdog {
 public:
  // A death test sends the program's stderr into a file while its child runs, so the watchdog
  // keeps its own copy of the stream it started with.
  explicit Watchdog(const Scratch& scratch) : scratch_(scratch), report_(::fdopen(::dup(2), "w")) {
    if (report_ == nullptr) report_ = stderr;
    std::thread([this] { watch(); }).detach();
  }

  void arm(std::string what, long seconds) {
    std::lock_guard lock(mutex_);
    what_ = std::move(what);
    seconds_ = seconds;
    deadline_ = Clock::now() + std::chrono::seconds(seconds);
    ++generation_;
    armed_ = true;
    changed_.notify_all();
  }

  void disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
    ++generation_;
    changed_.notify_all();
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!armed_) {
        changed_.wait(lock);
        continue;
      }
      const auto generation = generation_;
      const auto deadline = deadline_;
      changed_.wait_until(lock, deadline, [&] { return generation_ != generation; });
      if (generation_ == generation && Clock::now() >= deadline) {
        std::fprintf(report_, "\n[  TIMEOUT ] %s did not finish within %ld s\n", what_.c_str(),
                     seconds_);
        std::fflush(report_);
        scratch_.remove();
        std::_Exit(124);
      }
    }
  }

  const Scratch& scratch_;
  std::FILE* report_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string what_;
  long seconds_ = 0;
  Clock::time_point deadline_;
  unsigned long generation_ = 0;
  bool armed_ = false;
};

class WatchdogListener : public testing::EmptyTestEventListener {
 public:
  WatchdogListener(Watchdog& watchdog, long seconds) : watchdog_(watchdog), seconds_(seconds) {}

  void OnTestStart(const testing::TestInfo& info) override {
    watchdog_.arm(std::string(info.test_suite_name()) + "." + info.name(), seconds_);
  }
  // What a case left on the main queue runs before the next case starts, so that no case counts
  // or runs another's leftovers.
  void OnTestEnd(const testing::TestInfo&) override {
    core::RunLoop::main().runPending();
    watchdog_.disarm();
  }

 private:
  Watchdog& watchdog_;
  long seconds_;
};

long testLimitSeconds() {
  if (const char* text = std::getenv("TAV_TEST_TIMEOUT")) {
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && seconds > 0) return seconds;
  }
  return kDefaultTestLimitSeconds;
}

}  // namespace

int main(int argc, char** argv) {
  static const Scratch& scratch = *new Scratch(argc, argv);  // the watchdog's, never destroyed
  const bool deathTestChild = isDeathTestChild(argc, argv);  // before GoogleTest takes its flags
  testing::InitGoogleMock(&argc, argv);
  static Watchdog& watchdog = *new Watchdog(scratch);  // never destroyed, see the class
  // GoogleTest owns and deletes its listeners; this one only refers to the watchdog.
  testing::UnitTest::GetInstance()->listeners().Append(
      new WatchdogListener(watchdog, testLimitSeconds()));
  // GoogleTest tells a death test's child no test events, so the child's one statement is
  // watched as a whole: a child that hangs must not outlive the test that started it.
  if (deathTestChild) {
    watchdog.arm("the death test's child of " + GTEST_FLAG_GET(filter), testLimitSeconds());
  }
  const int result = RUN_ALL_TESTS();
  watchdog.arm("the process exit after the last test", kExitLimitSeconds);
  // The queues' threads stop before static objects are destroyed: work a test left queued (a
  // frame still being handled, a delayed block) must not run against statics already gone.
  // However long the queues take: the watchdog names an exit that hangs.
  if (!core::DispatchQueue::finishAllBeforeExit(core::kNoTimeLimit)) {
    std::fflush(stdout);
    scratch.remove();
    std::_Exit(EXIT_FAILURE);
  }
  scratch.remove();
  return result;
}
