#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "bench/support/scratch_directory.h"
#include "health/health_data_store.h"
#include "health/health_kit_manager.h"
#include "health/health_sync_coordinator.h"
#include "platform/core/user_defaults.h"
#include "platform/healthstore/command.h"
#include "platform/healthstore/testing.h"
#include "platform/system/bundle_info.h"

namespace {

using Manager = Tavrillon_HealthKitManager_QX;

// Half a year of a watch's days in the health store of a scratch data directory, the application
// connected and allowed to read it all. Observer updates are held, so that only the measured run
// reads.
class SyncStage {
 public:
  SyncStage() {
    setenv("TAVRILLON_HOME", dir_.path().c_str(), 1);
    core::UserDefaults::resetStandard();
    Manager::resetShared();
    Tavrillon_HealthDataStore_QX::resetShared();
    healthstore::testing::holdReplies(healthstore::Operation::observer);
    const healthstore::CommandSettings settings{dir_.path(),
                                                sys::BundleInfo::bundleIdentifier().value_or("")};
    healthstore::runCommand({"seed", "--days", "180", "--seed", "1"}, settings);
    healthstore::runCommand({"auth", "allow", "all"}, settings);
    core::UserDefaults::standard()->set(Manager::connectedKey, core::Value(true));
    manager = Manager::shared();
  }
  ~SyncStage() {
    manager.reset();
    Manager::resetShared();
    Tavrillon_HealthDataStore_QX::resetShared();
    healthstore::testing::reset();
    core::UserDefaults::resetStandard();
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
  }

  std::shared_ptr<Manager> manager;

 private:
  bench::ScratchDirectory dir_;
};

// The first sync after access was granted: every sample of the window is read twice (the
// reconcile and an anchored query without anchor) and stored.
void BM_FirstSync180Days(benchmark::State& state) {
  SyncStage stage;
  for (auto _ : state) {
    state.PauseTiming();
    stage.forget();
    state.ResumeTiming();
    stage.sync();
  }
}
BENCHMARK(BM_FirstSync180Days)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A later run with nothing new: the reconcile still re-reads and re-stores the whole window.
void BM_SyncNothingNew180Days(benchmark::State& state) {
  SyncStage stage;
  stage.sync();
  for (auto _ : state) stage.sync();
}
BENCHMARK(BM_SyncNothingNew180Days)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
