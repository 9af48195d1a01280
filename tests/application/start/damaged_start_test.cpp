// A start over a data directory one of whose files is a symbolic link back to itself (a name
// that leads to no file) goes on as the program does over any file it cannot read: it ends with
// status 0 and no sanitizer report, and the health tool works on the directory afterwards.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/application/start/program_run.h"
#include "tests/platform/core/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class DamagedStartTest : public ::testing::TestWithParam<const char*> {
 protected:
  // A data directory after one session with health connected over a month of health data, so
  // that every file a later start opens is there. Made once for the suite; each case a copy.
  static void SetUpTestSuite() {
    seed_ = std::make_unique<core::testing::TempDir>();
    const fs::path home = seed_->path() / "home";
    ASSERT_EQ(program_testing::seedConnectedHome(TAV_HEALTH_TOOL, home, seed_->path() / "seed.log"),
              "");
    ASSERT_EQ(program_testing::endOf(TAV_PROGRAM, home, seed_->path(), "wait 0.5\nquit\n"), "");
  }
  static void TearDownTestSuite() { seed_.reset(); }

  static std::unique_ptr<core::testing::TempDir> seed_;
  core::testing::TempDir dir;
};

std::unique_ptr<core::testing::TempDir> DamagedStartTest::seed_;

TEST_P(DamagedStartTest, ALinkToItselfInPlaceOfAFileEndsTheRunWithStatusZero) {
  const fs::path home = dir.path() / "home";
  fs::copy(seed_->path() / "home", home, fs::copy_options::recursive);
  const fs::path file = home / GetParam();
  fs::remove(file);
  fs::create_directories(file.parent_path());
  fs::create_symlink(file.filename(), file);

  EXPECT_EQ(program_testing::endOf(TAV_PROGRAM, home, dir.path(), "wait 0.5\nquit\n"), "");
  const fs::path out = dir.path() / "status.log";
  EXPECT_EQ(program_testing::runHealthTool(TAV_HEALTH_TOOL, home, {"status"}, out), 0)
      << core::testing::readFile(out);
}

// Every file a start reads or writes, the health stores' with their write-ahead logs.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStartTest,
    ::testing::Values(
        "defaults.json", "defaults.json.prev", "settings.json", "TavrillonHealth.sqlite",
        "TavrillonHealth.sqlite-wal", "outbox.json", "configuration-reply.json",
        "platform/health.sqlite", "platform/health.sqlite-wal", "platform/camera.json",
        "platform/identifier_for_vendor", "platform/keychain.json", "platform/system.jsonl",
        "platform/tracking_authorization.json", "platform/review_request.json",
        "platform/vendors/analytics.jsonl", "platform/vendors/app-events.jsonl",
        "platform/vendors/remote-config.json", "platform/vendors/remote-config-state.json",
        "platform/vendors/installations-state.json", "platform/vendors/attribution.json",
        "platform/vendors/attribution-state.json"),
    [](const ::testing::TestParamInfo<const char*>& info) {
      std::string name;
      for (const char* c = info.param; *c; ++c)
        name += (std::isalnum(static_cast<unsigned char>(*c)) != 0) ? *c : '_';
      return name;
    });

}  // namespace
