// A year of a watch's days and a month of a phone's in the health store, with a cuff's, a
// meter's and the application's own readings, synced day after day through the manager while faults
// are armed and cleared and the sources go on adding and deleting, also while a run is under way:
// no run that met a fault reports success, and once the faults are gone the local copy holds what
// the health store holds.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "health/health_data_store.h"
#include "health/health_kit_manager.h"
#include "health/health_sync_coordinator.h"
#include "platform/core/log.h"
#include "platform/core/value.h"
#include "platform/healthstore/command.h"
#include "tests/health/sync_fixture.h"

namespace {

using health_testing::SyncAnswers;
using health_testing::waitForQueues;
using healthstore::Operation;

constexpr double kYearDay = 86400;

// What the run of the test did, for the note of the change.
struct YearFigures {
  std::map<std::string, std::size_t> seeded;  // objects per kind after the seeding
  int runs = 0;
  int failedRuns = 0;
  std::size_t queryFaults = 0;  // refused reconcile and anchored queries
  std::size_t refusedWrites = 0;
  std::size_t refusedDeletes = 0;
  std::size_t added = 0;    // objects the sources added after the seeding
  std::size_t deleted = 0;  // objects the sources deleted after the seeding
  int appSaves = 0;         // the application's records saved
  int appDeletes = 0;       // and deleted
};

class SyncYearTest : public health_testing::SyncFixture {
 protected:
  using Record = Tavrillon_HealthAppRecord_QX;

  // The tool's words for each source.
  static constexpr const char* kWatch[] = {"--source", "Watch", "--bundle", "com.example.watch"};
  static constexpr const char* kPhone[] = {"--source", "Phone", "--bundle", "com.example.phone"};
  static constexpr const char* kCuff[] = {"--source", "Cuff", "--bundle", "com.example.cuff"};
  static constexpr const char* kMeter[] = {"--source", "Meter", "--bundle", "com.example.meter"};

  // One command of the health tool, as another application or the watch would change the store;
  // its first output line.
  core::Value health(std::vector<std::string> words, std::span<const char* const> source = {}) {
    words.insert(words.end(), source.begin(), source.end());
    const auto result = healthstore::runCommand(words, {home.path(), bundle()});
    EXPECT_EQ(result.status, 0) << words[0] << ": " << result.error;
    const auto line = core::parseJson(result.output.substr(0, result.output.find('\n')));
    return line.value_or(core::Value::object());
  }
  // A source's deletion and addition, counted.
  void deleteFrom(std::span<const char* const> source, std::vector<std::string> words) {
    words.insert(words.begin(), "delete");
    figures.deleted += health(std::move(words), source).value("deleted", std::size_t{0});
  }
  void addFrom(std::span<const char* const> source, std::vector<std::string> words) {
    words.insert(words.begin(), "add");
    health(std::move(words), source);
    ++figures.added;
  }
  std::int64_t armTool(std::vector<std::string> words) {
    words.insert(words.begin(), {"fault", "add"});
    return health(std::move(words)).value("fault", std::int64_t{-1});
  }
  void clearTool(std::optional<std::int64_t> id = std::nullopt) {
    std::vector<std::string> words{"fault", "clear"};
    if (id) words.push_back(std::to_string(*id));
    health(std::move(words));
  }

  // The watch's year, the phone's last month, and a cuff's and a meter's readings every few
  // days.
  void seedYear() {
    health({"seed", "--days", "365", "--seed", "11"}, kWatch);
    health({"seed", "--days", "30", "--seed", "12"}, kPhone);
    for (int day = 1; day <= 364; day += 3) {
      const std::string at = "-" + std::to_string(day) + "d@08:1" + std::to_string(day % 10);
      health({"add", "blood-pressure",
              std::to_string(112 + day % 25) + "/" + std::to_string(70 + day % 15), "at", at},
             kCuff);
      if (day % 2 == 0) {
        char value[16];
        std::snprintf(value, sizeof value, "%.1f", 4.8 + (day % 13) / 10.0);
        health({"add", "blood-glucose", value, "mmol/L", "at", at}, kMeter);
      }
    }
  }

