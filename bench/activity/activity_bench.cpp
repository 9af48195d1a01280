#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "activity/health_presentation.h"
#include "bench/support/scratch_directory.h"
#include "health/health_data_store.h"
#include "health/health_kit_manager.h"
#include "platform/core/calendar.h"
#include "platform/core/time_zone.h"

namespace {

using HP = Tavrillon_HealthPresentation_QX;
using Kind = Tavrillon_HealthDataType_QX;
using Sample = Tavrillon_HealthSample_QX;

constexpr int kDays = 180;
constexpr int kYear = 365;
constexpr int kPerDay = 96;  // one sample every fifteen minutes, of each kind, from each source

struct Source {
  const char* name;
  const char* bundle;
  const char* device;
};
constexpr Source kPhone{"iPhone", "com.apple.health.phone", "iPhone"};
constexpr Source kWatch{"Apple Watch", "com.apple.health.watch", "Watch"};

Sample sampleFrom(const Source& source, Kind kind, core::Date start, double seconds) {
  static int serial = 0;
  Sample s;
  s.uuid = "5B2D7F10-0000-4000-8000-" + std::to_string(100000000000 + ++serial);
  s.dataType = kind;
  s.startDate = start;
  s.endDate = start.addingTimeInterval(seconds);
  s.sourceName = source.name;
  s.sourceBundleIdentifier = source.bundle;
  s.sourceVersion = "18.1";
  s.deviceName = source.device;
  s.deviceManufacturer = "Apple Inc.";
  s.deviceModel = source.device;
  return s;
}

// `days` up to today of both sources: steps and energy every quarter hour, and a night of about
// thirty sleep periods (the phone's in-bed and asleep, the watch's stages).
std::vector<Sample> daysOfBothSources(const core::Calendar& calendar, int days) {
  std::vector<Sample> samples;
  const core::Date today = calendar.startOfDay(core::Date::now());
  for (int d = 0; d < days; ++d) {
    const core::Date day = calendar.addingDays(-d, today);
    for (const Source* source : {&kPhone, &kWatch}) {
      for (int q = 0; q < kPerDay; ++q) {
        const core::Date at = day.addingTimeInterval(q * 900.0);
        Sample steps = sampleFrom(*source, Kind::stepCount, at, 900);
        steps.value = q >= 28 && q < 88 ? 40 + (q * 37 + d) % 300 : 0;
        steps.unit = "count";
        samples.push_back(std::move(steps));
        Sample energy = sampleFrom(*source, Kind::activeEnergyBurned, at, 900);
        energy.value = 1.5 + ((q * 13 + d) % 40) / 4.0;
        energy.unit = "kcal";
        samples.push_back(std::move(energy));
      }
    }
    const core::Date bedtime = day.addingTimeInterval(-2 * 3600.0 + (d % 5) * 600.0);
    Sample inBed = sampleFrom(kPhone, Kind::sleep, bedtime, 8.5 * 3600);
    inBed.sleepStage = 0;
    samples.push_back(std::move(inBed));
    Sample asleep = sampleFrom(kPhone, Kind::sleep, bedtime.addingTimeInterval(900), 7.5 * 3600);
    asleep.sleepStage = 1;
    samples.push_back(std::move(asleep));
    // Seven cycles of core, deep, core, REM, with an awakening in most.
    core::Date t = bedtime.addingTimeInterval(1200);
    const int cycle[] = {3, 4, 3, 5};
    const double minutes[] = {25, 18, 12, 15};
    for (int c = 0; c < 7; ++c) {
      for (int k = 0; k < 4; ++k) {
        Sample stage = sampleFrom(kWatch, Kind::sleep, t, minutes[k] * 60);
        stage.sleepStage = cycle[k];
        t = stage.endDate;
        samples.push_back(std::move(stage));
      }
      if (c % 3 != 2) {
        Sample awake = sampleFrom(kWatch, Kind::sleep, t, 180);
        awake.sleepStage = 2;
        t = awake.endDate;
        samples.push_back(std::move(awake));
      }
    }
  }
  return samples;
}

// The shared store of a scratch data directory, filled with `days` of samples.
class FilledStore {
 public:
  explicit FilledStore(int days) : days_(days) {
    ::setenv("TAVRILLON_HOME", dir_.path().c_str(), 1);
    core::TimeZone::setCurrent("Europe/Berlin");
    Tavrillon_HealthKitManager_QX::shared();
    const std::vector<Sample> samples = daysOfBothSources(HP::weekCalendar(), days);
    count_ = samples.size();
    Tavrillon_HealthDataStore_QX::shared()->upsertSamples(samples);
  }
  ~FilledStore() {
    Tavrillon_HealthKitManager_QX::resetShared();
    Tavrillon_HealthDataStore_QX::resetShared();
  }
  std::size_t count() const { return count_; }
  int days() const { return days_; }

 private:
  bench::ScratchDirectory dir_;
  int days_ = 0;
  std::size_t count_ = 0;
};

// The store of `days`, made when the benchmark before asked for another (half a year unless
// told).
FilledStore& filledStore(int days = kDays) {
  static std::unique_ptr<FilledStore> store;
  if (!store || store->days() != days) {
    store.reset();
    store = std::make_unique<FilledStore>(days);
  }
  return *store;
}

// What the card and chart screens call on the main thread.
void BM_WeekActivities(benchmark::State& state) {
  filledStore();
  const core::Date week = HP::startOfWeek(core::Date::now());
  for (auto _ : state) benchmark::DoNotOptimize(HP::weekActivities(week));
}
BENCHMARK(BM_WeekActivities)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_LatestDailyActivity(benchmark::State& state) {
  filledStore();
  for (auto _ : state) benchmark::DoNotOptimize(HP::latestDailyActivity());
}
BENCHMARK(BM_LatestDailyActivity)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_WeekSleeps(benchmark::State& state) {
  filledStore();
  const core::Date week = HP::startOfWeek(core::Date::now());
  for (auto _ : state) benchmark::DoNotOptimize(HP::weekSleeps(week));
}
BENCHMARK(BM_WeekSleeps)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// The home screen's sleep card, after ten days and after a year of nights: the same work.
void BM_LatestDailySleep(benchmark::State& state) {
  filledStore(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(HP::latestDailySleep());
}
BENCHMARK(BM_LatestDailySleep)
    ->Arg(10)
    ->Arg(kYear)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5);

// The store's share: one read of a kind, as each builder makes once per kind.
void BM_ReadSamples(benchmark::State& state) {
  filledStore();
  const Kind kind = static_cast<Kind>(state.range(0));
  std::size_t read = 0;
  for (auto _ : state) {
    auto samples = HP::readSamples(kind);
    read = samples.size();
    benchmark::DoNotOptimize(samples.data());
  }
  state.counters["samples"] = static_cast<double>(read);
  state.counters["stored"] = static_cast<double>(filledStore().count());
}
BENCHMARK(BM_ReadSamples)
    ->Arg(static_cast<int>(Kind::stepCount))
    ->Arg(static_cast<int>(Kind::sleep))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
