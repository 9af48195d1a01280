#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <string>

#include "bench/support/scratch_directory.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/notification_center.h"
#include "platform/core/user_defaults.h"

namespace {

using bench::ScratchDirectory;

// A store of `keys` entries, roughly the size the application keeps.
void fill(core::UserDefaults& d, int keys) {
  for (int i = 0; i < keys; ++i)
    d.set("key" + std::to_string(i), "value number " + std::to_string(i));
}

// Every set is a full atomic rewrite with fsync, so this is disk-bound by design.
void BM_UserDefaultsSet(benchmark::State& state) {
  ScratchDirectory dir;
  core::UserDefaults d(dir.file("defaults.json"));
  fill(d, static_cast<int>(state.range(0)));
  std::int64_t n = 0;
  for (auto _ : state) d.set("counter", ++n);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UserDefaultsSet)->Arg(10)->Arg(500)->UseRealTime();

void BM_UserDefaultsGet(benchmark::State& state) {
  ScratchDirectory dir;
  core::UserDefaults d(dir.file("defaults.json"));
  fill(d, static_cast<int>(state.range(0)));
  d.set("counter", 42);
  for (auto _ : state) benchmark::DoNotOptimize(d.integerForKey("counter"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UserDefaultsGet)->Arg(10)->Arg(500);

void BM_UserDefaultsGetString(benchmark::State& state) {
  ScratchDirectory dir;
  core::UserDefaults d(dir.file("defaults.json"));
  fill(d, 500);
  for (auto _ : state) benchmark::DoNotOptimize(d.stringForKey("key250"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UserDefaultsGetString);

void BM_SerialQueueAsync(benchmark::State& state) {
  auto queue = core::DispatchQueue::make("bench.serial");
  const int batch = static_cast<int>(state.range(0));
  std::atomic<int> count{0};
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i)
      queue->async([&count] { count.fetch_add(1, std::memory_order_relaxed); });
    queue->sync([] {});
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_SerialQueueAsync)->Arg(1)->Arg(1000)->UseRealTime();

void BM_GlobalQueueAsync(benchmark::State& state) {
  auto queue = core::DispatchQueue::global();
  const int batch = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::latch done(batch);
    for (int i = 0; i < batch; ++i) queue->async([&done] { done.count_down(); });
    done.wait();
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_GlobalQueueAsync)->Arg(1000)->UseRealTime();

void BM_NotificationPost(benchmark::State& state) {
  core::NotificationCenter center;
  int calls = 0;
  std::vector<core::ObserverToken> tokens;
  for (int i = 0; i < state.range(0); ++i) {
    tokens.push_back(center.addObserver(i % 2 ? "other" : "n", nullptr,
                                        [&calls](const core::Notification&) { ++calls; }));
  }
  for (auto _ : state) center.post("n");
  benchmark::DoNotOptimize(calls);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NotificationPost)->Arg(2)->Arg(50);

}  // namespace

BENCHMARK_MAIN();
