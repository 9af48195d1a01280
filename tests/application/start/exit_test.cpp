// The tavrillon program ends with status 0 and no sanitizer report whatever is still under way
// when it is told to go: health updates pending after a launch with health data, the health tool
// writing beside it, requests to servers whose certificate is refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/value.h"
#include "tests/application/start/program_run.h"
#include "tests/platform/core/temp_dir.h"
#include "tests/platform/net/loopback_server.h"
#include "tests/platform/net/self_signed.h"

namespace {

namespace fs = std::filesystem;

// Runs the health tool on `home` with its output to `output`; its exit status.
int tool(const fs::path& home, const std::vector<std::string>& words, const fs::path& output) {
  return program_testing::runHealthTool(TAV_HEALTH_TOOL, home, words, output);
}

class ExitTest : public ::testing::Test {
 protected:
  // A data directory with a month of health data, access granted and health connected: the
  // launch starts a sync whose observer updates are still open when the script ends. Seeded once
  // for the suite; each run starts from a copy.
  static void SetUpTestSuite() {
    seed_ = std::make_unique<core::testing::TempDir>();
    const fs::path home = seed_->path() / "home";
    ASSERT_EQ(program_testing::seedConnectedHome(TAV_HEALTH_TOOL, home, seed_->path() / "seed.log"),
              "");
  }
  static void TearDownTestSuite() { seed_.reset(); }

  fs::path seeded() {
    const fs::path home = dir.path() / "home";
    fs::copy(seed_->path() / "home", home, fs::copy_options::recursive);
    return home;
  }

  // What is wrong with the end of tavrillon run headless on `script` over `home` (see
  // program_testing::endOf).
  std::string endOf(const fs::path& home, const std::string& script) {
    return program_testing::endOf(TAV_PROGRAM, home, dir.path(), script);
  }

  static std::unique_ptr<core::testing::TempDir> seed_;
  core::testing::TempDir dir;
};

std::unique_ptr<core::testing::TempDir> ExitTest::seed_;

// Each way out of the script: a quit line at once, one after a wait, the script's end (the end
// of main).
class ExitWayTest : public ExitTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExitWayTest, WithHealthUpdatesPendingEndsWithStatusZero) {
  EXPECT_EQ(endOf(seeded(), GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P(Scripts, ExitWayTest,
                         ::testing::Values("quit\n", "wait 0.5\nquit\n", "wait 0.5\n"));

TEST_F(ExitTest, AQuitWhileTheHealthToolWritesBesideEndsWithStatusZero) {
  const fs::path home = seeded();
  std::atomic<bool> done{false};
  std::atomic<int> added{0};
  std::thread writer([&] {
    const fs::path out = dir.path() / "writer.log";
    while (!done.load()) {
      if (tool(home, {"add", "heart-rate", std::to_string(60 + added.load() % 40), "at", "now"},
               out) == 0)
        ++added;
    }
  });
  EXPECT_EQ(endOf(home, "wait 1\nquit\n"), "");
  done = true;
  writer.join();
  EXPECT_GT(added.load(), 0) << "the tool wrote beside the application";
}

TEST_F(ExitTest, AQuitWhileTheServersFailTLSEndsWithStatusZero) {
  net::testing::SelfSigned identity;
  net::testing::LoopbackServer tls(
      std::make_unique<httplib::SSLServer>(identity.cert, identity.key));
  tls.reply("/dwx/conf", 200, "{}");
  const fs::path home = dir.path() / "home";
  fs::create_directories(home);
  core::testing::writeFile(home / "settings.json",
                           core::Value{{"configServerBaseURL", tls.baseURL("https")},
                                       {"analyticsRelayBaseURL", tls.baseURL("https")}}
                               .dump());
  EXPECT_EQ(endOf(home, "network off\nwait 0.5\nnetwork on\nwait 1\nquit\n"), "");
  EXPECT_EQ(tls.count("/dwx/conf"), 0u) << "a server nobody vouches for is never talked to";
}

}  // namespace
