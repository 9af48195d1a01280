/*
 * Asks for access to the health store, keeps the sync bookkeeping in the standard defaults and
 * leaves the syncing itself to a coordinator created on demand. A completed access request resets
 * that bookkeeping, sets the connected flag, starts the coordinator and posts the new snapshot
 * before it answers. Each reset advances a generation number, and an anchor is stored only when
 * its caller passes the current one. mutex_ guards the coordinator pointer, while syncStateMutex_
 * ties the anchors to the generation.
 */
#include "health/health_kit_manager.h"

#include <algorithm>
#include <string>
#include <utility>

#include "health/health_kit_manager_internal.h"
#include "health/health_sync_coordinator.h"
#include "platform/core/never_destroyed.h"
#include "platform/core/notification_center.h"
#include "platform/core/user_defaults.h"

// MARK: - Manager

namespace {

using Permission = Tavrillon_HealthPermissionResult_QX;

// The shared manager is ended by resetShared() (the application's quit path does), never among
// the static objects at exit, whose order would let it answer into a store already gone.
std::mutex& sharedMutex() {
  static core::NeverDestroyed<std::mutex> m;
  return *m;
}

// Returns a bare reference, so callers hold sharedMutex() for as long as they use it.
std::shared_ptr<Tavrillon_HealthKitManager_QX>& sharedSlot() {
  static core::NeverDestroyed<std::shared_ptr<Tavrillon_HealthKitManager_QX>> slot;
  return *slot;
}

// The union of each kind's types, first appearance first.
std::vector<healthstore::SampleType> unionOfTypes(
    std::vector<healthstore::SampleType> (*typesOf)(Kind)) {
  std::vector<healthstore::SampleType> all;
  for (const Kind kind : kTavrillon_HealthDataType_QX_allCases) {
    for (auto& type : typesOf(kind)) {
      if (std::find(all.begin(), all.end(), type) == all.end()) all.push_back(std::move(type));
    }
  }
  return all;
}

core::Value snapshotValue(const Tavrillon_HealthAuthorizationSnapshot_QX& snapshot) {
  core::Value permissions = core::Value::object();
  for (const auto& [kind, result] : snapshot.permissions) {
    permissions[std::string(rawValue(kind))] = std::string(rawValue(result));
  }
  core::Value value = core::Value::object();
  value["state"] = std::string(rawValue(snapshot.state));
  value["permissions"] = std::move(permissions);
  value["readPermissionIndeterminate"] = snapshot.readPermissionIndeterminate;
  return value;
}

}  // namespace

const std::string& Tavrillon_HealthKitManager_QX::authorizationDidChangeNotification() {
  static const std::string name = "Tavrillon.HealthKit.authorizationDidChange";
  return name;
}

const std::string& Tavrillon_HealthKitManager_QX::dataDidChangeNotification() {
  static const std::string name = "Tavrillon.HealthKit.dataDidChange";
  return name;
}

void Tavrillon_HealthKitManager_QX::postDataDidChange(core::Value userInfo) {
  // shared_from_this() throws unless a shared_ptr owns the manager, so this must not be reached
  // from the constructor.
  core::NotificationCenter::defaultCenter().post(dataDidChangeNotification(), shared_from_this(),
                                                 std::move(userInfo));
}

std::shared_ptr<Tavrillon_HealthKitManager_QX> Tavrillon_HealthKitManager_QX::shared() {
  std::lock_guard lock(sharedMutex());
  auto& slot = sharedSlot();
  // The constructor runs under sharedMutex(), which is not recursive: nothing it calls may come
  // back to shared().
  if (!slot) slot = std::make_shared<Tavrillon_HealthKitManager_QX>();
  return slot;
}

void Tavrillon_HealthKitManager_QX::resetShared() {
  std::shared_ptr<Tavrillon_HealthKitManager_QX> old;
  {
    std::lock_guard lock(sharedMutex());
    // Only the swap happens under the lock. A queued block that calls shared() would otherwise
    // wait for the lock while this thread waits for the block.
    old.swap(sharedSlot());
  }
  if (!old) return;
  // Let the work still queued finish before the manager and its coordinator go.
  std::shared_ptr<Tavrillon_HealthSyncCoordinator_QX> coordinator;
  {
    // Reads the member directly, since coordinator() would create one just to wait for it.
    std::lock_guard lock(old->mutex_);
    coordinator = old->coordinator_;
  }
  // The coordinator's queue goes first, so that anything its blocks still put on the manager's
  // queue is covered by the second wait.
  if (coordinator) coordinator->queue()->sync([] {});
  old->queue_->sync([] {});
}

