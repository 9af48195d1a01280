#pragma once

#include <filesystem>
#include <optional>

namespace core {

// An exclusive hold on a directory for the life of the object (an advisory lock on a file in it,
// which the system lets go when the process ends, however it ends). Programs that share the
// directory beside the holder (the health tool) do not take it.
class DirectoryLock {
 public:
  static constexpr const char* kFileName = ".tavrillon.lock";

  // None when another process holds the directory (or the lock file cannot be opened).
  static std::optional<DirectoryLock> acquire(const std::filesystem::path& directory);

  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock();

 private:
  explicit DirectoryLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace core
