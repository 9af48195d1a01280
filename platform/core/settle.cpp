#include "platform/core/settle.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/never_destroyed.h"

namespace core {
namespace {

struct Entry {
  std::uint64_t id;
  SettleHooks::Hook hook;
};

struct Registry {
  std::mutex mutex;
  std::vector<Entry> entries;
  std::uint64_t nextId = 1;
};

// Never destroyed: a capture session let go on a camera thread while the process exits still
// unregisters its hook.
Registry& registry() {
  static NeverDestroyed<Registry> r;
  return *r;
}

}  // namespace

SettleHooks::Registration& SettleHooks::Registration::operator=(Registration&& other) noexcept {
  if (this != &other) {
    reset();
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void SettleHooks::Registration::reset() {
  if (id_ == 0) return;
  Hook dropped;
  {
    std::lock_guard lock(registry().mutex);
    auto& entries = registry().entries;
    auto it = std::find_if(entries.begin(), entries.end(),
                           [this](const Entry& e) { return e.id == id_; });
    if (it != entries.end()) {
      dropped = std::move(it->hook);
      entries.erase(it);
    }
  }
  id_ = 0;
  // `dropped` goes outside the lock: what it captured may register or unregister in turn.
}

SettleHooks::Registration SettleHooks::add(Hook hook) {
  if (!hook) return Registration();
  std::lock_guard lock(registry().mutex);
  const std::uint64_t id = registry().nextId++;
  registry().entries.push_back({id, std::move(hook)});
  return Registration(id);
}

std::size_t SettleHooks::runAll() {
  std::vector<Hook> hooks;
  {
    std::lock_guard lock(registry().mutex);
    hooks.reserve(registry().entries.size());
    for (const Entry& e : registry().entries) hooks.push_back(e.hook);
  }
  // Outside the lock: a hook waits for queues whose work may register or unregister hooks.
  for (const Hook& hook : hooks) hook();
  return hooks.size();
}

std::size_t SettleHooks::count() {
  std::lock_guard lock(registry().mutex);
  return registry().entries.size();
}

}  // namespace core