  // A day later, the user back in the application, and what the sources wrote meanwhile: the
  // watch's last day, readings of the phone and the cuff.
  void newDay(int day) {
    clock.advance(kYearDay);
    comeBackToTheForeground();
    const auto added = health({"seed", "--days", "1", "--seed", std::to_string(100 + day)}, kWatch);
    figures.added += added.value("added", std::size_t{0});
    addFrom(kPhone, {"steps", std::to_string(300 + 17 * day), "from", "-3h", "to", "-2h"});
    addFrom(kCuff, {"blood-pressure", std::to_string(118 + day) + "/78", "at", "-1h"});
  }

  // The application's own reading, through the manager, and the write it starts.
  void appSave(const std::string& id, Kind kind, double value,
               std::optional<double> secondary = std::nullopt) {
    manager->save(Record{id, kind, value, secondary, core::Date::now().addingTimeInterval(-300)});
    waitForQueues();
    countRefusedWrites();
    ++figures.appSaves;
  }
  // Every flush tries each queued write, so while the store refuses them all each one left
  // queued after a flush was refused once more.
  void countRefusedWrites() {
    if (savesRefused) figures.refusedWrites += pendingWrites();
  }
  void appDelete(const std::string& id, bool refused) {
    auto answer = std::make_shared<std::optional<std::optional<Failure>>>();
    manager->deleteRecord(id, [answer](std::optional<Failure> e) { *answer = std::move(e); });
    waitForQueues();
    ASSERT_TRUE(answer->has_value()) << id << " answered";
    EXPECT_EQ(answer->value().has_value(), refused) << id;
    if (refused) {
      ++figures.refusedDeletes;
    } else {
      ++figures.appDeletes;
    }
  }
  std::size_t pendingWrites() {
    std::size_t n = 0;
    manager->queue()->sync([&] { n = manager->loadPendingWrites().size(); });
    return n;
  }

  // One day's run of the manager's sync; `during` is done while the replies of `held` wait.
  // Whether the run failed: only a run without an error moves the last-sync time, to now.
  bool syncDay(const std::function<void()>& during = nullptr,
               Operation held = Operation::anchored) {
    const auto synced = manager->lastSyncDate();
    core::LogCapture log;
    SyncAnswers answers;
    if (during) healthstore::testing::holdReplies(held);
    const std::size_t before = sampleQueries();
    manager->sync(answers.completion(0));
    if (during) {
      // The window read whole before the changes, its last pieces' replies still waiting.
      if (held == Operation::samples) {
        letEveryPieceBeAsked(before);
      } else {
        waitHeld(held, 7);
      }
      during();
      waitForQueues();
      healthstore::testing::stopHoldingReplies(held);
    }
    waitForQueues();
    const auto got = answers.answers();
    EXPECT_EQ(got.size(), 1u) << "one answer";
    const bool failed = got.empty() || got[0].error.has_value();
    countRefusedWrites();
    ++figures.runs;
    figures.failedRuns += failed;
    if (failed) {
      EXPECT_EQ(manager->lastSyncDate(), synced) << "a failed run keeps the last-sync time";
    } else {
      EXPECT_EQ(manager->lastSyncDate(), core::Date::now());
    }
    for (const auto& line : log.lines()) {
      const bool query =
          line.starts_with("[HealthKit] Sync ") || line.starts_with("[HealthKit] Reconcile ");
      figures.queryFaults +=
          query && line.ends_with(" failed: The health database is inaccessible.");
    }
    return failed;
  }

