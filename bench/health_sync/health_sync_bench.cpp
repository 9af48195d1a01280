#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "bench/support/scratch_directory.h"
#include "health/health_data_store.h"
#include "health/health_kit_manager.h"
#include "health/health_sync_coordinator.h"
#include "platform/core/notification_center.h"
#include "platform/core/user_defaults.h"
#include "platform/healthstore/command.h"
#include "platform/healthstore/testing.h"
#include "platform/system/bundle_info.h"
#include "platform/views/application.h"

namespace {

using Manager = Tavrillon_HealthKitManager_QX;

// Bytes this process has handed to write calls so far (the page cache's, whatever reaches the
// disk later): what a run writes is the difference across it.
double bytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string key;
  double value = 0;
  while (io >> key >> value) {
    if (key == "wchar:") return value;
  }
  return 0;
}

// Days of a watch in the health store of a scratch data directory (half a year unless told), the
// application connected and allowed to read it all, its import reaching back over all of them.
// Observer updates are held, so that only the measured run reads.
class SyncStage {
 public:
  explicit SyncStage(int days = 180) : days_(days) {
    setenv("TAVRILLON_HOME", dir_.path().c_str(), 1);
    core::UserDefaults::resetStandard();
    Manager::resetShared();
    Tavrillon_HealthDataStore_QX::resetShared();
    healthstore::testing::holdReplies(healthstore::Operation::observer);
    healthstore::runCommand({"seed", "--days", std::to_string(days), "--seed", "1"}, settings_);
    healthstore::runCommand({"auth", "allow", "all"}, settings_);
    core::UserDefaults::standard()->set(Manager::connectedKey, core::Value(true));
    manager = Manager::shared();
    reachBackOverTheDays();
  }
  ~SyncStage() {
    manager.reset();
    Manager::resetShared();
    Tavrillon_HealthDataStore_QX::resetShared();
    healthstore::testing::reset();
    core::UserDefaults::resetStandard();
  }

  // The user leaves for another application and comes back: the next run reads every window.
  static void comeBack() {
    auto& center = core::NotificationCenter::defaultCenter();
    center.post(views::kApplicationDidEnterBackgroundNotification);
    center.post(views::kApplicationWillEnterForegroundNotification);
  }

  // One run, from the request to its answer.
  void sync() {
    std::promise<void> done;
    manager->coordinator()->sync([&done](auto) { done.set_value(); });
    done.get_future().wait();
  }

  // As before the first sync: an empty local store and no anchors.
  void forget() {
    Tavrillon_HealthDataStore_QX::resetShared();
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::filesystem::remove(dir_.path() /
                              (std::string(Tavrillon_HealthDataStore_QX::kFileName) + suffix));
    }
    manager->resetSyncState();
    reachBackOverTheDays();
  }

  // The watch's next day, as it hands it over: new objects for one run to read.
  void addDay(std::uint64_t seed) {
    healthstore::runCommand({"seed", "--days", "1", "--seed", std::to_string(seed)}, settings_);
  }

  std::shared_ptr<Manager> manager;

 private:
  // A reset keeps six months; older days are read only from an import start before them.
  void reachBackOverTheDays() {
    core::UserDefaults::standard()->set(
        Manager::importStartDateKey, core::Date::now().addingTimeInterval(-(days_ + 1) * 86400.0));
  }

  bench::ScratchDirectory dir_;
  const healthstore::CommandSettings settings_{dir_.path(),
                                               sys::BundleInfo::bundleIdentifier().value_or("")};
  const int days_;
};

// The first sync after access was granted: every sample of the window is read twice (the
// reconcile and an anchored query without anchor) and stored.
void firstSyncs(benchmark::State& state, int days) {
  SyncStage stage(days);
  for (auto _ : state) {
    state.PauseTiming();
    stage.forget();
    state.ResumeTiming();
    stage.sync();
  }
}

void BM_FirstSync180Days(benchmark::State& state) {
  firstSyncs(state, 180);
}
BENCHMARK(BM_FirstSync180Days)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A later run with nothing new, the user back from another application: the reconcile re-reads
// the whole window and finds it stored.
void BM_SyncNothingNew180Days(benchmark::State& state) {
  SyncStage stage;
  stage.sync();
  double written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SyncStage::comeBack();
    state.ResumeTiming();
    const double before = bytesWritten();
    stage.sync();
    written += bytesWritten() - before;
  }
  state.counters["written_MB"] =
      benchmark::Counter(written / 1e6, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SyncNothingNew180Days)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Of a year, the anchored queries read the whole year, the reconcile its last six months.
void BM_FirstSyncSeededYear(benchmark::State& state) {
  firstSyncs(state, 365);
}
BENCHMARK(BM_FirstSyncSeededYear)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A later run over the year that finds the watch's new day: the anchored queries read only the
// day; when the user has been away (arg 1), the reconcile re-reads six months too.
void BM_SyncNewDaySeededYear(benchmark::State& state) {
  const bool away = state.range(0) != 0;
  SyncStage stage(365);
  stage.sync();
  std::uint64_t seed = 100;
  double written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (away) SyncStage::comeBack();
    stage.addDay(++seed);
    const double before = bytesWritten();
    state.ResumeTiming();
    stage.sync();
    state.PauseTiming();
    written += bytesWritten() - before;
    state.ResumeTiming();
  }
  state.counters["written_MB"] =
      benchmark::Counter(written / 1e6, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SyncNewDaySeededYear)
    ->ArgName("away")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
