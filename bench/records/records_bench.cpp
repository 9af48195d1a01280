// What a Save and a Delete cost the main thread with many records of every kind stored: the
// record's append with its pending health write, and a deletion's journaled removal. The disk
// work behind them runs on the store's writer; "/durable" also waits for it on the calling
// thread, as every change of the store did when each was written where it was made.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "basics/key.h"
#include "bench/support/scratch_directory.h"
#include "health/health_kit_manager.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/run_loop.h"
#include "platform/core/user_defaults.h"
#include "records/durable_write.h"
#include "records/record_cache.h"
#include "records/record_deletion.h"

namespace {

// Everything derives from i, so the same i gives the same record, and different ones give
// different ids.
Tavrillon_HeartModel_QX heartRecord(int i) {
  Tavrillon_HeartModel_QX r;
  r.qxs_record_id = "B0000000-0000-4000-8000-" + std::to_string(100000000000LL + i);
  // Widened before the multiplication: the save benchmark passes i from 1,000,000 up, and
  // 3,600,000,000 would overflow a 32-bit int.
  r.qxs_time = 1700000000 + static_cast<long long>(i) * 3600;
  r.qxs_heart_value = 60 + i % 40;
  for (int k = 0; k < 30; ++k) {
    // The first sample equals the record's own value, and the rest climb by one and wrap after 99:
    // i = 50 starts at 70 and ends at 99 with k = 29.
    r.qxs_heart_values.push_back(60 + (i + k) % 40);
    r.qxs_heart_times.push_back(800 + (i * k) % 90);
  }
  return r;
}

// A data directory whose store holds `count` records of each of the four kinds, connected to
// the health store.
class Planted {
 public:
  explicit Planted(int count) {
    // The variable must be set before the resets, so that the store and manager created next start
    // from this directory and not from the one used before.
    setenv("TAVRILLON_HOME", dir_.path().c_str(), 1);
    core::UserDefaults::resetStandard();
    Tavrillon_HealthKitManager_QX::resetShared();
    auto defaults = core::UserDefaults::standard();
    core::Value heart = core::Value::array(), pressure = core::Value::array(),
                sugar = core::Value::array(), bmi = core::Value::array();
    for (int i = 0; i < count; ++i) {
      heart.push_back(heartRecord(i).toDictionary());
      Tavrillon_PressureModel_QX p;
      p.qxs_record_id = "P0000000-0000-4000-8000-" + std::to_string(100000000000LL + i);
      p.qxs_time = 1700000000 + static_cast<long long>(i) * 3600;
      pressure.push_back(p.toDictionary());
      Tavrillon_SugarModel_QX s;
      s.qxs_record_id = "S0000000-0000-4000-8000-" + std::to_string(100000000000LL + i);
      s.qxs_time = 1700000000 + static_cast<long long>(i) * 3600;
      sugar.push_back(s.toDictionary());
      Tavrillon_BMIModel_QX b;
      b.qxs_time = 1700000000 + static_cast<long long>(i) * 3600;
      bmi.push_back(b.toDictionary());
    }
    defaults->set(records::RecordCache::heartKey(), std::move(heart));
    defaults->set(records::RecordCache::pressureKey(), std::move(pressure));
    defaults->set(records::RecordCache::sugarKey(), std::move(sugar));
    defaults->set(records::RecordCache::bmiKey(), std::move(bmi));
    // Set before a manager is next asked for, so that the one the benchmarks use finds the
    // connection already made.
    defaults->set(Tavrillon_HealthKitManager_QX::connectedKey, core::Value(true));
    // Gets the planting's own disk work out of the way, so the first timed operation doesn't wait
    // behind it.
    defaults->flush();
  }
  ~Planted() {
    // Runs while dir_ still exists, as members are destroyed after this body; pending writes
    // therefore finish before the directory goes.
    settle();
    Tavrillon_HealthKitManager_QX::resetShared();
    core::UserDefaults::resetStandard();
  }
  // Everything the last operation left behind it is done.
  static void settle() {
    // The order follows the work: stored changes first, then an empty block that waits its turn on
    // the manager's queue, then main loop tasks these may have posted. The last flush covers
    // settings written along the way.
    core::UserDefaults::standard()->flush();
    Tavrillon_HealthKitManager_QX::shared()->queue()->sync([] {});
    core::RunLoop::main().runPending();
    core::UserDefaults::standard()->flush();
  }

 private:
  bench::ScratchDirectory dir_;
};

void BM_SaveHeartRecord(benchmark::State& state) {
  Planted planted(static_cast<int>(state.range(0)));
  const bool durable = state.range(1) != 0;
  auto manager = Tavrillon_HealthKitManager_QX::shared();
  auto defaults = core::UserDefaults::standard();
  int n = 0;
  for (auto _ : state) {
    // Numbers from 1,000,000 lie far above the planted 0 to 7999, so a new id never meets a stored
    // one, and n makes each iteration's id different.
    auto record = heartRecord(1000000 + n++);
    Tavrillon_HealthAppRecord_QX health;
    health.recordID = record.qxs_record_id;
    health.dataType = Tavrillon_HealthDataType_QX::heartRate;
    health.value = record.qxs_heart_value;
    health.date = core::Date{static_cast<double>(record.qxs_time)};
    // The append and the health save are made within one body, so the timing covers both as a
    // single store operation.
    records::storeDurably(
        [&] {
          records::RecordCache::standard().append(record);
          manager->save(health);
        },
        nullptr, nullptr);
    // Inside the timed part on purpose: this wait is the whole difference between the two
    // variants.
    if (durable) defaults->flush();
    state.PauseTiming();
    Planted::settle();
    // Takes the record out again, untimed, so each iteration starts from the planted count instead
    // of a store that grows by one each time. The settle on either side keeps the save's and the
    // deletion's leftovers out of the next timing.
    records::RecordCache::standard().deleteRecord(record, Tavrillon_HealthResultType::heart);
    Planted::settle();
    state.ResumeTiming();
  }
}
// Two sizes times two modes give four runs. The fixed 20 iterations also bound the untimed
// settling, which would otherwise be repeated until enough timed work had added up.
BENCHMARK(BM_SaveHeartRecord)
    ->ArgsProduct({{2000, 8000}, {0, 1}})
    ->ArgNames({"records", "durable"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_DeletePressureRecord(benchmark::State& state) {
  Planted planted(static_cast<int>(state.range(0)));
  const bool durable = state.range(1) != 0;
  auto defaults = core::UserDefaults::standard();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Tavrillon_PressureModel_QX record;
    record.qxs_record_id = "D0000000-0000-4000-8000-" + std::to_string(100000000000LL + n++);
    // n has already been raised by the line above, so the first record has id suffix 100000000000
    // and time 1600000001. That is earlier than all planted records, which start at 1700000000.
    record.qxs_time = 1600000000 + n;
    records::RecordCache::standard().append(record);
    // The append's writes must be done before the clock resumes, or the durable flush would be
    // charged for them as well.
    Planted::settle();
    state.ResumeTiming();
    // Without the durable flag only what this call does on the calling thread is timed; the rest
    // is finished by the untimed settle below.
    records::RecordDeletions::start(record, Tavrillon_HealthResultType::pressure, 0, nullptr);
    if (durable) defaults->flush();
    state.PauseTiming();
    Planted::settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeletePressureRecord)
    ->ArgsProduct({{2000, 8000}, {0, 1}})
    ->ArgNames({"records", "durable"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