  // Every kind's local samples against what the health store holds from the import start on:
  // the same uuids, each with the same dates and values.
  void expectLocalCopyEqualsStore() {
    const core::Date importStart = manager->importStartDate();
    const auto objects = control.objects();
    ASSERT_TRUE(objects);
    std::map<Kind, std::unordered_map<std::string, Tavrillon_HealthSample_QX>> expected;
    for (const auto& object : *objects) {
      if (object->endDate() < importStart) continue;
      const auto kind = health_testing::kindOfType(object->sampleType().identifier());
      ASSERT_TRUE(kind) << object->sampleType().identifier();
      auto sample = Coordinator::makeSample(*object, *kind);
      ASSERT_TRUE(sample) << object->uuid();
      expected[*kind].emplace(sample->uuid, std::move(*sample));
    }
    const auto same = [](const std::optional<double>& a, const std::optional<double>& b) {
      // The application's glucose is stored in mg/dL and read back in mmol/L.
      return a.has_value() == b.has_value() && (!a || std::abs(*a - *b) <= 1e-9 * std::abs(*b));
    };
    for (const Kind kind : kTavrillon_HealthDataType_QX_allCases) {
      SCOPED_TRACE(rawValue(kind));
      auto& left = expected[kind];
      EXPECT_FALSE(left.empty());
      std::size_t differing = 0;
      for (const auto& sample : Tavrillon_HealthDataStore_QX::shared()->samples(kind)) {
        const auto found = left.find(sample.uuid);
        if (found == left.end()) {
          if (++differing <= 5) ADD_FAILURE() << "not in the store: " << sample.uuid;
          continue;
        }
        const auto& e = found->second;
        if (!same(sample.value, e.value) || !same(sample.secondaryValue, e.secondaryValue) ||
            sample.sleepStage != e.sleepStage || sample.startDate != e.startDate ||
            sample.endDate != e.endDate) {
          if (++differing <= 5) ADD_FAILURE() << "other values: " << sample.uuid;
        }
        left.erase(found);
      }
      for (const auto& [uuid, sample] : left) {
        if (++differing <= 5) ADD_FAILURE() << "missing " << uuid;
      }
      EXPECT_EQ(differing, 0u);
    }
  }

