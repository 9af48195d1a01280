// The pending-writes queue of the application's own records, their writes to the health store and
// the deletes of records; the rest of the manager is in health_kit_manager.cpp.
#include "health/health_kit_manager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>

#include "basics/console_log.h"
#include "health/health_data_store.h"
#include "health/health_kit_manager_internal.h"
#include "health/health_sync_coordinator.h"
#include "platform/system/bundle_info.h"
#include "platform/system/uuid.h"

void Tavrillon_HealthKitManager_QX::schedulePendingWrites() {
  {
    std::lock_guard lock(mutex_);
    ++writeSchedules_;
  }
  std::weak_ptr<Tavrillon_HealthKitManager_QX> weak = weak_from_this();
  queue_->async([weak] {
    if (auto me = weak.lock()) me->flushPendingWrites();
  });
}

std::uint64_t Tavrillon_HealthKitManager_QX::pendingWriteSchedules() const {
  std::lock_guard lock(mutex_);
  return writeSchedules_;
}

// MARK: - Pending writes

namespace {

constexpr const char* kSyncVersionKey = "syncVersion";
// Glucose goes to the store in mg/dL; the application keeps mmol/L.
constexpr double kMgPerDlPerMmolPerL = 18.0182;

std::int64_t millisecondsSince1970(core::Date date) {
  return static_cast<std::int64_t>(std::floor(date.secondsSince1970 * 1000.0));
}

std::string syncIdentifierOf(const std::string& recordID) {
  return std::string(Tavrillon_HealthKitManager_QX::appRecordPrefix) + recordID;
}

std::optional<healthstore::SampleType> primaryType(Kind kind) {
  auto types = sampleTypes(kind);
  if (types.empty()) return std::nullopt;
  return types.front();
}

std::shared_ptr<const healthstore::QuantitySample> quantity(const char* identifier,
                                                            const healthstore::Unit& unit,
                                                            double value, core::Date date,
                                                            const healthstore::Metadata& metadata) {
  const auto type = healthstore::SampleType::quantityType(identifier);
  if (!type) return nullptr;
  return healthstore::QuantitySample::make(*type, healthstore::Quantity(unit, value), date, date,
                                           std::nullopt, metadata);
}

// The object a record is saved as; none when the record lacks a value or the store lacks a type.
std::shared_ptr<const healthstore::Sample> objectFor(const Tavrillon_HealthAppRecord_QX& record,
                                                     const healthstore::Metadata& metadata) {
  using healthstore::Unit;
  if (!record.value) return nullptr;
  switch (record.dataType) {
    case Kind::heartRate:
      return quantity(healthstore::kHeartRate, Unit::countPerMinute(), *record.value, record.date,
                      metadata);
    case Kind::bloodGlucose: {
      const auto unit = Unit::fromString("mg/dL");
      if (!unit) return nullptr;
      return quantity(healthstore::kBloodGlucose, *unit, *record.value * kMgPerDlPerMmolPerL,
                      record.date, metadata);
    }
    case Kind::bloodPressure: {
      if (!record.secondaryValue) return nullptr;
      const auto type = healthstore::SampleType::correlationType(healthstore::kBloodPressure);
      auto systolic = quantity(healthstore::kBloodPressureSystolic, Unit::millimeterOfMercury(),
                               *record.value, record.date, metadata);
      auto diastolic = quantity(healthstore::kBloodPressureDiastolic, Unit::millimeterOfMercury(),
                                *record.secondaryValue, record.date, metadata);
      if (!type || !systolic || !diastolic) return nullptr;
      return healthstore::Correlation::make(*type, record.date, record.date,
                                            {std::move(systolic), std::move(diastolic)},
                                            std::nullopt, metadata);
    }
    default:
      return nullptr;
  }
}

std::string upperCased(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

// The replies of one delete: the last failure wins, and the completion runs once the last reply
// is in.
struct DeleteGroup {
  std::mutex mutex;
  std::size_t waiting = 0;
  std::optional<Tavrillon_HealthFailure_QX> error;
  std::shared_ptr<core::DispatchQueue> queue;
  Tavrillon_HealthCompletion completion;

  void fail(Tavrillon_HealthFailure_QX failure) {
    std::lock_guard lock(mutex);
    error = std::move(failure);
  }
  void leave() {
    std::optional<Tavrillon_HealthFailure_QX> result;
    {
      std::lock_guard lock(mutex);
      if (--waiting != 0) return;
      result = error;
    }
    queue->async([completion = std::move(completion), result] { completion(result); });
  }
};

// One platform delete's reply: a success also drops the local copy, whatever the count.
void finishDeleteSample(DeleteGroup& group, const std::string& uuid, bool success,
                        const std::optional<healthstore::Error>& error) {
  if (success) {
    Tavrillon_HealthDataStore_QX::shared()->deleteSample(uuid);
  } else {
    group.fail(error ? Tavrillon_HealthFailure_QX(*error)
                     : Tavrillon_HealthFailure_QX(Tavrillon_HealthKitError_QX::deleteFailed));
  }
  group.leave();
}

}  // namespace

namespace {

using PendingWrites = std::vector<Tavrillon_HealthKitManager_QX::PendingWrite>;

PendingWrites decodePendingWrites(const core::Value* stored) {
  using PendingWrite = Tavrillon_HealthKitManager_QX::PendingWrite;
  PendingWrites writes;
  const auto data = stored ? core::asData(*stored) : std::nullopt;
  if (!data) return writes;
  const auto array =
      core::parseJson(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
  if (!array || !array->is_array()) {
    consoleLog("[HealthKit] pending writes failed: the queue is not a JSON array");
    return writes;
  }
  // One entry that does not read must not cost the others, which the next store would drop.
  for (std::size_t i = 0; i < array->size(); ++i) {
    const auto& element = (*array)[i];
    std::string why;
    auto record = decodeHealthAppRecord(element, &why);
    if (!record) {
      consoleLog("[HealthKit] pending write " + std::to_string(i) + " failed: " + why);
      continue;
    }
    PendingWrite write{std::move(*record), 1};
    const auto version = element.find(kSyncVersionKey);
    if (version != element.end() && version->is_number_integer()) {
      write.syncVersion = version->get<std::int64_t>();
    }
    writes.push_back(std::move(write));
  }
  return writes;
}

// The stored form of the queue; none when an entry holds a number JSON cannot.
std::optional<core::Value> encodePendingWrites(const PendingWrites& writes) {
  core::Value array = core::Value::array();
  for (const auto& write : writes) {
    auto element = encodeHealthAppRecord(write.record);
    if (!element) return std::nullopt;
    (*element)[kSyncVersionKey] = write.syncVersion;
    array.push_back(std::move(*element));
  }
  const std::string text = core::dumpJson(array);
  return core::toValue(core::Data(text.begin(), text.end()));
}

}  // namespace

std::vector<Tavrillon_HealthKitManager_QX::PendingWrite>
Tavrillon_HealthKitManager_QX::loadPendingWrites() const {
  PendingWrites writes;
  defaults()->readValue(pendingWritesKey,
                        [&](const core::Value* stored) { writes = decodePendingWrites(stored); });
  return writes;
}

bool Tavrillon_HealthKitManager_QX::storePendingWrites(const std::vector<PendingWrite>& writes) {
  auto encoded = encodePendingWrites(writes);
  if (!encoded) return false;
  defaults()->set(pendingWritesKey, std::move(*encoded));
  return true;
}

bool Tavrillon_HealthKitManager_QX::modifyPendingWrites(
    const std::function<void(std::vector<PendingWrite>&)>& change) {
  bool stored = true;
  // One read-modify-write under the store's lock: a save on the main thread and this queue's
  // own changes never lose each other's entries.
  defaults()->update(pendingWritesKey, [&](std::optional<core::Value>& value) {
    auto writes = decodePendingWrites(value ? &*value : nullptr);
    change(writes);
    auto encoded = encodePendingWrites(writes);
    stored = encoded.has_value();
    if (encoded) value = std::move(*encoded);
  });
  return stored;
}

void Tavrillon_HealthKitManager_QX::save(const Tavrillon_HealthAppRecord_QX& record) {
  if (!isConnected()) return;
  // Queued on the caller's thread, so that a caller's transaction stores the record and its
  // pending write in one write of the defaults.
  enqueuePendingWrite(record);
}

void Tavrillon_HealthKitManager_QX::enqueuePendingWrite(
    const Tavrillon_HealthAppRecord_QX& record) {
  modifyPendingWrites([&](std::vector<PendingWrite>& writes) {
    // A later save must carry a higher version than the one it replaces, or the store keeps the
    // older object; two saves within one millisecond still count up.
    std::int64_t version = millisecondsSince1970(core::Date::now());
    std::erase_if(writes, [&](const PendingWrite& w) {
      if (w.record.recordID != record.recordID) return false;
      version = std::max(version, w.syncVersion + 1);
      return true;
    });
    writes.push_back(PendingWrite{record, version});
  });
  schedulePendingWrites();
}

void Tavrillon_HealthKitManager_QX::dropPendingWrite(const std::string& recordID) {
  modifyPendingWrites([&](std::vector<PendingWrite>& writes) {
    std::erase_if(writes, [&](const PendingWrite& w) { return w.record.recordID == recordID; });
  });
}

void Tavrillon_HealthKitManager_QX::flushPendingWrites() {
  if (!isConnected()) return;
  // Nothing reaches the health store before the queue entry, and the record saved with it, are
  // on disk: a kill in between would leave an object no record of the application names. So
  // only entries queued before a flush that succeeded are written, and only those still queued
  // after it: an entry queued while the flush ran may belong to a save whose own write is still
  // to come, and may fail; a save whose write failed has taken its entry out again by the time
  // the flush returns. What is left waits for its own flush.
  const std::vector<PendingWrite> queued = loadPendingWrites();
  if (queued.empty() || !defaults()->flush()) return;
  const auto durable = [&queued](const PendingWrite& write) {
    return std::any_of(queued.begin(), queued.end(), [&](const PendingWrite& q) {
      return q.record.recordID == write.record.recordID && q.syncVersion == write.syncVersion;
    });
  };
  std::weak_ptr<Tavrillon_HealthKitManager_QX> weak = weak_from_this();
  for (const auto& write : loadPendingWrites()) {
    if (!durable(write)) continue;
    if (!inFlightRecordIDs_.insert(write.record.recordID).second) continue;
    writeRecord(write, [weak, queue = queue_, write](bool success) {
      queue->async([weak, write, success] {
        if (auto me = weak.lock()) me->completePendingWrite(write, success);
      });
    });
  }
}

void Tavrillon_HealthKitManager_QX::writeRecord(const PendingWrite& write,
                                                std::function<void(bool)> completion) {
  const healthstore::Metadata metadata{
      {healthstore::kMetadataKeySyncIdentifier, syncIdentifierOf(write.record.recordID)},
      {healthstore::kMetadataKeySyncVersion, write.syncVersion},
  };
  auto object = objectFor(write.record, metadata);
  if (!object) {
    completion(false);
    return;
  }
  std::weak_ptr<Tavrillon_HealthKitManager_QX> weak = weak_from_this();
  healthStore_->save(object,
                     [weak, object, record = write.record, completion = std::move(completion)](
                         bool success, const std::optional<healthstore::Error>&) {
                       if (success) {
                         if (auto me = weak.lock()) me->storeWrittenSample(*object, record);
                       }
                       completion(success);
                     });
}

void Tavrillon_HealthKitManager_QX::storeWrittenSample(const healthstore::Sample& saved,
                                                       const Tavrillon_HealthAppRecord_QX& record) {
  auto sample = Tavrillon_HealthSyncCoordinator_QX::objectFields(saved, record.dataType);
  // The record's own values and units (mmol/L for glucose, not what the store was given).
  sample.value = record.value;
  sample.secondaryValue = record.secondaryValue;
  switch (record.dataType) {
    case Kind::bloodPressure:
      sample.unit = "mmHg";
      break;
    case Kind::bloodGlucose:
      sample.unit = "mmol/L";
      break;
    default:
      sample.unit = "count/min";
      break;
  }
  sample.sourceBundleIdentifier = sys::BundleInfo::bundleIdentifier();
  sample.appRecordID = record.recordID;
  Tavrillon_HealthDataStore_QX::shared()->upsert(sample);
  // Queued ahead of the write's completion, so that a delete waiting for the write finds it.
  queue_->async([weak = weak_from_this(), sample = std::move(sample)] {
    if (auto me = weak.lock()) me->writtenSamples_[*sample.appRecordID] = sample;
  });
}

void Tavrillon_HealthKitManager_QX::completePendingWrite(const PendingWrite& write, bool success) {
  const std::string& id = write.record.recordID;
  inFlightRecordIDs_.erase(id);
  std::vector<Tavrillon_HealthCompletion> waiting;
  if (auto found = pendingDeleteCompletions_.find(id); found != pendingDeleteCompletions_.end()) {
    waiting = std::move(found->second);
    pendingDeleteCompletions_.erase(found);
  }
  if (!success) {
    // Nothing reached the store, and the delete already took the entry out of the queue.
    for (auto& completion : waiting) completion(std::nullopt);
    return;
  }
  // Only the entry that was written: a save of the record while the write ran stays queued.
  modifyPendingWrites([&](std::vector<PendingWrite>& writes) {
    std::erase_if(writes, [&](const PendingWrite& w) {
      return w.record.recordID == id && w.syncVersion == write.syncVersion;
    });
  });
  if (waiting.empty()) return;
  performDelete(
      id, [waiting = std::move(waiting)](const std::optional<Tavrillon_HealthFailure_QX>& result) {
        for (const auto& completion : waiting) completion(result);
      });
}

// MARK: - Deletes

void Tavrillon_HealthKitManager_QX::deleteRecord(const std::string& recordID,
                                                 Tavrillon_HealthCompletion completion) {
  std::weak_ptr<Tavrillon_HealthKitManager_QX> weak = weak_from_this();
  queue_->async([weak, recordID, completion = std::move(completion)]() mutable {
    if (auto me = weak.lock()) me->performDelete(recordID, std::move(completion));
  });
}

void Tavrillon_HealthKitManager_QX::performDelete(const std::string& recordID,
                                                  Tavrillon_HealthCompletion completion) {
  std::vector<PendingWrite> taken;
  modifyPendingWrites([&](std::vector<PendingWrite>& writes) {
    std::erase_if(writes, [&](const PendingWrite& w) {
      if (w.record.recordID != recordID) return false;
      taken.push_back(w);
      return true;
    });
  });

  // Every record the application writes has an id, so an empty one names nothing of ours: looked
  // up, it would find other sources' samples and objects (an import whose sync identifier is the
  // bare prefix carries an empty id) and refuse or remove them.
  if (recordID.empty()) {
    completion(std::nullopt);
    return;
  }
  auto samples = Tavrillon_HealthDataStore_QX::shared()->samplesForAppRecord(recordID);
  if (samples.empty()) {
    if (auto written = writtenSamples_.find(recordID); written != writtenSamples_.end())
      samples.push_back(written->second);
  }
  if (samples.empty()) {
    if (inFlightRecordIDs_.contains(recordID)) {
      pendingDeleteCompletions_[recordID].push_back(std::move(completion));
      return;
    }
    // Nothing of the record reached the store as far as this device knows. Looking for it there
    // would need write access to every kind the application writes, and a refusal for an
    // unrelated kind would keep the record for good.
    completion(std::nullopt);
    return;
  }
  // A delete that fails leaves the record where it was, so a write of it still queued must stay
  // queued too.
  completion = [weak = weak_from_this(), recordID, taken = std::move(taken),
                completion =
                    std::move(completion)](const std::optional<Tavrillon_HealthFailure_QX>& error) {
    if (auto me = weak.lock()) {
      if (!error) me->writtenSamples_.erase(recordID);
      if (error && !taken.empty()) me->requeueWrites(taken);
    }
    completion(error);
  };
  if (!isConnected()) {
    completion(Tavrillon_HealthKitError_QX::notConnected);
    return;
  }
  const auto bundle = sys::BundleInfo::bundleIdentifier();
  for (const auto& sample : samples) {
    if (!bundle || sample.sourceBundleIdentifier != bundle) {
      completion(Tavrillon_HealthKitError_QX::notOwned);
      return;
    }
  }
  for (const auto& sample : samples) {
    if (!sys::isUUIDString(upperCased(sample.uuid))) {
      completion(Tavrillon_HealthKitError_QX::deleteFailed);
      return;
    }
  }

  auto group = std::make_shared<DeleteGroup>();
  group->queue = queue_;
  group->completion = std::move(completion);
  group->waiting = samples.size() + 1;  // held until every delete has been asked
  for (const auto& sample : samples) {
    const auto type = primaryType(sample.dataType);
    if (!type) {
      // Its platform object cannot be reached, so it is not gone.
      group->fail(Tavrillon_HealthKitError_QX::deleteFailed);
      group->leave();
      continue;
    }
    healthStore_->deleteObjects(
        *type, healthstore::Predicate::objectWithUUID(sample.uuid),
        [group, uuid = sample.uuid](bool success, std::size_t,
                                    const std::optional<healthstore::Error>& error) {
          finishDeleteSample(*group, uuid, success, error);
        });
  }
  group->leave();
}

void Tavrillon_HealthKitManager_QX::requeueWrites(const std::vector<PendingWrite>& taken) {
  modifyPendingWrites([&](std::vector<PendingWrite>& writes) {
    // A save of the record made since then is newer and stays alone.
    if (std::any_of(writes.begin(), writes.end(), [&](const PendingWrite& w) {
          return w.record.recordID == taken.front().record.recordID;
        })) {
      return;
    }
    writes.insert(writes.end(), taken.begin(), taken.end());
  });
}
