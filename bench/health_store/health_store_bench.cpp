#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/scratch_directory.h"
#include "health/health_data_store.h"

namespace {

using bench::ScratchDirectory;
using Kind = Tavrillon_HealthDataType_QX;
using Sample = Tavrillon_HealthSample_QX;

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

constexpr double kDay = 86400;
constexpr int kYearDays = 330;
constexpr int kWindowDays = 182;
constexpr double kFirstDay = 1735689600;  // 2025-01-01 00:00 UTC

Sample recorded(Kind kind, int serial, double start, double seconds, const char* source) {
  Sample s;
  s.uuid = "3C9A61F4-0000-4000-8000-" + std::to_string(100000000000 + serial);
  s.dataType = kind;
  s.startDate = core::Date{start};
  s.endDate = core::Date{start + seconds};
  s.sourceName = source;
  s.sourceBundleIdentifier = std::string("com.example.") + source;
  s.sourceVersion = "10.1";
  s.deviceName = source;
  s.deviceManufacturer = "Example Inc.";
  s.deviceModel = source;
  s.metadataData = core::Data(40, 0x2a);
  return s;
}

// The days a year-old user's file holds, as a watch and a phone recorded them and the first sync
// imported them kind by kind: a heart rate every five minutes, eight variabilities a day, steps
// and energy every hour from each source, and about forty sleep periods a night.
std::vector<Sample> daysOfRecords(int days) {
  std::vector<Sample> list;
  int serial = 0;
  for (int d = 0; d < days; ++d) {
    for (int i = 0; i < 288; ++i) {
      Sample s = recorded(Kind::heartRate, ++serial, kFirstDay + d * kDay + i * 300.0, 0, "watch");
      s.value = 55 + (i * 7 + d) % 50;
      s.unit = "count/min";
      list.push_back(std::move(s));
    }
  }
  for (int d = 0; d < days; ++d) {
    for (int i = 0; i < 8; ++i) {
      Sample s = recorded(Kind::heartRateVariability, ++serial, kFirstDay + d * kDay + i * 10800.0,
                          0, "watch");
      s.value = 40 + (i + d) % 30;
      s.unit = "ms";
      list.push_back(std::move(s));
    }
  }
  for (const Kind kind : {Kind::stepCount, Kind::activeEnergyBurned}) {
    for (int d = 0; d < days; ++d) {
      for (int h = 7; h < 23; ++h) {
        for (const char* source : {"watch", "phone"}) {
          Sample s = recorded(kind, ++serial, kFirstDay + d * kDay + h * 3600.0, 3600, source);
          s.value = kind == Kind::stepCount ? 200 + (h * 37 + d) % 900 : 10 + (h + d) % 40;
          s.unit = kind == Kind::stepCount ? "count" : "kcal";
          list.push_back(std::move(s));
        }
      }
    }
  }
  for (int d = 0; d < days; ++d) {
    const double bedtime = kFirstDay + d * kDay - 2 * 3600.0 + (d % 5) * 600.0;
    Sample inBed = recorded(Kind::sleep, ++serial, bedtime, 8.5 * 3600, "phone");
    inBed.sleepStage = 0;
    list.push_back(std::move(inBed));
    constexpr std::int32_t kCycle[] = {3, 4, 3, 5};
    double t = bedtime + 1200;
    for (int c = 0; c < 39; ++c) {
      Sample stage = recorded(Kind::sleep, ++serial, t, 600 + (c % 4) * 120.0, "watch");
      stage.sleepStage = kCycle[c % 4];
      t = stage.endDate.secondsSince1970;
      list.push_back(std::move(stage));
    }
  }
  return list;
}

// What a reconcile hands the local store: the kind's samples of the window, and the uuids of
// everything the health store returned for it.
struct Window {
  core::Date start;
  std::vector<Sample> samples;
  std::vector<std::string> uuids;
};

Window windowOf(const std::vector<Sample>& stored, Kind kind) {
  Window window;
  window.start = core::Date{kFirstDay + (kYearDays - kWindowDays) * kDay};
  for (const Sample& s : stored) {
    if (s.dataType != kind || s.endDate < window.start) continue;
    window.samples.push_back(s);
    window.uuids.push_back(s.uuid);
  }
  return window;
}

// The local side of one reconcile of the heart rates at day 330: the six-month window, all of it
// stored already, handed over and what is missing from it looked for. Argument 1 opens the file
// anew for each run, as a session's first reconcile finds it; 0 keeps one connection.
void BM_ReconcileHeartRateWindowOfAYear(benchmark::State& state) {
  ScratchDirectory dir;
  const auto file = dir.file("TavrillonHealth.sqlite");
  const std::vector<Sample> stored = daysOfRecords(kYearDays);
  const Window window = windowOf(stored, Kind::heartRate);
  auto store = std::make_unique<Tavrillon_HealthDataStore_QX>(file);
  store->upsertSamples(stored);
  std::size_t removed = 0;
  for (auto _ : state) {
    if (state.range(0) != 0) {
      state.PauseTiming();
      store.reset();
      store = std::make_unique<Tavrillon_HealthDataStore_QX>(file);
      state.ResumeTiming();
    }
    if (store->upsertSamples(window.samples)) {
      removed +=
          store->deleteSamplesMissing(Kind::heartRate, window.start, window.uuids).value_or(0);
    }
  }
  state.counters["window"] = static_cast<double>(window.samples.size());
  state.counters["removed"] = static_cast<double>(removed);
}
BENCHMARK(BM_ReconcileHeartRateWindowOfAYear)
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
