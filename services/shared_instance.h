#pragma once

#include <memory>
#include <mutex>
#include <utility>

// The holder of a service's one process-wide instance: made on first use (thread-safely) and
// dropped again by tests.
template <typename T>
class SharedInstance {
 public:
  // The instance, made by `make` when there is none.
  template <typename Make>
  std::shared_ptr<T> get(Make&& make) {
    std::lock_guard lock(mutex_);
    if (!instance_) instance_ = std::forward<Make>(make)();
    return instance_;
  }

  // Lets go of the instance and hands it back, so the caller decides when it is destroyed
  // (outside the lock).
  std::shared_ptr<T> reset() {
    std::lock_guard lock(mutex_);
    return std::exchange(instance_, nullptr);
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<T> instance_;
};