Tavrillon_HealthKitManager_QX::Tavrillon_HealthKitManager_QX()
    : healthStore_(std::make_unique<healthstore::HealthStore>()),
      queue_(core::DispatchQueue::make(kQueueLabel)) {
  auto store = defaults();
  // A first run reads 0 here, which differs from kAnchorVersion, and so takes the same reset as a
  // change of layout.
  if (store->integerForKey(anchorVersionKey, 0) == kAnchorVersion) {
    if (!store->hasKey(importStartDateKey)) store->set(importStartDateKey, sixMonthStart());
    return;
  }
  resetSyncState();
  // Written after the reset: a process that ends between the two finds the old version at its next
  // start and resets again.
  store->set(anchorVersionKey, core::Value(kAnchorVersion));
}

Tavrillon_HealthKitManager_QX::~Tavrillon_HealthKitManager_QX() = default;

bool Tavrillon_HealthKitManager_QX::isConnected() {
  return defaults()->boolForKey(connectedKey, false);
}

bool Tavrillon_HealthKitManager_QX::isHealthConnected() const {
  return isConnected();
}

std::shared_ptr<Tavrillon_HealthSyncCoordinator_QX> Tavrillon_HealthKitManager_QX::coordinator() {
  std::lock_guard lock(mutex_);
  if (!coordinator_) {
    // The manager owns the coordinator, so a strong pointer back would be a cycle that keeps both
    // alive.
    coordinator_ = std::make_shared<Tavrillon_HealthSyncCoordinator_QX>(weak_from_this());
  }
  return coordinator_;
}

Permission Tavrillon_HealthKitManager_QX::permission(Kind type) const {
  const auto types = writeTypes(type);
  // Without this return the loop would not run, and allAuthorized, still true, would report a kind
  // that is never written as authorized.
  if (types.empty()) return Permission::unknown;
  // A kind is written as one object over all of its types (blood pressure's correlation needs
  // both members), so it counts as allowed only when every one of them is.
  bool allAuthorized = true;
  bool anyDenied = false;
  for (const auto& t : types) {
    const auto status = healthStore_->authorizationStatus(t);
    allAuthorized = allAuthorized && status == healthstore::AuthorizationStatus::sharingAuthorized;
    anyDenied = anyDenied || status == healthstore::AuthorizationStatus::sharingDenied;
  }
  if (allAuthorized) return Permission::authorized;
  // A denial outranks an undecided type: one authorized and one denied give denied, one authorized
  // and one undecided give notDetermined.
  if (anyDenied) return Permission::denied;
  return Permission::notDetermined;
}

Tavrillon_HealthAuthorizationSnapshot_QX Tavrillon_HealthKitManager_QX::authorizationSnapshot()
    const {
  Tavrillon_HealthAuthorizationSnapshot_QX snapshot;
  std::size_t writable = 0;
  std::size_t authorized = 0;
  for (const Kind kind : kTavrillon_HealthDataType_QX_allCases) {
    const auto result = permission(kind);
    snapshot.permissions[kind] = result;
    if (!isWritable(kind)) continue;
    ++writable;
    if (result == Permission::authorized) ++authorized;
  }
  // Only writable kinds count, though the map holds the others too. Of 3 writable kinds, 0, 2 or 3
  // authorized give none, partial or full. Zero is tested first, so that having no writable kind
  // would not pass for full.
  if (authorized == 0) {
    snapshot.state = Tavrillon_HealthAuthorizationState_QX::none;
  } else if (authorized == writable) {
    snapshot.state = Tavrillon_HealthAuthorizationState_QX::full;
  } else {
    snapshot.state = Tavrillon_HealthAuthorizationState_QX::partial;
  }
  // HealthKit does not tell an application whether reading was granted, so the state above speaks
  // for writing alone.
  snapshot.readPermissionIndeterminate = true;
  return snapshot;
}

void Tavrillon_HealthKitManager_QX::requestAuthorization(AuthorizationCompletion completion) {
  if (!healthStore_->healthDataAvailable()) {
    completion(Tavrillon_HealthFailure_QX(Tavrillon_HealthKitError_QX::unavailable));
    return;
  }
  std::weak_ptr<Tavrillon_HealthKitManager_QX> weak = weak_from_this();
  healthStore_->requestAuthorization(unionOfTypes(&writeTypes), unionOfTypes(&readTypes),
                                     [weak, completion = std::move(completion)](
                                         bool success, std::optional<healthstore::Error> error) {
                                       // If the manager is gone by the time the store answers, the
                                       // completion is not called.
                                       if (auto me = weak.lock())
                                         me->handleAuthorizationResult(success, error, completion);
                                     });
}

