// A `tavrillon` told to go by a signal (a desktop logout's SIGTERM, Ctrl-C's SIGINT, a closed
// terminal's SIGHUP) ends as its quit does, headless and in the window: what the settings store
// still had to write is on disk, the exit status is 0, nothing is left half written, and the next
// start goes on from there.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/value.h"
#include "tests/durability/child.h"

namespace {

namespace fs = std::filesystem;

using durability_testing::Child;
using durability_testing::runChild;
using durability_testing::sanitizerReport;
using durability_testing::slurp;

struct SignalWay {
  const char* name;
  bool window;
  int signal;
};

void PrintTo(const SignalWay& way, std::ostream* out) {
  *out << way.name;
}

std::string describeStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by ") + ::strsignal(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

std::vector<std::string> temporariesUnder(const fs::path& directory) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(directory))
    if (e.path().filename().string().find(".tmp-") != std::string::npos)
      found.push_back(e.path().filename().string());
  return found;
}

class SignalTest : public ::testing::TestWithParam<SignalWay> {
 protected:
  SignalTest() {
    root_ = fs::temp_directory_path() /
            ("tav-signal-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::remove_all(root_);
    fs::create_directories(home());
    fs::create_directories(root_ / "shots");
  }
  ~SignalTest() override {
    if (!HasFailure()) fs::remove_all(root_);
  }

  fs::path home() const { return root_ / "home"; }

  std::vector<std::string> program(const std::string& script, bool window) const {
    std::vector<std::string> args{TAV_TAVRILLON,   "--script", script, "--data-dir",
                                  home().string(), "--lang",   "en-US"};
    if (!window) args.insert(args.begin() + 1, "--headless");
    return args;
  }

  fs::path root_;
};

TEST_P(SignalTest, OnTheFirstMeasuringScreenEndsTheRunAsAQuitAndTheNextStartGoesOn) {
  const SignalWay& way = GetParam();
  // The window needs no display of its own: SDL draws into memory when asked to by name.
  std::vector<std::string> env;
  if (way.window) env.push_back("SDL_VIDEODRIVER=offscreen");
  Child child(program(TAV_SOURCE_DIR "/tests/durability/first_start.script", way.window), env,
              root_ / "shots");
  ASSERT_TRUE(child.started());
  // The measuring screen has just shown: the first start's last settings (the tab bar's start
  // index, the first measurement's flag) wait to be written behind, and the script's day-long
  // wait has begun (the health store's status is printed just before it).
  ASSERT_TRUE(child.waitFor("firebase: heart_measure_show")) << child.output();
  ASSERT_TRUE(child.waitFor("\"backgroundDelivery\"")) << child.output();
  child.signal(way.signal);
  const int status = child.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << describeStatus(status) << "\n"
      << child.output().substr(child.output().size() -
                               std::min<std::size_t>(child.output().size(), 2000));
  EXPECT_EQ(sanitizerReport(child.output()), "");
  EXPECT_NE(child.output().find(std::string("[Shell] SIG") + ::sigabbrev_np(way.signal)),
            std::string::npos)
      << "the signal is named in the log";
  EXPECT_EQ(temporariesUnder(home()), std::vector<std::string>{});

  const auto defaults = core::parseJson(slurp(home() / "defaults.json"));
  ASSERT_TRUE(defaults && defaults->is_object()) << slurp(home() / "defaults.json");
  EXPECT_EQ(defaults->value("qxs_appStartupIndex", 0), 1);
  EXPECT_EQ(defaults->value("qxs_isFirstHeart", true), false);

  // A later start: the welcome guide is not shown again.
  const int again = runChild(program(TAV_SOURCE_DIR "/tests/durability/next_start.script", false),
                             {}, root_ / "shots", root_ / "next.log");
  EXPECT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << slurp(root_ / "next.log");
}

INSTANTIATE_TEST_SUITE_P(Ways, SignalTest,
                         ::testing::Values(SignalWay{"headless_SIGTERM", false, SIGTERM},
                                           SignalWay{"headless_SIGINT", false, SIGINT},
                                           SignalWay{"headless_SIGHUP", false, SIGHUP},
                                           SignalWay{"window_SIGTERM", true, SIGTERM},
                                           SignalWay{"window_SIGINT", true, SIGINT},
                                           SignalWay{"window_SIGHUP", true, SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
