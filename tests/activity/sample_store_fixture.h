#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "health/health_data_store.h"
#include "health/health_kit_manager.h"
#include "health/health_types.h"
#include "platform/core/clock.h"
#include "platform/core/date.h"
#include "tests/activity/berlin_locale.h"
#include "tests/activity/berlin_time.h"
#include "tests/basics/app_home.h"

// Stores one sample under that UUID in the local sample store. For sleep `number` is the stage,
// for the other kinds the value (none for a sample without one).
inline void storeSample(const std::string& uuid, Tavrillon_HealthDataType_QX kind, core::Date start,
                        core::Date end, std::optional<double> number,
                        const std::string& source = "iPhone",
                        const std::optional<std::string>& bundle = std::nullopt) {
  Tavrillon_HealthSample_QX sample;
  sample.uuid = uuid;
  sample.dataType = kind;
  if (kind == Tavrillon_HealthDataType_QX::sleep) {
    if (number) sample.sleepStage = static_cast<std::int32_t>(*number);
  } else {
    sample.value = number;
    sample.unit = kind == Tavrillon_HealthDataType_QX::stepCount ? "count" : "kcal";
  }
  sample.startDate = start;
  sample.endDate = end;
  sample.sourceName = source;
  sample.sourceBundleIdentifier = bundle;
  ASSERT_TRUE(Tavrillon_HealthDataStore_QX::shared()->upsert(sample));
}

// Today's walk of 00:05-00:50 on the fixtures' Thursday, which the phone counted in three samples
// (5,000 steps, 180 kcal) and a watch in five (5,200 steps, 210 kcal), and 800 steps and 30 kcal
// that the phone alone counted at 08:00: the day is 6,000 steps and 240 kcal, not 11,000 and 420.
inline void storeWalkOfPhoneAndWatch() {
  using Kind = Tavrillon_HealthDataType_QX;
  const core::Date walk = berlinTime(2026, 12, 10, 0, 5);
  int n = 0;
  const auto store = [&n, walk](Kind kind, double fromMinute, double toMinute, double value,
                                const char* source, const char* bundle) {
    storeSample("walk-" + std::to_string(++n), kind, walk.addingTimeInterval(fromMinute * 60),
                walk.addingTimeInterval(toMinute * 60), value, source, std::string(bundle));
  };
  const double phoneSteps[] = {1600, 1700, 1700};
  for (int i = 0; i < 3; ++i) {
    store(Kind::stepCount, 15 * i, 15 * (i + 1), phoneSteps[i], "iPhone", "com.apple.health.phone");
    store(Kind::activeEnergyBurned, 15 * i, 15 * (i + 1), 60, "iPhone", "com.apple.health.phone");
  }
  for (int i = 0; i < 5; ++i) {
    store(Kind::stepCount, 9 * i, 9 * (i + 1), 1040, "Apple Watch", "com.apple.health.watch");
    store(Kind::activeEnergyBurned, 9 * i, 9 * (i + 1), 42, "Apple Watch",
          "com.apple.health.watch");
  }
  store(Kind::stepCount, 475, 485, 800, "iPhone", "com.apple.health.phone");
  store(Kind::activeEnergyBurned, 475, 485, 30, "iPhone", "com.apple.health.phone");
}

// A device in Berlin on Thursday 10 December 2026 at noon (virtual clock), with a health store
// of its own in a fresh data directory that add() fills.
class SampleStoreFixture : public ::testing::Test {
 protected:
  using Kind = Tavrillon_HealthDataType_QX;

  SampleStoreFixture() { resetShared(); }
  ~SampleStoreFixture() override { resetShared(); }

  static core::Date now() { return berlinTime(2026, 12, 10, 12); }

  // One stored sample. For sleep `number` is the stage, for the other kinds the value (none for
  // a sample without one).
  void add(Kind kind, core::Date start, core::Date end, std::optional<double> number,
           const std::string& source = "iPhone",
           const std::optional<std::string>& bundle = std::nullopt) {
    storeSample("sample-" + std::to_string(++count_), kind, start, end, number, source, bundle);
  }

  // Removes every stored sample of the kind.
  static void clear(Kind kind) {
    auto store = Tavrillon_HealthDataStore_QX::shared();
    for (const auto& sample : store->samples(kind)) ASSERT_TRUE(store->deleteSample(sample.uuid));
  }

 private:
  static void resetShared() {
    Tavrillon_HealthKitManager_QX::resetShared();
    Tavrillon_HealthDataStore_QX::resetShared();
  }

  app_testing::AppHome home_;
  BerlinLocaleScope berlin_;
  core::VirtualClockScope clock_{now()};
  int count_ = 0;
};
