// The tavrillon program started headless on a data directory whose health store two other
// sources filled, connected to it: what its local sample store holds after launch, changes made
// in the background and the foreground entry.

#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "health/health_data_store.h"
#include "health/health_sync_coordinator.h"
#include "platform/core/value.h"
#include "platform/healthstore/command.h"
#include "platform/healthstore/control.h"
#include "platform/system/bundle_info.h"
#include "tests/application/start/program_run.h"
#include "tests/health/sync_fixture.h"
#include "tests/platform/core/temp_dir.h"

namespace {

using Kind = Tavrillon_HealthDataType_QX;

class SyncRunTest : public ::testing::Test {
 protected:
  // ASSERT_EQ returns from this helper only: a failed command marks the test as failed, but the
  // test body goes on to its next line.
  void health(const std::vector<std::string>& words) {
    const auto result = healthstore::runCommand(
        words, {home.path(), sys::BundleInfo::bundleIdentifier().value_or("")});
    ASSERT_EQ(result.status, 0) << result.error;
  }

  core::testing::TempDir home;
};

TEST_F(SyncRunTest, TheLocalStoreHoldsWhatTheHealthStoreHoldsAfterBackgroundChanges) {
  // Two sources of the seeded days, and the readings the seed does not write.
  health(
      {"seed", "--days", "3", "--seed", "7", "--source", "Watch", "--bundle", "com.example.watch"});
  health(
      {"seed", "--days", "2", "--seed", "8", "--source", "Phone", "--bundle", "com.example.phone"});
  for (const char* when : {"-26h", "-5h"}) {
    health({"add", "blood-pressure", "124/81", "at", when, "--source", "Other App", "--bundle",
            "com.example.other"});
    health({"add", "blood-glucose", "5.6", "mmol/L", "at", when, "--source", "Meter", "--bundle",
            "com.example.meter"});
  }
  health({"add", "blood-pressure", "118/77", "at", "-2h", "--source", "Cuff", "--bundle",
          "com.example.cuff"});
  health({"auth", "allow", "all"});
  // Written before the launch, like the authorization above, so that the program finds itself
  // connected from its start.
  core::testing::writeFile(home.path() / "defaults.json",
                           core::Value{{"Tavrillon.HealthKit.connected", true}}.dump());

  const std::filesystem::path script =
      std::filesystem::path(TAV_SOURCE_ASSETS_DIR) / ".." / "tests" / "health" / "sync.script";
  ASSERT_EQ(program_testing::runHeadless(TAV_PROGRAM, script, home.path(), home.path()), 0);

  // Both stores are opened only after the run has returned, so the two sides compared are what the
  // program and its script left behind.
  healthstore::Control control(home.path());
  const auto objects = control.objects();
  ASSERT_TRUE(objects);
  std::map<Kind, std::map<std::string, Tavrillon_HealthSample_QX>> expected;
  for (const auto& object : *objects) {
    const auto kind = health_testing::kindOfType(object->sampleType().identifier());
    // Fatal, because the next line dereferences the kind.
    ASSERT_TRUE(kind) << object->sampleType().identifier();
    // The coordinator's own conversion gives the expected side the same type as the local samples,
    // so the two can be compared whole with ==.
    auto sample = Tavrillon_HealthSyncCoordinator_QX::makeSample(*object, *kind);
    ASSERT_TRUE(sample) << object->uuid();
    // The pair's key is built before its value, so the uuid is copied out before the sample is
    // moved from.
    expected[*kind].emplace(sample->uuid, std::move(*sample));
  }
  // Without a deletion in the store, the comparison below could pass without showing that
  // deletions reach the local copy.
  ASSERT_EQ(control.tombstones()->empty(), false) << "the script deleted";

  Tavrillon_HealthDataStore_QX local(home.path() / Tavrillon_HealthDataStore_QX::kFileName);
  for (const Kind kind : kTavrillon_HealthDataType_QX_allCases) {
    SCOPED_TRACE(rawValue(kind));
    // A kind with no objects would compare as 0 against 0 and prove nothing.
    EXPECT_FALSE(expected[kind].empty()) << "every kind was in the store";
    std::map<std::string, Tavrillon_HealthSample_QX> held;
    for (auto& sample : local.samples(kind)) held.emplace(sample.uuid, std::move(sample));
    // The loop below finds missing or differing samples; only the sizes tell of surplus ones. With
    // a, b and c held and a and b expected, the loop passes, but 3 is not 2.
    EXPECT_EQ(held.size(), expected[kind].size());
    for (const auto& [uuid, sample] : expected[kind]) {
      const auto found = held.find(uuid);
      if (found == held.end()) {
        ADD_FAILURE() << "missing " << uuid;
        continue;
      }
      EXPECT_TRUE(found->second == sample) << uuid;
    }
  }
  std::set<std::string> sources;
  // Collected as a set, so one surviving step sample of the Phone is enough to make it {"Phone",
  // "Watch"} and fail.
  for (const auto& s : local.samples(Kind::stepCount)) sources.insert(*s.sourceName);
  EXPECT_EQ(sources, std::set<std::string>{"Watch"}) << "the deleted source's steps are gone";
}

}  // namespace
