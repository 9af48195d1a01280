#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "health/health_types.h"
#include "platform/core/date.h"
#include "platform/core/value.h"
#include "platform/healthstore/health_store.h"
#include "platform/healthstore/objects.h"
#include "platform/healthstore/query.h"

// What the sync coordinator needs of the one that owns it: the connection, the health store, the
// import start and the kinds' anchors, and a way to tell the application that samples changed.
// Beside it the rules both sides of a sync keep: the reconcile's six months and the sync
// identifier of the application's own records.
class Tavrillon_HealthSyncHost {
 public:
  // The sync identifier of a record the application writes is this prefix and the record's id.
  static constexpr const char* appRecordPrefix = "Tavrillon.";

  // Six calendar months before now.
  static core::Date sixMonthStart();
  // The record identifier under the application's sync identifier prefix.
  static std::optional<std::string> appRecordID(const healthstore::Object& object);

  virtual ~Tavrillon_HealthSyncHost() = default;

  // Health access is connected now.
  virtual bool isHealthConnected() const = 0;
  virtual healthstore::HealthStore& healthStore() = 0;
  // The stored import start, created when missing.
  virtual core::Date importStartDate() = 0;
  virtual std::optional<healthstore::QueryAnchor> loadAnchor(
      Tavrillon_HealthDataType_QX type) const = 0;
  // Stores nothing when the sync state was reset since `generation` was read.
  virtual void saveAnchor(const healthstore::QueryAnchor& anchor, Tavrillon_HealthDataType_QX type,
                          std::int64_t generation) = 0;
  virtual void removeAnchor(Tavrillon_HealthDataType_QX type) = 0;
  virtual std::int64_t syncGeneration() const = 0;
  // Posts the data-did-change notification with the host as its object.
  virtual void postDataDidChange(core::Value userInfo) = 0;
};
