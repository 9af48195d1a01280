// The tavrillon program's own start carries on a deletion that a kill cut short: the record out
// of its list and its deletion journaled, its object still in the health store.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/value.h"
#include "tests/application/start/program_run.h"
#include "tests/platform/core/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPressureList = "qxs_myCache_pressure_json";
constexpr const char* kJournal = "Tavrillon.pendingDeletions";

class UnfinishedDeletionTest : public ::testing::Test {
 protected:
  UnfinishedDeletionTest() {
    fs::create_directories(home);
    fs::copy_file(TAV_SOURCE_DIR "/tests/results/history_defaults.json", home / "defaults.json");
  }

  // Runs the program over the planted history on `script`; its exit status.
  int run(const std::string& script) {
    const fs::path file = dir.path() / "run.script";
    core::testing::writeFile(file, script);
    return program_testing::runHeadless(
        TAV_PROGRAM, file, home, dir.path(), dir.path() / "run.log",
        {"--time-zone", "Europe/Berlin", "--date", "2025-03-26T15:00"});
  }
  std::string log() { return core::testing::readFile(dir.path() / "run.log"); }

  // The health store's blood-pressure objects, one line each, as the health tool lists them.
  std::string listed() {
    const fs::path out = dir.path() / "list.txt";
    EXPECT_EQ(
        program_testing::runHealthTool(TAV_HEALTH_TOOL, home, {"list", "blood-pressure"}, out), 0);
    return core::testing::readFile(out);
  }

  core::Value defaults() { return program_testing::readJson(home / "defaults.json"); }

  core::testing::TempDir dir;
  const fs::path home = dir.path() / "home";
};

TEST_F(UnfinishedDeletionTest, TheNextStartFinishesADeletionAKillCutShort) {
  // A reading saved as a user saves it, which reaches the health store.
  const core::Value planted = defaults()[kPressureList];
  ASSERT_EQ(run("health auth allow write:blood-pressure\n"
                "wait 5\ntap-id qxs_closeClearView\nwait 0.5\ndrag 200 500 200 200 3\nwait 4\n"
                "tap-id home-add-pressure\nwait 1\npick qxs_myPicker_sys 130\n"
                "pick qxs_myPicker_dia 75\ntap Save\nwait 1\nsettle\nquit\n"),
            0)
      << log();
  core::Value saved = defaults();
  core::Value list = saved[kPressureList];
  ASSERT_EQ(list.size(), planted.size() + 1) << "the reading was saved";
  std::optional<std::size_t> at;
  for (std::size_t i = 0; i < list.size(); ++i) {
    bool known = false;
    for (const auto& p : planted) known = known || p["qxs_record_id"] == list[i]["qxs_record_id"];
    if (!known) at = i;
  }
  ASSERT_TRUE(at);
  const std::string id = list[*at].value("qxs_record_id", std::string());
  ASSERT_NE(listed().find("Tavrillon." + id), std::string::npos) << "in the health store";

  // What a kill leaves once the deletion's journal is on disk: the record out of its list, its
  // entry in the journal, the health store not asked yet.
  core::Value entry = core::Value::object();
  entry["id"] = "8E0D6C2A-4B1F-4F3A-9C55-3D2E1F0A9B87";
  entry["list"] = kPressureList;
  entry["index"] = static_cast<std::uint64_t>(*at);
  entry["record"] = list[*at];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(*at));
  saved[kPressureList] = list;
  saved[kJournal] = core::Value::array({entry});
  core::testing::writeFile(home / "defaults.json", saved.dump());

  ASSERT_EQ(run("wait 5\nsettle\nwait 5\nsettle\nquit\n"), 0) << log();
  const core::Value after = defaults();
  EXPECT_FALSE(after.contains(kJournal)) << "the deletion finished:\n" << log();
  EXPECT_EQ(listed().find("Tavrillon." + id), std::string::npos) << "its object is gone";
  EXPECT_EQ(after[kPressureList], list) << "the record stays deleted";
}

}  // namespace
