#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/scratch_directory.h"
#include "health/health_data_store.h"

namespace {

using bench::ScratchDirectory;

// A year and a half of heart-rate readings from a watch, every fifteen minutes.
std::vector<Tavrillon_HealthSample_QX> watchReadings(int count) {
  std::vector<Tavrillon_HealthSample_QX> list;
  list.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Tavrillon_HealthSample_QX s;
    s.uuid = "8E1F2C3A-0000-4000-8000-" + std::to_string(100000000000 + i);
    s.dataType = Tavrillon_HealthDataType_QX::heartRate;
    s.value = 60 + i % 40;
    s.unit = "count/min";
    s.startDate = core::Date{1735689600.0 + i * 900.0};
    s.endDate = s.startDate;
    s.sourceName = "Watch";
    s.sourceBundleIdentifier = "com.example.watch";
    s.sourceVersion = "10.1";
    s.deviceName = "Watch";
    s.deviceManufacturer = "Example Inc.";
    s.deviceModel = "Watch";
    s.metadataData = core::Data(90, 0x2a);
    list.push_back(std::move(s));
  }
  return list;
}

// The import of a reconcile whose samples are all stored already: every one an update.
void BM_UpsertSamplesAlreadyStored(benchmark::State& state) {
  ScratchDirectory dir;
  Tavrillon_HealthDataStore_QX store(dir.file("TavrillonHealth.sqlite"));
  auto samples = watchReadings(static_cast<int>(state.range(0)));
  store.upsertSamples(samples);
  for (auto _ : state) benchmark::DoNotOptimize(store.upsertSamples(samples));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpsertSamplesAlreadyStored)
    ->Arg(50000)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What the trend card reads on the main thread.
void BM_SamplesHeartRate(benchmark::State& state) {
  ScratchDirectory dir;
  Tavrillon_HealthDataStore_QX store(dir.file("TavrillonHealth.sqlite"));
  store.upsertSamples(watchReadings(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto read = store.samples(Tavrillon_HealthDataType_QX::heartRate);
    benchmark::DoNotOptimize(read.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SamplesHeartRate)
    ->Arg(50000)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