void Tavrillon_HealthKitManager_QX::handleAuthorizationResult(
    bool success, const std::optional<healthstore::Error>& error,
    const AuthorizationCompletion& completion) {
  if (error) {
    completion(Tavrillon_HealthFailure_QX(*error));
    return;
  }
  if (!success) {
    completion(Tavrillon_HealthFailure_QX(Tavrillon_HealthKitError_QX::authorizationCancelled));
    return;
  }
  // The reset precedes the flag because sync() is open to any caller once the flag is set, and
  // must not start from the old anchors. Success does not mean that a permission was granted: the
  // flag can be true while the snapshot's state is none.
  resetSyncState();
  defaults()->set(connectedKey, core::Value(true));
  auto sync = coordinator();
  sync->start();
  std::weak_ptr<Tavrillon_HealthSyncCoordinator_QX> weakSync = sync;
  // A second sync follows the first whatever its outcome. Both go straight to the coordinator, so
  // this callback does not lead to finishSync(). The weak pointer keeps a waiting callback from
  // holding its own coordinator alive.
  sync->sync([weakSync](const std::optional<Tavrillon_HealthFailure_QX>&) {
    if (auto again = weakSync.lock()) again->sync();
  });
  const auto snapshot = authorizationSnapshot();
  core::Value info = core::Value::object();
  info["snapshot"] = snapshotValue(snapshot);
  core::NotificationCenter::defaultCenter().post(authorizationDidChangeNotification(),
                                                 shared_from_this(), std::move(info));
  completion(snapshot);
}

void Tavrillon_HealthKitManager_QX::sync(Tavrillon_HealthCompletion completion) {
  if (!isConnected()) {
    if (completion) completion(Tavrillon_HealthKitError_QX::notConnected);
    return;
  }
  std::weak_ptr<Tavrillon_HealthKitManager_QX> weak = weak_from_this();
  coordinator()->sync([weak, completion = std::move(completion)](
                          const std::optional<Tavrillon_HealthFailure_QX>& error) {
    // Runs before the completion, so that a caller who then reads lastSyncDate() sees the new
    // time. The completion is called even when the manager is gone.
    if (auto me = weak.lock()) me->finishSync(error);
    if (completion) completion(error);
  });
}

void Tavrillon_HealthKitManager_QX::finishSync(
    const std::optional<Tavrillon_HealthFailure_QX>& error) {
  if (!error) defaults()->set(lastSyncKey, core::Date::now());
  schedulePendingWrites();
}

std::optional<core::Date> Tavrillon_HealthKitManager_QX::lastSyncDate() const {
  return defaults()->dateForKey(lastSyncKey);
}

std::string Tavrillon_HealthKitManager_QX::anchorKey(Kind type) {
  return std::string(anchorPrefix) + std::string(rawValue(type));
}

std::optional<healthstore::QueryAnchor> Tavrillon_HealthKitManager_QX::loadAnchor(Kind type) const {
  const auto data = defaults()->dataForKey(anchorKey(type));
  if (!data) return std::nullopt;
  return healthstore::QueryAnchor::fromArchivedData(*data);
}

void Tavrillon_HealthKitManager_QX::saveAnchor(const healthstore::QueryAnchor& anchor, Kind type,
                                               std::int64_t generation) {
  std::lock_guard lock(syncStateMutex_);
  auto store = defaults();
  // A sync that began under generation 4 and reports after a reset made it 5 has its anchor
  // dropped; stored, it would undo the reset for that kind.
  if (store->integerForKey(syncGenerationKey, 0) != generation) return;
  store->set(anchorKey(type), anchor.archivedData());
}

// Takes no lock itself: resetSyncState() calls it with syncStateMutex_ held, and locking that
// again would deadlock.
void Tavrillon_HealthKitManager_QX::removeAnchor(Kind type) {
  defaults()->removeObjectForKey(anchorKey(type));
}

std::int64_t Tavrillon_HealthKitManager_QX::syncGeneration() const {
  return defaults()->integerForKey(syncGenerationKey, 0);
}

void Tavrillon_HealthKitManager_QX::resetSyncState() {
  std::lock_guard lock(syncStateMutex_);
  auto store = defaults();
  for (const Kind kind : kTavrillon_HealthDataType_QX_allCases) removeAnchor(kind);
  store->set(importStartDateKey, sixMonthStart());
  // The counter lives in the defaults and so keeps growing across restarts; a missing one counts
  // as 0 and becomes 1.
  store->set(syncGenerationKey, core::Value(store->integerForKey(syncGenerationKey, 0) + 1));
}

core::Date Tavrillon_HealthKitManager_QX::importStartDate() {
  auto store = defaults();
  if (auto stored = store->dateForKey(importStartDateKey)) return *stored;
  const auto start = sixMonthStart();
  // Stored on first use, so that later calls return the same date instead of one that moves along
  // with the clock.
  store->set(importStartDateKey, start);
  return start;
}

void Tavrillon_requestHealthSyncIfConnected() {
  // Checked before shared(), so that an unconnected application does not create the manager just
  // to be turned away.
  if (!Tavrillon_HealthKitManager_QX::isConnected()) return;
  Tavrillon_HealthKitManager_QX::shared()->sync();
}
