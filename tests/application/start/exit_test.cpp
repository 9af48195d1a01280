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
    fs::create_directories(home);
    const fs::path out = seed_->path() / "seed.log";
    ASSERT_EQ(tool(home, {"seed", "--days", "30", "--seed", "1"}, out), 0)
        << core::testing::readFile(out);
    ASSERT_EQ(tool(home, {"auth", "allow", "all"}, out), 0) << core::testing::readFile(out);
    core::testing::writeFile(home / "defaults.json", R"({"Tavrillon.HealthKit.connected": true})");
  }
  static void TearDownTestSuite() { seed_.reset(); }

  fs::path seeded() {
    const fs::path home = dir.path() / "home";
    fs::copy(seed_->path() / "home", home, fs::copy_options::recursive);
    return home;
  }

  // Runs tavrillon headless on `script` over `home`; what is wrong with its end, empty when it
  // ended with status 0 and printed nothing of a sanitizer.
  std::string endOf(const fs::path& home, const std::string& script) {
    const fs::path file = dir.path() / "run.script";
    const fs::path log = dir.path() / "run.log";
    core::testing::writeFile(file, script);
    const int status = program_testing::runHeadless(TAV_PROGRAM, file, home, {}, log);
    const std::string output = core::testing::readFile(log);
    const std::size_t report = std::min(output.find("Sanitizer"), output.find("runtime error:"));
    if (status == 0 && report == std::string::npos) return {};
    // The message shows the report, or else the end of the output.
    const std::size_t tail = output.size() - std::min<std::size_t>(output.size(), 2000);
    return "status " + std::to_string(status) + " after\n" + script + "output:\n" +
           output.substr(report != std::string::npos ? report : tail, 3000);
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
