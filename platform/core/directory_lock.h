#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace core {

// An exclusive hold on a directory for the life of the object (an advisory lock on a file in it,
// which the system lets go when the process ends, however it ends). Programs that share the
// directory beside the holder (the health tool) do not take it.
class DirectoryLock {
 public:
  static constexpr const char* kFileName = ".tavrillon.lock";

  // Why a directory was not held.
  struct Failure {
    bool inUse = false;  // another process holds it
    std::string reason;  // otherwise: "cannot create it: Not a directory", "cannot open ...: ..."
  };

  // None when another process holds the directory or it cannot be created, opened or locked;
  // `failure` (if given) says which.
  static std::optional<DirectoryLock> acquire(const std::filesystem::path& directory,
                                              Failure* failure = nullptr);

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
