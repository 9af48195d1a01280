#pragma once

// What the fuzz programs share: the data directory scripts/fuzz names (TAVRILLON_HOME), emptied
// before each input so that files set aside by one input never pile up, and standard output
// (the program's log) silenced so that the fuzzer's own report stays readable and fast.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/core/paths.h"

namespace fuzz_support {

inline void silenceLog() {
  static const bool done = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)done;
}

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Removes everything in `directory` (made when missing).
inline void emptyDirectory(const std::filesystem::path& directory) {
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
}

inline void writeFile(const std::filesystem::path& file, std::string_view contents) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

// A fresh data directory holding only `name` with `contents` (under the platform folder when
// `platform` is set); returns the file's path.
inline std::filesystem::path freshDataFile(std::string_view name, std::string_view contents,
                                           bool platform = false) {
  silenceLog();
  emptyDirectory(core::Paths::dataDirectory());
  const auto file =
      (platform ? core::Paths::platformDirectory() : core::Paths::dataDirectory()) / name;
  writeFile(file, contents);
  return file;
}

}  // namespace fuzz_support
