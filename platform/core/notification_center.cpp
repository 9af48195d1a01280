#include "platform/core/notification_center.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/dispatch_queue.h"

namespace core {

namespace detail {

struct Observer {
  std::uint64_t id = 0;
  std::string name;
  std::shared_ptr<DispatchQueue> queue;
  std::function<void(const Notification&)> block;

  std::mutex mutex;
  std::condition_variable idle;
  bool active = true;
  // Threads inside `block` right now; a removal waits for all but its own thread.
  std::vector<std::thread::id> running;

  void deliver(const Notification& n) {
    const auto self = std::this_thread::get_id();
    {
      std::lock_guard lock(mutex);
      if (!active) return;
      running.push_back(self);
    }
    struct Leave {
      Observer& o;
      std::thread::id self;
      ~Leave() {
        std::lock_guard lock(o.mutex);
        o.running.erase(std::find(o.running.begin(), o.running.end(), self));
        o.idle.notify_all();
      }
    } leave{*this, self};
    block(n);
  }

  void deactivate() {
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(mutex);
    active = false;
    idle.wait(lock, [&] {
      return std::all_of(running.begin(), running.end(),
                         [&](std::thread::id t) { return t == self; });
    });
  }
};

struct ObserverRegistry {
  std::mutex mutex;
  std::vector<std::shared_ptr<Observer>> observers;
  std::uint64_t nextId = 1;

  void remove(std::uint64_t id) {
    std::shared_ptr<Observer> found;
    {
      std::lock_guard lock(mutex);
      auto it = std::find_if(observers.begin(), observers.end(),
                             [&](const auto& o) { return o->id == id; });
      if (it == observers.end()) return;
      found = std::move(*it);
      observers.erase(it);
    }
    found->deactivate();
  }

  bool contains(std::uint64_t id) {
    std::lock_guard lock(mutex);
    return std::any_of(observers.begin(), observers.end(),
                       [&](const auto& o) { return o->id == id; });
  }
};

}  // namespace detail

ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : registry_(std::move(other.registry_)), id_(std::exchange(other.id_, 0)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    reset();
    registry_ = std::move(other.registry_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void ObserverToken::reset() {
  if (id_ == 0) return;
  if (auto registry = registry_.lock()) registry->remove(id_);
  registry_.reset();
  id_ = 0;
}

bool ObserverToken::isActive() const {
  if (id_ == 0) return false;
  auto registry = registry_.lock();
  return registry && registry->contains(id_);
}

NotificationCenter::NotificationCenter()
    : registry_(std::make_shared<detail::ObserverRegistry>()) {}

NotificationCenter::~NotificationCenter() {
  removeAllObservers();
}

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

ObserverToken NotificationCenter::addObserver(std::string name,
                                              std::shared_ptr<DispatchQueue> queue,
                                              std::function<void(const Notification&)> block) {
  auto observer = std::make_shared<detail::Observer>();
  observer->name = std::move(name);
  observer->queue = std::move(queue);
  observer->block = std::move(block);
  std::lock_guard lock(registry_->mutex);
  observer->id = registry_->nextId++;
  registry_->observers.push_back(observer);
  return ObserverToken(registry_, observer->id);
}

void NotificationCenter::post(std::string name, std::any object, Value userInfo) {
  post(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<detail::Observer>> targets;
  {
    std::lock_guard lock(registry_->mutex);
    for (const auto& o : registry_->observers) {
      if (o->name.empty() || o->name == notification.name) targets.push_back(o);
    }
  }
  std::shared_ptr<const Notification> shared;
  for (const auto& o : targets) {
    if (!o->queue) {
      o->deliver(notification);
      continue;
    }
    if (!shared) shared = std::make_shared<const Notification>(notification);
    o->queue->async([o, shared] { o->deliver(*shared); });
  }
}

void NotificationCenter::removeAllObservers() {
  std::vector<std::shared_ptr<detail::Observer>> all;
  {
    std::lock_guard lock(registry_->mutex);
    all.swap(registry_->observers);
  }
  for (const auto& o : all) o->deactivate();
}

}  // namespace core
