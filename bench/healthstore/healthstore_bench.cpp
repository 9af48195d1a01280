#include <future>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/support/scratch_directory.h"
#include "platform/healthstore/control.h"
#include "platform/healthstore/health_store.h"
#include "platform/healthstore/seed.h"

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

// The queries run on the store's own thread: the CPU time given for these is the whole process's,
// which a machine busy with other work leaves nearer the truth than the time that passed.

// A year of a watch's and a phone's days, as a daily user's store holds them on day 365, seeded
// once per process and read by every benchmark below through one store.
struct SeededYear {
  static constexpr int kDays = 365;
  static constexpr double kEnd = kT0 + kDays * 86400.0;

  bench::ScratchDirectory dir;
  std::unique_ptr<HealthStore> store;

  SeededYear() {
    Control control(dir.path());
    const std::pair<const char*, const char*> sources[] = {{"Watch", "com.example.watch"},
                                                           {"Phone", "com.example.phone"}};
    std::uint64_t seed = 1;
    for (const auto& [name, bundle] : sources) {
      const auto samples = makeSeedSamples({core::Date{kEnd}, kDays, seed++});
      if (!std::holds_alternative<detail::Database::SaveResult>(
              control.save(Application{bundle, name, std::nullopt, std::nullopt}, samples))) {
        std::abort();
      }
    }
    for (const auto& type : SampleType::all()) {
      control.setAccess(kApp, type.identifier(), AccessStatus::authorized,
                        AccessStatus::authorized);
    }
    reopen();
  }

  // A new connection: the last store over the file goes before the next one opens it.
  void reopen() {
    store.reset();
    store = std::make_unique<HealthStore>(
        HealthStore::Options{dir.path(), Application{kApp, "Bench", "1", "iPhone17,1"}, false});
  }

  static SeededYear& shared() {
    static SeededYear year;
    return year;
  }

  // The sync's re-read of one kind: everything that ends in the last six months, in store order.
  std::size_t window(const char* typeIdentifier) {
    std::promise<std::size_t> done;
    store->execute(std::make_shared<SampleQuery>(
        *SampleType::withIdentifier(typeIdentifier),
        Predicate::samplesWithDates(core::Date{kEnd - 183 * 86400.0}, std::nullopt),
        kObjectQueryNoLimit, std::vector<SortDescriptor>{}, [&](auto, SampleList samples, auto) {
          // Let go of here, inside the timing: freeing the objects is part of what they cost.
          const std::size_t count = samples.size();
          samples = {};
          done.set_value(count);
        }));
    return done.get_future().get();
  }
};

// The largest kind's window alone: about half of a year of heart rate from two sources.
void BM_HeartRateWindowOfASeededYear(benchmark::State& state) {
  auto& year = SeededYear::shared();
  for (auto _ : state) {
    if (year.window(kHeartRate) == 0) std::abort();
  }
}
BENCHMARK(BM_HeartRateWindowOfASeededYear)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// The first window after the file is opened afresh, as a session's first sync reads it: nothing
// learned of the file yet, SQLite's page cache empty (the system's still holds the file).
void BM_HeartRateWindowAfterOpening(benchmark::State& state) {
  auto& year = SeededYear::shared();
  for (auto _ : state) {
    state.PauseTiming();
    year.reopen();
    state.ResumeTiming();
    if (year.window(kHeartRate) == 0) std::abort();
  }
}
BENCHMARK(BM_HeartRateWindowAfterOpening)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// One sync run's re-read: the window of each of the seven kinds, one after another.
void BM_SevenKindWindowsOfASeededYear(benchmark::State& state) {
  auto& year = SeededYear::shared();
  const char* kinds[] = {kHeartRate, kHeartRateVariabilitySDNN, kBloodGlucose, kBloodPressure,
                         kStepCount, kActiveEnergyBurned,       kSleepAnalysis};
  for (auto _ : state) {
    std::size_t total = 0;
    for (const char* kind : kinds) total += year.window(kind);
    if (total == 0) std::abort();
  }
}
BENCHMARK(BM_SevenKindWindowsOfASeededYear)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

}  // namespace
}  // namespace healthstore

BENCHMARK_MAIN();
