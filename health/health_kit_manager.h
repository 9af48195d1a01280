#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "basics/key.h"
#include "health/health_failure.h"
#include "health/health_sync_host.h"
#include "health/health_types.h"
#include "platform/core/date.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/value.h"
#include "platform/healthstore/error.h"
#include "platform/healthstore/health_store.h"
#include "platform/healthstore/objects.h"
#include "platform/healthstore/query.h"

class Tavrillon_HealthSyncCoordinator_QX;

// The application's one gateway to the health store: the connection flag and the other health
// keys of the standard defaults, the permission snapshot, the access request, syncs and the
// bookkeeping of the application's own writes. It owns the sync coordinator and is its host (from
// there come the sync identifier prefix, appRecordID and the six-month start).
class Tavrillon_HealthKitManager_QX
    : public std::enable_shared_from_this<Tavrillon_HealthKitManager_QX>,
      public Tavrillon_HealthSyncHost {
 public:
  using AuthorizationResult =
      std::variant<Tavrillon_HealthAuthorizationSnapshot_QX, Tavrillon_HealthFailure_QX>;
  using AuthorizationCompletion = std::function<void(AuthorizationResult)>;

  static constexpr const char* kQueueLabel = "com.tavrillon.healthkit.manager";
  static constexpr const char* connectedKey = Tavrillon_PlainKey::healthKitConnected.data();
  static constexpr const char* lastSyncKey = "Tavrillon.HealthKit.lastSync";
  static constexpr const char* pendingWritesKey = "Tavrillon.HealthKit.pendingWrites";
  static constexpr const char* anchorPrefix = "Tavrillon.HealthKit.anchor.";
  static constexpr const char* anchorVersionKey = "Tavrillon.HealthKit.anchorVersion";
  static constexpr const char* importStartDateKey = "Tavrillon.HealthKit.importStartDate";
  static constexpr const char* syncGenerationKey = "Tavrillon.HealthKit.syncGeneration";
  // Anchors written under another layout are dropped at start-up.
  static constexpr std::int64_t kAnchorVersion = 3;

  static const std::string& authorizationDidChangeNotification();
  static const std::string& dataDidChangeNotification();

  // Created on first use in the data directory of that moment; the initialiser runs then.
  static std::shared_ptr<Tavrillon_HealthKitManager_QX> shared();
  // Tests: the next shared() starts afresh, as a new process would.
  static void resetShared();

  // Use shared(); public only for make_shared.
  Tavrillon_HealthKitManager_QX();
  ~Tavrillon_HealthKitManager_QX() override;
  Tavrillon_HealthKitManager_QX(const Tavrillon_HealthKitManager_QX&) = delete;
  Tavrillon_HealthKitManager_QX& operator=(const Tavrillon_HealthKitManager_QX&) = delete;

  // "Tavrillon.HealthKit.connected" of the standard store.
  static bool isConnected();

  healthstore::HealthStore& healthStore() override { return *healthStore_; }
  const std::shared_ptr<core::DispatchQueue>& queue() const { return queue_; }
  std::shared_ptr<Tavrillon_HealthSyncCoordinator_QX> coordinator();

  // The write permission of one kind; unknown for the kinds the application never writes.
  Tavrillon_HealthPermissionResult_QX permission(Tavrillon_HealthDataType_QX type) const;
  Tavrillon_HealthAuthorizationSnapshot_QX authorizationSnapshot() const;
  // The completion runs on the caller's thread when the device keeps no health data, otherwise on
  // the thread the store answers on.
  void requestAuthorization(AuthorizationCompletion completion);

  // When connected, asks the coordinator and then finishes; otherwise answers not connected at
  // once.
  void sync(Tavrillon_HealthCompletion completion = nullptr);
  // Without an error the last-sync time becomes now; pending writes are scheduled in any case.
  void finishSync(const std::optional<Tavrillon_HealthFailure_QX>& error);
  std::optional<core::Date> lastSyncDate() const;

  std::optional<healthstore::QueryAnchor> loadAnchor(
      Tavrillon_HealthDataType_QX type) const override;
  void saveAnchor(const healthstore::QueryAnchor& anchor, Tavrillon_HealthDataType_QX type,
                  std::int64_t generation) override;
  void removeAnchor(Tavrillon_HealthDataType_QX type) override;
  std::int64_t syncGeneration() const override;
  // Drops every anchor, moves the import start to six months ago and advances the generation.
  void resetSyncState();
  core::Date importStartDate() override;

  // One entry of the pending-writes queue.
  struct PendingWrite {
    Tavrillon_HealthAppRecord_QX record;
    // The enqueue time in whole milliseconds since 1970: the written objects' sync version and,
    // with the record id, the name of the entry.
    std::int64_t syncVersion = 1;
  };

  // Queues the record for the health store when connected, on the caller's thread; otherwise it
  // is dropped for good. Written to the store once the queue is durable.
  void save(const Tavrillon_HealthAppRecord_QX& record);
  // Takes the record's entry out of the queue, on the caller's thread: for a save whose record
  // could not be stored, so that nothing of it reaches the health store.
  void dropPendingWrite(const std::string& recordID);
  // Takes the record out of the queue, the health store and the local copy; the completion runs
  // on queue().
  void deleteRecord(const std::string& recordID, Tavrillon_HealthCompletion completion);

  // On queue(). Entries that do not read are logged and left out.
  std::vector<PendingWrite> loadPendingWrites() const;
  // On queue(). Stores nothing, and answers false, when an entry holds a number JSON cannot.
  bool storePendingWrites(const std::vector<PendingWrite>& writes);

  void schedulePendingWrites();
  std::uint64_t pendingWriteSchedules() const;

  static std::string anchorKey(Tavrillon_HealthDataType_QX type);

 private:
  bool isHealthConnected() const override;
  void postDataDidChange(core::Value userInfo) override;

  void handleAuthorizationResult(bool success, const std::optional<healthstore::Error>& error,
                                 const AuthorizationCompletion& completion);
  void flushPendingWrites();
  void enqueuePendingWrite(const Tavrillon_HealthAppRecord_QX& record);
  // Changes the stored queue in one step; false (nothing stored) as storePendingWrites.
  bool modifyPendingWrites(const std::function<void(std::vector<PendingWrite>&)>& change);
  void writeRecord(const PendingWrite& write, std::function<void(bool)> completion);
  void storeWrittenSample(const healthstore::Sample& saved,
                          const Tavrillon_HealthAppRecord_QX& record);
  void completePendingWrite(const PendingWrite& write, bool success);
  void performDelete(const std::string& recordID, Tavrillon_HealthCompletion completion);
  // Puts back the entries a delete took out of the queue, when the delete failed.
  void requeueWrites(const std::vector<PendingWrite>& taken);

  std::unique_ptr<healthstore::HealthStore> healthStore_;
  std::shared_ptr<core::DispatchQueue> queue_;

  // Held across the generation check and an anchor's store, and across a reset's removals and
  // its increment, so that an anchor read before a reset is never stored after it.
  mutable std::mutex syncStateMutex_;

  // Touched on queue_ only.
  std::set<std::string> inFlightRecordIDs_;
  std::map<std::string, std::vector<Tavrillon_HealthCompletion>> pendingDeleteCompletions_;
  // The local copy of each record written since start-up, by record id, until the record is
  // deleted. A delete finds a record's objects by their local copies, and one may be missing
  // while its object is in the store: refused by the local store, or taken out for a while by a
  // run whose reconcile read the store before the write.
  std::map<std::string, Tavrillon_HealthSample_QX> writtenSamples_;

  mutable std::mutex mutex_;
  std::shared_ptr<Tavrillon_HealthSyncCoordinator_QX> coordinator_;
  std::uint64_t writeSchedules_ = 0;
};

// What start-up, foreground entry and activation run: a sync without a caller's completion, and
// only when health access is connected.
void Tavrillon_requestHealthSyncIfConnected();
