#include <future>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/support/scratch_directory.h"
#include "platform/healthstore/control.h"
#include "platform/healthstore/health_store.h"

namespace healthstore {
namespace {

constexpr double kT0 = 1767225600;  // 2026-01-01 00:00:00 UTC
constexpr const char* kApp = "com.example.bench";

SampleType heartRateType() {
  return *SampleType::quantityType(kHeartRate);
}

// One watch's heart rate, one reading every `step` seconds from kT0.
std::vector<std::shared_ptr<const Sample>> watchHeartRate(std::size_t count, double from,
                                                          double step) {
  const Device watch{"Watch", "Example Inc.", "Watch7,1"};
  std::vector<std::shared_ptr<const Sample>> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const core::Date when{from + static_cast<double>(i) * step};
    out.push_back(QuantitySample::make(
        heartRateType(), Quantity(Unit::countPerMinute(), 55 + (i % 60)), when, when, watch));
  }
  return out;
}

struct Bench {
  bench::ScratchDirectory dir;
  std::unique_ptr<HealthStore> store;

  Bench() {
    Control(dir.path())
        .setAccess(kApp, kHeartRate, AccessStatus::authorized, AccessStatus::authorized);
    store = std::make_unique<HealthStore>(
        HealthStore::Options{dir.path(), Application{kApp, "Bench", "1", "iPhone17,1"}, false});
  }

  void save(std::vector<std::shared_ptr<const Sample>> objects) {
    std::promise<bool> done;
    store->save(std::move(objects), [&](bool ok, std::optional<Error>) { done.set_value(ok); });
    if (!done.get_future().get()) std::abort();
  }

  std::optional<QueryAnchor> anchorNow() {
    std::promise<std::optional<QueryAnchor>> done;
    store->execute(std::make_shared<AnchoredObjectQuery>(
        heartRateType(), Predicate::objectWithUUID("none"), std::nullopt, 0,
        [&](auto, auto, auto, std::optional<QueryAnchor> anchor, auto) {
          done.set_value(anchor);
        }));
    return done.get_future().get();
  }
};

void BM_SaveOneSample(benchmark::State& state) {
  Bench bench;
  double t = kT0;
  for (auto _ : state) {
    bench.save(watchHeartRate(1, t, 1));
    t += 1;
  }
}
BENCHMARK(BM_SaveOneSample)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

void BM_SampleQuerySixMonthsOfOneWatch(benchmark::State& state) {
  Bench bench;
  // About six months at one reading every five minutes.
  bench.save(watchHeartRate(50000, kT0, 300));
  const auto predicate =
      Predicate::samplesWithDates(core::Date{kT0}, core::Date{kT0 + 183 * 86400.0});
  for (auto _ : state) {
    std::promise<std::size_t> done;
    bench.store->execute(std::make_shared<SampleQuery>(
        heartRateType(), predicate, 0, std::vector<SortDescriptor>{{SortKey::startDate, false}},
        [&](auto, SampleList samples, auto) { done.set_value(samples.size()); }));
    if (done.get_future().get() != 50000) std::abort();
  }
}
BENCHMARK(BM_SampleQuerySixMonthsOfOneWatch)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

void BM_AnchoredHundredChangesAmongTwoHundredThousand(benchmark::State& state) {
  Bench bench;
  for (int batch = 0; batch < 4; ++batch) {
    bench.save(watchHeartRate(50000, kT0 + batch * 50000 * 60.0, 60));
  }
  const auto anchor = bench.anchorNow();
  bench.save(watchHeartRate(100, kT0 + 200000 * 60.0, 60));
  for (auto _ : state) {
    std::promise<std::size_t> done;
    bench.store->execute(std::make_shared<AnchoredObjectQuery>(
        heartRateType(), std::nullopt, anchor, 0,
        [&](auto, SampleList samples, auto, auto, auto) { done.set_value(samples.size()); }));
    if (done.get_future().get() != 100) std::abort();
  }
}
BENCHMARK(BM_AnchoredHundredChangesAmongTwoHundredThousand)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

}  // namespace
}  // namespace healthstore

BENCHMARK_MAIN();
