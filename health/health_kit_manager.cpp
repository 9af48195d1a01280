#include "health/health_kit_manager.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/core/calendar.h"
#include "platform/core/notification_center.h"
#include "platform/core/user_defaults.h"

const char* describe(Tavrillon_HealthKitError_QX error) {
  switch (error) {
    case Tavrillon_HealthKitError_QX::unavailable:
      return "Apple Health is unavailable on this device.";
    case Tavrillon_HealthKitError_QX::authorizationCancelled:
      return "Apple Health authorization was not completed.";
    case Tavrillon_HealthKitError_QX::notConnected:
      return "Apple Health is not connected.";
    case Tavrillon_HealthKitError_QX::deleteFailed:
      return "The Apple Health record could not be deleted.";
    case Tavrillon_HealthKitError_QX::notOwned:
      return "Only Apple Health records created by Tavrillon can be deleted.";
  }
  return "";
}

std::string Tavrillon_HealthFailure_QX::localizedDescription() const {
  if (const auto* store = storeError()) return store->localizedDescription;
  return describe(std::get<Tavrillon_HealthKitError_QX>(error_));
}

std::optional<Tavrillon_HealthKitError_QX> Tavrillon_HealthFailure_QX::kitError() const {
  if (const auto* own = std::get_if<Tavrillon_HealthKitError_QX>(&error_)) return *own;
  return std::nullopt;
}

// MARK: - Coordinator

Tavrillon_HealthSyncCoordinator_QX::Tavrillon_HealthSyncCoordinator_QX(
    std::weak_ptr<Tavrillon_HealthKitManager_QX> manager)
    : manager_(std::move(manager)), queue_(core::DispatchQueue::make(kQueueLabel)) {}

void Tavrillon_HealthSyncCoordinator_QX::start() {
  sync();
}

void Tavrillon_HealthSyncCoordinator_QX::sync(Tavrillon_HealthCompletion completion) {
  if (!Tavrillon_HealthKitManager_QX::isConnected()) {
    if (completion) {
      queue_->async([completion = std::move(completion)] {
        completion(Tavrillon_HealthKitError_QX::notConnected);
      });
    }
    return;
  }
  std::lock_guard lock(mutex_);
  waiting_.push_back(std::move(completion));
  if (running_) return;
  running_ = true;
  queue_->async([self = shared_from_this()] { self->run(); });
}

void Tavrillon_HealthSyncCoordinator_QX::run() {
  Pass pass;
  {
    std::lock_guard lock(mutex_);
    pass = pass_;
    ++passes_;
  }
  const auto error = pass ? pass() : std::nullopt;
  std::vector<Tavrillon_HealthCompletion> answered;
  {
    std::lock_guard lock(mutex_);
    answered.swap(waiting_);
    running_ = false;
  }
  for (auto& completion : answered)
    if (completion) completion(error);
}

void Tavrillon_HealthSyncCoordinator_QX::setPass(Pass pass) {
  std::lock_guard lock(mutex_);
  pass_ = std::move(pass);
}

std::uint64_t Tavrillon_HealthSyncCoordinator_QX::passCount() const {
  std::lock_guard lock(mutex_);
  return passes_;
}

// MARK: - Manager

