#pragma once

#include <cstdint>
#include <map>

namespace sys {

using SystemSoundID = std::uint32_t;

// The phone's short system sounds and their haptic pulses (1519 a "peek" tap, 1520 a "pop",
// ...). This host has neither the sounds nor an actuator: each play is recorded with its id in
// the system journal (core::Journal::systemFile()) and counted per id. Any thread.
class SystemSound {
 public:
  static void play(SystemSoundID id);

  // How often `id` was played since the last reset.
  static std::int64_t playCount(SystemSoundID id);
  static std::map<SystemSoundID, std::int64_t> playCounts();
  static void resetCounts();
};

}  // namespace sys
