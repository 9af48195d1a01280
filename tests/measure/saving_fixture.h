#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/capture/heart_rate_kit_result.h"
#include "health/health_data_store.h"
#include "health/health_kit_manager.h"
#include "platform/healthstore/testing.h"
#include "records/record_cache.h"
#include "tests/health/sync_fixture.h"
#include "tests/measure/measuring_fixture.h"

namespace measure_testing {

// The engine's final figures.
struct EngineFigures {
  double bpm = 0;
  double hrv = 0;
  double stress = 0;
  double sdnn = 0;
  double rmssd = 0;
};

// A measuring screen that has reached its end, with the health manager and the local sample
// store of this installation made afresh.
class SavingFixture : public MeasuringFixture {
 protected:
  SavingFixture() {
    Tavrillon_HealthKitManager_QX::resetShared();
    Tavrillon_HealthDataStore_QX::resetShared();
  }
  ~SavingFixture() override {
    // A push still sliding holds its screens until it lands.
    navigation->popToRootViewController(false);
    advance(1);
    idle();
    healthstore::testing::reset();
    Tavrillon_HealthKitManager_QX::resetShared();
    Tavrillon_HealthDataStore_QX::resetShared();
  }

  // A shown measuring screen holding what a measurement collected and the engine's result.
  std::shared_ptr<Tavrillon_AddHeartViewController> measured(std::vector<int> values,
                                                             std::vector<double> times,
                                                             const EngineFigures& engine) {
    auto screen = open();
    screen->qxs_measure_heart_values = std::move(values);
    screen->qxs_measure_heart_times = std::move(times);
    auto result = engine::Tavrillon_HeartRateKit_Result::createResult();
    result->markBPM(engine.bpm, engine.hrv, engine.stress, engine.sdnn, engine.rmssd);
    screen->qxs_result = result;
    return screen;
  }

  static std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>> stored() {
    return records::RecordCache::standard().heartRecords();
  }

  // The health store answers on threads of its own.
  static void idle() { health_testing::waitForQueues(); }
};

}  // namespace measure_testing
