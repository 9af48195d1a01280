// A start over a data directory one of whose files is a symbolic link back to itself (a name
// that leads to no file) goes on as the program does over any file it cannot read: it ends with
// status 0 and no sanitizer report, and the health tool works on the directory afterwards.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/value.h"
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

// The pressure list written as a dictionary of its records: the start keeps the file aside as it
// was, reads the records, and writes them back as the list they are.
TEST(DamagedStartRecords, APressureListWrittenAsADictionaryKeepsItsRecords) {
  core::testing::TempDir dir;
  const fs::path home = dir.path() / "home";
  fs::create_directories(home);
  core::Value records = core::Value::object();
  for (int i = 0; i < 5; ++i) {
    records[std::to_string(i)] = {{"qxs_record_id", "P" + std::to_string(i)},
                                  {"qxs_time", 1700000000 + 60 * i},
                                  {"qxs_sysValue", 120 + i},
                                  {"qxs_diaValue", 80},
                                  {"qxs_pulValue", 65}};
  }
  // A later start, which opens on the tab bar.
  const core::Value stored{{"qxs_appStartupIndex", 1}, {"qxs_myCache_pressure_json", records}};
  core::testing::writeFile(home / "defaults.json", stored.dump());
  ASSERT_EQ(program_testing::endOf(TAV_PROGRAM, home, dir.path(),
                                   "wait 5\nopen-history pressure\nwait 0.5\nquit\n"),
            "");
  const core::Value list =
      program_testing::readJson(home / "defaults.json")["qxs_myCache_pressure_json"];
  ASSERT_TRUE(list.is_array()) << list.dump();
  ASSERT_EQ(list.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i], records[std::to_string(i)]);
  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(home))
    if (entry.path().filename().string().starts_with("defaults.json.corrupt-"))
      aside.push_back(entry.path());
  ASSERT_EQ(aside.size(), 1u);
  // Settings changed before the list was first read may have been written with it already.
  EXPECT_EQ(program_testing::readJson(aside[0])["qxs_myCache_pressure_json"], records);
  EXPECT_NE(core::testing::readFile(dir.path() / "run.log")
                .find("holds qxs_myCache_pressure_json as a dictionary of 5 records"),
            std::string::npos);
}

}  // namespace