  YearFigures figures;
  bool savesRefused = false;
};

TEST_F(SyncYearTest, AYearSyncedUnderFaultsEndsWithTheLocalCopyEqualToTheStore) {
  // The import reaches back over the year but its first half day, much further than the
  // reconcile's six months; it starts at night, inside the night's samples.
  moveImportStartBack(364.5);
  seedYear();
  const auto seeded = control.objects();
  ASSERT_TRUE(seeded);
  std::size_t straddling = 0;
  for (const auto& object : *seeded) {
    ++figures.seeded[std::string(
        rawValue(*health_testing::kindOfType(object->sampleType().identifier())))];
    straddling += object->startDate() < manager->importStartDate() &&
                  !(object->endDate() < manager->importStartDate());
  }
  EXPECT_GT(straddling, 0u) << "samples that begin before the import start and end after it";

  // The first sync reads the year whole.
  int day = 0;
  newDay(++day);
  ASSERT_FALSE(syncDay());

  // Heart rate's anchored query is refused until cleared; deletions older than the reconcile's
  // window meanwhile are told by no query that answers.
  newDay(++day);
  const auto heartRefused = armTool({"anchored", "--type", "heart-rate", "--times", "0"});
  deleteFrom(kWatch, {"heart-rate", "--from", "-250d", "--to", "-249d"});
  appSave("hr-1", Kind::heartRate, 72);
  appSave("bp-1", Kind::bloodPressure, 128, 84);
  EXPECT_TRUE(syncDay());

  // Still refused; more deletions while the reconciles wait for their replies.
  newDay(++day);
  EXPECT_TRUE(syncDay(
      [&] {
        deleteFrom(kWatch, {"heart-rate", "--from", "-240d", "--to", "-239d"});
        deleteFrom(kPhone, {"steps", "--from", "-3d", "--to", "-2d"});
        deleteFrom(kPhone, {"hrv"});
        appSave("gl-1", Kind::bloodGlucose, 5.5);
      },
      Operation::samples));

  // Heart rate is read again; sleep's reconcile is refused twice, and the application's writes
  // until cleared.
  newDay(++day);
  clearTool(heartRefused);
  // Every piece of two reads of the window.
  armTool({"samples", "--type", "sleep", "--times", std::to_string(2 * windowPieces())});
  const auto writesRefused = armTool({"save", "--times", "0"});
  savesRefused = true;
  deleteFrom(kWatch, {"sleep", "--from", "-300d", "--to", "-298d"});
  appSave("hr-2", Kind::heartRate, 118);
  appSave("bp-2", Kind::bloodPressure, 141, 92);
  EXPECT_TRUE(syncDay());
  EXPECT_EQ(pendingWrites(), 2u) << "refused writes stay queued";

  // Sleep's second refusal; the application deletes while the reconciles wait: a written record,
  // which the reconcile's earlier read brings back until the anchored query tells it is gone, and
  // one that is only queued.
  newDay(++day);
  EXPECT_TRUE(syncDay(
      [&] {
        appDelete("hr-1", false);
        appDelete("hr-2", false);
        deleteFrom(kWatch, {"steps", "--from", "-200d", "--to", "-199d"});
        addFrom(kCuff, {"blood-pressure", "131/85", "at", "-10m"});
      },
      Operation::samples));
  EXPECT_EQ(pendingWrites(), 1u);

  // The store takes writes again; a written record whose local copy was refused is deleted before
  // any run brought the copy. Then the store refuses deletes until cleared; the runs do not
  // notice.
  newDay(++day);
  clearTool(writesRefused);
  savesRefused = false;
  appSave("hr-3", Kind::heartRate, 64);
  EXPECT_EQ(pendingWrites(), 0u);
  Tavrillon_HealthDataStore_QX::shared()->failNextCommitForTesting();
  appSave("hr-4", Kind::heartRate, 101);
  appDelete("hr-4", false);
  const auto deleteRefused = armTool({"delete", "--type", "heart-rate", "--times", "0"});
  EXPECT_FALSE(syncDay());

  // The delete is refused; steps' anchored query once, and the local copy's next commit.
  newDay(++day);
  appDelete("hr-3", true);
  armTool({"anchored", "--type", "steps", "--times", "1"});
  Tavrillon_HealthDataStore_QX::shared()->failNextCommitForTesting();
  deleteFrom(kWatch, {"active-energy", "--from", "-330d", "--to", "-320d"});
  EXPECT_TRUE(syncDay());

  // Every fault cleared; the application deletes again while the anchored queries wait, and the
  // watch deletes more of its old days.
  newDay(++day);
  clearTool(deleteRefused);
  EXPECT_TRUE(control.faults().empty()) << "the counted faults were used up";
  EXPECT_FALSE(syncDay([&] {
    appDelete("hr-3", false);
    appDelete("bp-1", false);
    deleteFrom(kWatch, {"heart-rate", "--from", "-230d", "--to", "-229d"});
    deleteFrom(kWatch, {"sleep", "--from", "-3d"});
  }));

  // The last run reads what changed while the one before it waited.
  newDay(++day);
  EXPECT_FALSE(syncDay());
  expectLocalCopyEqualsStore();

  // The application's readings that were not deleted, each once, in the store and in the copy.
  std::map<std::string, int> own;
  for (const Kind kind : {Kind::heartRate, Kind::bloodPressure, Kind::bloodGlucose}) {
    for (const auto& s : Tavrillon_HealthDataStore_QX::shared()->samples(kind))
      if (s.appRecordID) ++own[*s.appRecordID];
  }
  EXPECT_EQ(own, (std::map<std::string, int>{{"bp-2", 1}, {"gl-1", 1}}));

  std::printf("[ year ] seeded:");
  for (const auto& [kind, n] : figures.seeded) std::printf(" %s %zu", kind.c_str(), n);
  std::printf(
      "\n[ year ] runs %d (%d failed), faults fired: %zu queries, %zu writes, %zu deletes; "
      "sources added %zu, deleted %zu; the application saved %d, deleted %d\n",
      figures.runs, figures.failedRuns, figures.queryFaults, figures.refusedWrites,
      figures.refusedDeletes, figures.added, figures.deleted, figures.appSaves, figures.appDeletes);
}

}  // namespace
