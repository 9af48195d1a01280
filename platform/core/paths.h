#pragma once

#include <filesystem>

namespace core {

// Where the program keeps its files. Read from the environment on every call, so a test or the
// shell can point it elsewhere before first use:
//   $TAVRILLON_HOME, else $XDG_DATA_HOME/tavrillon, else ~/.local/share/tavrillon.
// Each directory is created on first use with mode 0700 (the files hold health data).
struct Paths {
  static std::filesystem::path dataDirectory();
  // dataDirectory() / "platform": the platform stand-ins' own stores.
  static std::filesystem::path platformDirectory();
  // Creates `dir` (and missing parents) if needed; a directory this call creates gets mode 0700.
  // Returns false when it cannot be created.
  static bool ensurePrivateDirectory(const std::filesystem::path& dir);
};

}  // namespace core
