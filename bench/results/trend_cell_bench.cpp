// The trend card of a heart result as the result screen hands it out (370 x 402 points, scale 3),
// over 2,000 cached heart records (a measurement's hundred readings and intervals each, three a
// day) and 50,000 heart-rate samples of a watch in the local sample store (one every ten minutes):
// what configure costs the main thread, what the answer of the sample read costs it when it
// comes, configure with that answer and the layout pass that follows, and how long the card takes
// from configure until its samples show.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/scratch_directory.h"
#include "health/health_data_store.h"
#include "platform/core/run_loop.h"
#include "platform/core/settle.h"
#include "platform/core/user_defaults.h"
#include "platform/views/testing/view_tree.h"
#include "records/heart_model.h"
#include "records/record_cache.h"
#include "results/heart_result_trend_cell.h"

namespace {

constexpr int kRecords = 2000;
constexpr int kSamples = 50000;

Tavrillon_HeartModel_QX measurement(int n, core::Date at) {
  Tavrillon_HeartModel_QX r;
  r.qxs_record_id = "8E0C2B6A-0000-4000-8000-" + std::to_string(100000000000 + n);
  r.qxs_time = static_cast<std::int64_t>(at.secondsSince1970);
  for (int k = 0; k < 100; ++k) {
    r.qxs_heart_values.push_back(60 + (n * 7 + k) % 40);
    r.qxs_heart_times.push_back(800 + (n + k * 3) % 200);
  }
  r.qxs_heart_value = 60 + n % 40;
  r.qxs_hrv_value = 20 + n % 50;
  r.qxs_stress_value = 30 + n % 60;
  return r;
}

// A scratch data directory whose heart cache and sample store are filled once for every run.
class FilledData {
 public:
  FilledData() {
    ::setenv("TAVRILLON_HOME", dir_.path().c_str(), 1);
    core::UserDefaults::resetStandard();
    Tavrillon_HealthDataStore_QX::resetShared();
    const core::Date now = core::Date::now();
    core::Value records = core::Value::array();
    for (int n = 0; n < kRecords; ++n) {
      const double ago = (kRecords - n) * 8.0 * 3600;
      records.push_back(measurement(n, now.addingTimeInterval(-ago)).toDictionary());
    }
    core::UserDefaults::standard()->set(measure::RecordCache::heartKey(), std::move(records));
    std::vector<Tavrillon_HealthSample_QX> samples;
    samples.reserve(kSamples);
    for (int n = 0; n < kSamples; ++n) {
      Tavrillon_HealthSample_QX s;
      s.uuid = "5B2D7F10-0000-4000-8000-" + std::to_string(100000000000 + n);
      s.dataType = Tavrillon_HealthDataType_QX::heartRate;
      s.value = 55 + (n * 13) % 70;
      s.unit = "count/min";
      s.startDate = now.addingTimeInterval(-600.0 * n);
      s.endDate = s.startDate;
      s.sourceName = "Apple Watch";
      s.sourceBundleIdentifier = "com.apple.health.watch";
      s.deviceName = "Watch";
      samples.push_back(std::move(s));
    }
    Tavrillon_HealthDataStore_QX::shared()->upsertSamples(samples);
  }
  ~FilledData() {
    Tavrillon_HealthDataStore_QX::resetShared();
    core::UserDefaults::resetStandard();
  }

 private:
  bench::ScratchDirectory dir_;
};

FilledData& filledData() {
  static FilledData data;
  return data;
}

std::shared_ptr<Tavrillon_MyModelProtocol> newestRecord() {
  auto records = measure::RecordCache::standard().heartRecords();
  return records.front();
}

// A fixed count of iterations: most of each one's time (the read, waited for) is not timed.
void timedInMilliseconds(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(5);
}

// The samples are read on another thread: waits for the reads queued so far, then runs on the main
// queue what they answered.
void waitForSamples() {
  core::SettleHooks::runAll();
  core::RunLoop::main().runPending();
}

struct Card {
  Card() : tree({402, 874}, 3) {
    filledData();
    cell = std::make_shared<Tavrillon_HeartResult_TrendCell>(gfx::Rect{16, 120, 370, 402});
    tree.add(cell);
    record = newestRecord();
  }
  void configure() { cell->configure(record, Tavrillon_HealthResultType::heart); }

  views::testing::ViewTree tree;
  std::shared_ptr<Tavrillon_HeartResult_TrendCell> cell;
  std::shared_ptr<Tavrillon_MyModelProtocol> record;
};

// The main thread's part of configure; the sample read it starts is waited for and answered
// outside the timing.
void BM_ConfigureHeartTrend(benchmark::State& state) {
  Card card;
  for (auto _ : state) {
    card.configure();
    state.PauseTiming();
    waitForSamples();
    state.ResumeTiming();
  }
  state.counters["weeks"] = static_cast<double>(card.cell->qxs_myChartView->weekStarts().size());
}
BENCHMARK(BM_ConfigureHeartTrend)->Apply(timedInMilliseconds);

// The answer of the sample read applied on the main thread.
void BM_ApplyHeartTrendSamples(benchmark::State& state) {
  Card card;
  for (auto _ : state) {
    state.PauseTiming();
    card.configure();
    core::SettleHooks::runAll();
    state.ResumeTiming();
    core::RunLoop::main().runPending();
  }
}
BENCHMARK(BM_ApplyHeartTrendSamples)->Apply(timedInMilliseconds);

// Everything the main thread does for a card shown with its samples: configure, the answer and
// the layout pass.
void BM_ConfigureHeartTrendAndLayout(benchmark::State& state) {
  Card card;
  for (auto _ : state) {
    card.configure();
    state.PauseTiming();
    core::SettleHooks::runAll();
    state.ResumeTiming();
    core::RunLoop::main().runPending();
    card.tree.layout();
  }
}
BENCHMARK(BM_ConfigureHeartTrendAndLayout)->Apply(timedInMilliseconds);

// From configure until the samples show, the read on its thread included.
void BM_ConfigureHeartTrendUntilSamplesShow(benchmark::State& state) {
  Card card;
  for (auto _ : state) {
    card.configure();
    waitForSamples();
  }
}
BENCHMARK(BM_ConfigureHeartTrendUntilSamplesShow)->Apply(timedInMilliseconds);

}  // namespace
