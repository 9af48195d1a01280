#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>

namespace core {

// The limit of a wait that ends only when what it waits for has happened (a test's hang is ended
// by its watchdog, not by a limit that a loaded machine can reach).
inline constexpr double kNoTimeLimit = std::numeric_limits<double>::infinity();

// Waits on `changed` until `ready()` holds or `seconds` of real time have passed; answers
// `ready()`. With kNoTimeLimit it waits as long as that takes.
template <class Ready>
bool waitAtMost(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                double seconds, Ready ready) {
  if (seconds == kNoTimeLimit) {
    changed.wait(lock, ready);
    return true;
  }
  return changed.wait_for(lock, std::chrono::duration<double>(std::max(0.0, seconds)), ready);
}

}  // namespace core
