#pragma once

#include <memory>
#include <mutex>

namespace vendors::detail {

// The one instance of a stand-in client, made on first use and dropped by tests to play a new
// process.
template <typename T>
class SharedInstance {
 public:
  std::shared_ptr<T> get() {
    std::lock_guard lock(mutex_);
    if (!instance_) instance_ = std::make_shared<T>();
    return instance_;
  }
  void reset() {
    std::lock_guard lock(mutex_);
    instance_.reset();
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<T> instance_;
};

}  // namespace vendors::detail
