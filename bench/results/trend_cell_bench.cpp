// The trend card of a heart result as the result screen hands it out (370 x 402 points, scale 3),
// over 500, 2,000 or 8,000 cached heart records (a measurement's hundred readings and intervals
// each, three a day) and 25 heart-rate samples of a watch in the local sample store for each
// record (one every ten minutes; 200,000 beside 8,000 records):
// what configure costs the main thread (over a list unchanged since the card's last configure, and
// after a change of it), what the answer of the sample read costs it when it
// comes, configure with that answer and the layout pass that follows, and how long the card takes
// from configure until its samples show.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/results/filled_data.h"
#include "platform/core/run_loop.h"
#include "platform/core/settle.h"
#include "platform/core/user_defaults.h"
#include "platform/views/testing/view_tree.h"
#include "records/record_cache.h"
#include "results/heart_result_trend_cell.h"

namespace {

constexpr int kSamplesPerRecord = 25;

std::shared_ptr<Tavrillon_MyModelProtocol> newestRecord() {
  auto records = records::RecordCache::standard().heartRecords();
  return records.front();
}

// A fixed count of iterations: most of each one's time (the read, waited for) is not timed.
void timedInMilliseconds(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(20)
      ->Repetitions(5)
      ->Arg(500)
      ->Arg(2000)
      ->Arg(8000);
}

// The samples are read on another thread: waits for the reads queued so far, then runs on the main
// queue what they answered.
void waitForSamples() {
  core::SettleHooks::runAll();
  core::RunLoop::main().runPending();
}

struct Card {
  explicit Card(int records) : tree({402, 874}, 3) {
    bench_results::fillData(records, kSamplesPerRecord);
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
  Card card(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    card.configure();
    state.PauseTiming();
    waitForSamples();
    state.ResumeTiming();
  }
  state.counters["weeks"] = static_cast<double>(card.cell->qxs_myChartView->weekStarts().size());
}
BENCHMARK(BM_ConfigureHeartTrend)->Apply(timedInMilliseconds);

// The same, the first time the card is shown after a change of the record list (a new reading
// saved, one deleted): the list is read afresh.
void BM_ConfigureHeartTrendAfterAChange(benchmark::State& state) {
  Card card(static_cast<int>(state.range(0)));
  const auto defaults = core::UserDefaults::standard();
  for (auto _ : state) {
    state.PauseTiming();
    // Changes nothing but the list's change mark.
    defaults->update(records::RecordCache::heartKey(), [](std::optional<core::Value>&) {});
    state.ResumeTiming();
    card.configure();
    state.PauseTiming();
    waitForSamples();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ConfigureHeartTrendAfterAChange)->Apply(timedInMilliseconds);

// The answer of the sample read applied on the main thread.
void BM_ApplyHeartTrendSamples(benchmark::State& state) {
  Card card(static_cast<int>(state.range(0)));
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
  Card card(static_cast<int>(state.range(0)));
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
  Card card(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    card.configure();
    waitForSamples();
  }
}
BENCHMARK(BM_ConfigureHeartTrendUntilSamplesShow)->Apply(timedInMilliseconds);

}  // namespace
