#include "health/health_kit_manager.h"

#include <string>
#include <utility>

#include "app/key.h"
#include "platform/core/user_defaults.h"

const char* describe(Tavrillon_HealthKitError_QX error) {
  switch (error) {
    case Tavrillon_HealthKitError_QX::notConnected:
      return "health access is not connected";
    case Tavrillon_HealthKitError_QX::syncFailed:
      return "the sync did not finish";
  }
  return "unknown";
}

Tavrillon_HealthSyncCoordinator_QX::Tavrillon_HealthSyncCoordinator_QX(
    std::weak_ptr<Tavrillon_HealthKitManager_QX> manager)
    : manager_(std::move(manager)), queue_(core::DispatchQueue::make(kQueueLabel)) {}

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

namespace {

std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<Tavrillon_HealthKitManager_QX>& sharedSlot() {
  static std::shared_ptr<Tavrillon_HealthKitManager_QX> slot;
  return slot;
}

}  // namespace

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
  // Let a sync still queued finish before the coordinator goes.
  if (old) {
    std::shared_ptr<Tavrillon_HealthSyncCoordinator_QX> coordinator;
    {
      std::lock_guard lock(old->mutex_);
      coordinator = old->coordinator_;
    }
    if (coordinator) coordinator->queue()->sync([] {});
  }
}

bool Tavrillon_HealthKitManager_QX::isConnected() {
  return core::UserDefaults::standard()->boolForKey(
      std::string(Tavrillon_PlainKey::healthKitConnected), false);
}

std::shared_ptr<Tavrillon_HealthSyncCoordinator_QX> Tavrillon_HealthKitManager_QX::coordinator() {
  std::lock_guard lock(mutex_);
  if (!coordinator_) {
    coordinator_ = std::make_shared<Tavrillon_HealthSyncCoordinator_QX>(weak_from_this());
  }
  return coordinator_;
}

void Tavrillon_HealthKitManager_QX::sync(Tavrillon_HealthCompletion completion) {
  if (!isConnected()) {
    if (completion) completion(Tavrillon_HealthKitError_QX::notConnected);
    return;
  }
  std::weak_ptr<Tavrillon_HealthKitManager_QX> weak = weak_from_this();
  coordinator()->sync(
      [weak, completion = std::move(completion)](std::optional<Tavrillon_HealthKitError_QX> e) {
        if (auto me = weak.lock()) me->finishSync(e);
        if (completion) completion(e);
      });
}

void Tavrillon_HealthKitManager_QX::finishSync(std::optional<Tavrillon_HealthKitError_QX> error) {
  std::lock_guard lock(mutex_);
  if (!error) lastSync_ = core::Date::now();
  // The health subsystem's queued writes hang off this point; it counts them for now.
  ++writeSchedules_;
}

std::optional<core::Date> Tavrillon_HealthKitManager_QX::lastSyncDate() const {
  std::lock_guard lock(mutex_);
  return lastSync_;
}

std::uint64_t Tavrillon_HealthKitManager_QX::pendingWriteSchedules() const {
  std::lock_guard lock(mutex_);
  return writeSchedules_;
}

void Tavrillon_requestHealthSyncIfConnected() {
  if (!Tavrillon_HealthKitManager_QX::isConnected()) return;
  Tavrillon_HealthKitManager_QX::shared()->sync();
}
