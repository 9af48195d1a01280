#include "platform/system/system_sound.h"

#include <mutex>

#include "platform/core/journal.h"

namespace sys {
namespace {

struct Counts {
  std::mutex mutex;
  std::map<SystemSoundID, std::int64_t> byId;
};

Counts& counts() {
  static Counts c;
  return c;
}

}  // namespace

void SystemSound::play(SystemSoundID id) {
  {
    std::lock_guard lock(counts().mutex);
    ++counts().byId[id];
  }
  core::Journal::recordSystem("playSystemSound", {{"id", id}});
}

std::int64_t SystemSound::playCount(SystemSoundID id) {
  std::lock_guard lock(counts().mutex);
  auto it = counts().byId.find(id);
  return it == counts().byId.end() ? 0 : it->second;
}

std::map<SystemSoundID, std::int64_t> SystemSound::playCounts() {
  std::lock_guard lock(counts().mutex);
  return counts().byId;
}

void SystemSound::resetCounts() {
  std::lock_guard lock(counts().mutex);
  counts().byId.clear();
}

}  // namespace sys