namespace {

using Kind = Tavrillon_HealthDataType_QX;
using Permission = Tavrillon_HealthPermissionResult_QX;

std::shared_ptr<core::UserDefaults> defaults() {
  return core::UserDefaults::standard();
}

std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<Tavrillon_HealthKitManager_QX>& sharedSlot() {
  static std::shared_ptr<Tavrillon_HealthKitManager_QX> slot;
  return slot;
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

std::shared_ptr<Tavrillon_HealthKitManager_QX> Tavrillon_HealthKitManager_QX::shared() {
  std::lock_guard lock(sharedMutex());
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<Tavrillon_HealthKitManager_QX>();
  return slot;
}

void Tavrillon_HealthKitManager_QX::resetShared() {
  std::shared_ptr<Tavrillon_HealthKitManager_QX> old;
  {
    std::lock_guard lock(sharedMutex());
    old.swap(sharedSlot());
  }
  if (!old) return;
  // Let the work still queued finish before the manager and its coordinator go.
  std::shared_ptr<Tavrillon_HealthSyncCoordinator_QX> coordinator;
  {
    std::lock_guard lock(old->mutex_);
    coordinator = old->coordinator_;
  }
  if (coordinator) coordinator->queue()->sync([] {});
  old->queue_->sync([] {});
}

Tavrillon_HealthKitManager_QX::Tavrillon_HealthKitManager_QX()
    : healthStore_(std::make_unique<healthstore::HealthStore>()),
      queue_(core::DispatchQueue::make(kQueueLabel)) {
  auto store = defaults();
  if (store->integerForKey(anchorVersionKey, 0) == kAnchorVersion) {
    if (!store->hasKey(importStartDateKey)) store->set(importStartDateKey, sixMonthStart());
    return;
  }
  resetSyncState();
  store->set(anchorVersionKey, core::Value(kAnchorVersion));
}

Tavrillon_HealthKitManager_QX::~Tavrillon_HealthKitManager_QX() = default;

bool Tavrillon_HealthKitManager_QX::isConnected() {
  return defaults()->boolForKey(connectedKey, false);
}

std::shared_ptr<Tavrillon_HealthSyncCoordinator_QX> Tavrillon_HealthKitManager_QX::coordinator() {
  std::lock_guard lock(mutex_);
  if (!coordinator_) {
    coordinator_ = std::make_shared<Tavrillon_HealthSyncCoordinator_QX>(weak_from_this());
  }
  return coordinator_;
}

Permission Tavrillon_HealthKitManager_QX::permission(Kind type) const {
  const auto types = writeTypes(type);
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
  if (authorized == 0) {
    snapshot.state = Tavrillon_HealthAuthorizationState_QX::none;
  } else if (authorized == writable) {
    snapshot.state = Tavrillon_HealthAuthorizationState_QX::full;
  } else {
    snapshot.state = Tavrillon_HealthAuthorizationState_QX::partial;
  }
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
  resetSyncState();
  defaults()->set(connectedKey, core::Value(true));
  auto sync = coordinator();
  sync->start();
  std::weak_ptr<Tavrillon_HealthSyncCoordinator_QX> weakSync = sync;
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
  if (store->integerForKey(syncGenerationKey, 0) != generation) return;
  store->set(anchorKey(type), anchor.archivedData());
}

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
  store->set(syncGenerationKey, core::Value(store->integerForKey(syncGenerationKey, 0) + 1));
}

core::Date Tavrillon_HealthKitManager_QX::sixMonthStart() {
  return core::Calendar::current().addingMonths(-6, core::Date::now());
}

core::Date Tavrillon_HealthKitManager_QX::importStartDate() {
  auto store = defaults();
  if (auto stored = store->dateForKey(importStartDateKey)) return *stored;
  const auto start = sixMonthStart();
  store->set(importStartDateKey, start);
  return start;
}

std::optional<std::string> Tavrillon_HealthKitManager_QX::appRecordID(
    const healthstore::Object& object) {
  const auto found = object.metadata().find(healthstore::kMetadataKeySyncIdentifier);
  if (found == object.metadata().end()) return std::nullopt;
  const std::string* text = found->second.text();
  const std::string_view prefix(appRecordPrefix);
  if (!text || !text->starts_with(prefix)) return std::nullopt;
  return text->substr(prefix.size());
}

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

void Tavrillon_HealthKitManager_QX::flushPendingWrites() {
  // The application's own writes hang off this point.
}

void Tavrillon_requestHealthSyncIfConnected() {
  if (!Tavrillon_HealthKitManager_QX::isConnected()) return;
  Tavrillon_HealthKitManager_QX::shared()->sync();
}
