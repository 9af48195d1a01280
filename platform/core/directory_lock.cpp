#include "platform/core/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/core/paths.h"

namespace core {

std::optional<DirectoryLock> DirectoryLock::acquire(const std::filesystem::path& directory,
                                                    Failure* failure) {
  const auto refuse = [&](bool inUse, std::string reason) -> std::optional<DirectoryLock> {
    if (failure) *failure = Failure{inUse, std::move(reason)};
    return std::nullopt;
  };
  if (!Paths::ensurePrivateDirectory(directory)) {
    // Once more, for the system's reason.
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    return refuse(false,
                  "cannot create it: " + (ec ? ec.message() : std::string(std::strerror(ENOTDIR))));
  }
  const auto file = directory / kFileName;
  // Close-on-exec: a child the holder starts (the health tool) must not keep the hold after it.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int err = errno;
    return refuse(false, "cannot open " + file.string() + ": " + std::strerror(err));
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return refuse(true, "");
    return refuse(false, "cannot lock " + file.string() + ": " + std::strerror(err));
  }
  return DirectoryLock(fd);
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace core
