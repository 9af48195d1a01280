#pragma once

#include <fstream>
#include <string>

namespace core::testing {

// Kilobytes of files this process has mapped and touched (what the system charges it for them);
// -1 where the system does not say.
inline long mappedFileKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string key; status >> key;) {
    long value = 0;
    if (key == "RssFile:" && status >> value) return value;
  }
  return -1;
}

}  // namespace core::testing
