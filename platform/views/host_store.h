#pragma once

// Internal to the view kit: a value the kit keeps itself until a host hands it the accessors of
// a store of its own (the system-wide brightness, the idle timer), so both read one value.

#include <functional>
#include <mutex>
#include <utility>

namespace views::detail {

template <class T>
class HostStore {
 public:
  explicit HostStore(T initial) : own_(std::move(initial)) {}

  T get() const {
    std::function<T()> get;
    {
      std::lock_guard lock(mutex_);
      if (!get_) return own_;
      get = get_;
    }
    return get();
  }

  void set(T value) {
    std::function<void(T)> set;
    {
      std::lock_guard lock(mutex_);
      if (!set_) {
        own_ = std::move(value);
        return;
      }
      set = set_;
    }
    set(std::move(value));
  }

  // Both accessors, or neither (back to the kit's own value).
  void replace(std::function<T()> get, std::function<void(T)> set) {
    std::lock_guard lock(mutex_);
    if (get && set) {
      get_ = std::move(get);
      set_ = std::move(set);
    } else {
      get_ = nullptr;
      set_ = nullptr;
    }
  }

 private:
  mutable std::mutex mutex_;
  std::function<T()> get_;
  std::function<void(T)> set_;
  T own_;
};

}  // namespace views::detail
