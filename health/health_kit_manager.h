#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/dispatch_queue.h"

// Why a health operation did not happen.
enum class Tavrillon_HealthKitError_QX {
  notConnected,  // the user has not connected health access
  syncFailed,    // a sync pass could not finish
};
const char* describe(Tavrillon_HealthKitError_QX error);

using Tavrillon_HealthCompletion = std::function<void(std::optional<Tavrillon_HealthKitError_QX>)>;

class Tavrillon_HealthKitManager_QX;

// Runs syncs one at a time on its own serial queue. A request that arrives while a sync runs is
// answered together with that sync, so several requests in a row cost one pass.
class Tavrillon_HealthSyncCoordinator_QX
    : public std::enable_shared_from_this<Tavrillon_HealthSyncCoordinator_QX> {
 public:
  // One sync pass, run on the coordinator's queue.
  using Pass = std::function<std::optional<Tavrillon_HealthKitError_QX>()>;

  static constexpr const char* kQueueLabel = "com.tavrillon.healthkit.sync";

  explicit Tavrillon_HealthSyncCoordinator_QX(std::weak_ptr<Tavrillon_HealthKitManager_QX> manager);

  // Returns at once; the completion runs on the coordinator's queue.
  void sync(Tavrillon_HealthCompletion completion = nullptr);

  // The import and reconcile pass of the health subsystem; none yet does nothing.
  void setPass(Pass pass);
  std::uint64_t passCount() const;
  const std::shared_ptr<core::DispatchQueue>& queue() const { return queue_; }
  std::shared_ptr<Tavrillon_HealthKitManager_QX> manager() const { return manager_.lock(); }

 private:
  void run();

  std::weak_ptr<Tavrillon_HealthKitManager_QX> manager_;
  std::shared_ptr<core::DispatchQueue> queue_;
  mutable std::mutex mutex_;
  Pass pass_;
  bool running_ = false;
  std::vector<Tavrillon_HealthCompletion> waiting_;
  std::uint64_t passes_ = 0;
};

// The process-wide health manager: the connected flag, the sync coordinator and the bookkeeping
// after each sync.
class Tavrillon_HealthKitManager_QX
    : public std::enable_shared_from_this<Tavrillon_HealthKitManager_QX> {
 public:
  static std::shared_ptr<Tavrillon_HealthKitManager_QX> shared();
  static void resetShared();

  // "Tavrillon.HealthKit.connected" of the standard store.
  static bool isConnected();

  std::shared_ptr<Tavrillon_HealthSyncCoordinator_QX> coordinator();

  // When connected, asks the coordinator and then finishes; otherwise answers not connected.
  void sync(Tavrillon_HealthCompletion completion = nullptr);
  // Without an error the last-sync time becomes now; pending writes are scheduled in any case.
  void finishSync(std::optional<Tavrillon_HealthKitError_QX> error);

  std::optional<core::Date> lastSyncDate() const;
  std::uint64_t pendingWriteSchedules() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<Tavrillon_HealthSyncCoordinator_QX> coordinator_;
  std::optional<core::Date> lastSync_;
  std::uint64_t writeSchedules_ = 0;
};

// What start-up, foreground entry and activation run: a sync without a caller's completion, and
// only when health access is connected.
void Tavrillon_requestHealthSyncIfConnected();
