#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/value.h"

namespace core {

class DispatchQueue;

struct Notification {
  std::string name;
  std::any object;
  Value userInfo;
};

namespace detail {
struct ObserverRegistry;
}

// Unregisters its observer when destroyed or reset. Once reset() (or the destructor) returns,
// the block is not called again, and no call of it is still running on another thread.
class ObserverToken {
 public:
  ObserverToken() = default;
  ~ObserverToken() { reset(); }
  ObserverToken(ObserverToken&& other) noexcept;
  ObserverToken& operator=(ObserverToken&& other) noexcept;
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;

  void reset();
  bool isActive() const;

 private:
  friend class NotificationCenter;
  ObserverToken(std::weak_ptr<detail::ObserverRegistry> registry, std::uint64_t id)
      : registry_(std::move(registry)), id_(id) {}

  std::weak_ptr<detail::ObserverRegistry> registry_;
  std::uint64_t id_ = 0;
};

// Named notifications. post() calls every matching observer synchronously on the poster's
// thread, in the order they were added; an observer given a queue has its block dispatched
// asynchronously onto that queue instead. Blocks may add or remove observers, or post, from
// inside a delivery. Observers added during a post are not called for that post.
class NotificationCenter {
 public:
  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  static NotificationCenter& defaultCenter();

  // An empty name observes every notification. `queue` may be null.
  [[nodiscard]] ObserverToken addObserver(std::string name, std::shared_ptr<DispatchQueue> queue,
                                          std::function<void(const Notification&)> block);

  void post(std::string name, std::any object = {}, Value userInfo = Value());
  void post(const Notification& notification);

  // Unregisters every observer (their tokens become inert). For tests.
  void removeAllObservers();

 private:
  std::shared_ptr<detail::ObserverRegistry> registry_;
};

}  // namespace core
