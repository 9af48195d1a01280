#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace views {

// A registration that lasts as long as the token: destroying or invalidating it ends it, and
// once that returns the callback is not called again. Move-only.
class Observation {
 public:
  Observation() = default;
  explicit Observation(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ~Observation() { invalidate(); }
  Observation(Observation&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Observation& operator=(Observation&& other) noexcept {
    if (this != &other) {
      invalidate();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Observation(const Observation&) = delete;
  Observation& operator=(const Observation&) = delete;

  void invalidate() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }
  bool isValid() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

// The observers of one value, called in the order they were added. Observers may be added or
// ended from inside a call; one added during a call is not called for it. Main thread only.
template <class... Args>
class ObserverList {
 public:
  ObserverList() : entries_(std::make_shared<std::vector<std::shared_ptr<Entry>>>()) {}

  [[nodiscard]] Observation add(std::function<void(Args...)> block) {
    auto entry = std::make_shared<Entry>(Entry{std::move(block), true});
    entries_->push_back(entry);
    std::weak_ptr<std::vector<std::shared_ptr<Entry>>> list = entries_;
    std::weak_ptr<Entry> weakEntry = entry;
    return Observation([list, weakEntry] {
      auto l = list.lock();
      auto e = weakEntry.lock();
      if (!e) return;
      e->active = false;
      if (l) l->erase(std::remove(l->begin(), l->end(), e), l->end());
    });
  }

  void notify(Args... args) const {
    std::vector<std::shared_ptr<Entry>> snapshot = *entries_;
    for (const auto& e : snapshot)
      if (e->active) e->block(args...);
  }

  bool empty() const { return entries_->empty(); }

 private:
  struct Entry {
    std::function<void(Args...)> block;
    bool active;
  };
  std::shared_ptr<std::vector<std::shared_ptr<Entry>>> entries_;
};

}  // namespace views
