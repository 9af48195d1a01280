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
#include "tests/app/app_home.h"

// Stores one sample under that UUID in the local sample store. For sleep `number` is the stage,
// for the other kinds the value (none for a sample without one).
inline void storeSample(const std::string& uuid, Tavrillon_HealthDataType_QX kind, core::Date start,
                        core::Date end, std::optional<double> number,
                        const std::string& source = "iPhone") {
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
  ASSERT_TRUE(Tavrillon_HealthDataStore_QX::shared()->upsert(sample));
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
           const std::string& source = "iPhone") {
    storeSample("sample-" + std::to_string(++count_), kind, start, end, number, source);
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
