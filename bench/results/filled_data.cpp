#include "bench/results/filled_data.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/scratch_directory.h"
#include "health/health_data_store.h"
#include "platform/core/user_defaults.h"
#include "records/heart_model.h"
#include "records/record_cache.h"

namespace bench_results {

namespace {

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

// A scratch data directory whose heart cache and sample store are filled for a count of records.
class FilledData {
 public:
  FilledData(int count, int samplesPerRecord) {
    const int sampleCount = count * samplesPerRecord;
    ::setenv("TAVRILLON_HOME", dir_.path().c_str(), 1);
    core::UserDefaults::resetStandard();
    Tavrillon_HealthDataStore_QX::resetShared();
    const core::Date now = core::Date::now();
    core::Value records = core::Value::array();
    for (int n = 0; n < count; ++n) {
      const double ago = (count - n) * 8.0 * 3600;
      records.push_back(measurement(n, now.addingTimeInterval(-ago)).toDictionary());
    }
    core::UserDefaults::standard()->set(records::RecordCache::heartKey(), std::move(records));
    std::vector<Tavrillon_HealthSample_QX> samples;
    samples.reserve(sampleCount);
    for (int n = 0; n < sampleCount; ++n) {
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
    if (!samples.empty()) Tavrillon_HealthDataStore_QX::shared()->upsertSamples(samples);
  }
  ~FilledData() {
    Tavrillon_HealthDataStore_QX::resetShared();
    core::UserDefaults::resetStandard();
  }

 private:
  bench::ScratchDirectory dir_;
};

}  // namespace

void fillData(int records, int samplesPerRecord) {
  static std::unique_ptr<FilledData> data;
  static std::pair<int, int> filled;
  if (data && filled == std::pair(records, samplesPerRecord)) return;
  data.reset();
  data = std::make_unique<FilledData>(records, samplesPerRecord);
  filled = {records, samplesPerRecord};
}

}  // namespace bench_results
