#include "platform/core/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "platform/core/paths.h"

namespace core {

namespace {

std::atomic<unsigned long long> gTempCounter{0};

std::filesystem::path directoryOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

std::string tempPrefix(const std::filesystem::path& file) {
  return file.filename().string() + ".tmp-";
}

// Leaves errno as `err` for the caller.
bool fail(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
  errno = err;
  return false;
}

}  // namespace

bool syncDirectory(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

ReadStatus readWholeFile(const std::filesystem::path& file, std::string& out) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kFailed;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return ReadStatus::kFailed;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ReadStatus::kOk;
}

ReadStatus readRegularFile(const std::filesystem::path& file, std::string& out,
                           std::uintmax_t limit, std::string* why) {
  const auto refuse = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return ReadStatus::kFailed;
  };
  // Not following a symbolic link, and not waiting on a FIFO that no one writes to.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return ReadStatus::kMissing;
    if (err == ELOOP) return refuse("is a symbolic link");
    return refuse(std::string("cannot be read: ") + std::strerror(err));
  }
  struct stat st {};
  std::string reason;
  if (::fstat(fd, &st) != 0) {
    reason = std::string("cannot be read: ") + std::strerror(errno);
  } else if (S_ISFIFO(st.st_mode)) {
    reason = "is a FIFO";
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    reason = "is a device";
  } else if (S_ISDIR(st.st_mode)) {
    reason = "is a directory";
  } else if (!S_ISREG(st.st_mode)) {
    reason = "is not a regular file";
  } else if (static_cast<std::uintmax_t>(st.st_size) > limit) {
    reason = "is larger than " + std::to_string(limit) + " bytes";
  }
  if (!reason.empty()) {
    ::close(fd);
    return refuse(reason);
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = std::string("cannot be read: ") + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (text.size() + static_cast<std::size_t>(n) > limit) {
      reason = "is larger than " + std::to_string(limit) + " bytes";
      break;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!reason.empty()) return refuse(reason);
  out = std::move(text);
  return ReadStatus::kOk;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         unsigned mode, std::string* error,
                         const std::function<bool()>& beforeRename, const WriteFaultHook& fault) {
  // A step the hook fails is not run; errno is what the system would have set.
  const auto injected = [&](WriteStep step) {
    const int err = fault ? fault(step) : 0;
    if (err != 0) errno = err;
    return err != 0;
  };
  const auto dir = directoryOf(file);
  const auto temp =
      dir / (tempPrefix(file) + std::to_string(::getpid()) + "-" + std::to_string(++gTempCounter));
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  const bool createFails = injected(WriteStep::kCreate);
  int fd = createFails ? -1 : ::open(temp.c_str(), flags, mode);
  if (fd < 0 && !createFails && errno == ENOENT && Paths::ensurePrivateDirectory(dir)) {
    fd = ::open(temp.c_str(), flags, mode);
  }
  if (fd < 0) {
    const int err = errno;
    return fail(error, "cannot create " + temp.string(), err);
  }

  // fchmod because the umask may have narrowed `mode` at creation.
  bool ok = ::fchmod(fd, mode) == 0 && !injected(WriteStep::kWrite) && writeAll(fd, contents) &&
            !injected(WriteStep::kSync) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && beforeRename && !beforeRename()) {
    if (error) *error = "stopped before rename";
    return false;
  }
  if (ok && (injected(WriteStep::kRename) || ::rename(temp.c_str(), file.c_str()) != 0)) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return fail(error, "cannot write " + file.string(), err);
  }
  syncDirectory(dir);
  return true;
}

bool writeNewFile(const std::filesystem::path& file, std::string_view contents, unsigned mode,
                  std::string* error, const WriteFaultHook& fault) {
  const auto injected = [&](WriteStep step) {
    const int err = fault ? fault(step) : 0;
    if (err != 0) errno = err;
    return err != 0;
  };
  const bool createFails = injected(WriteStep::kCreateValue);
  const int fd =
      createFails ? -1 : ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return fail(error, "cannot create " + file.string(), errno);
  bool ok = ::fchmod(fd, mode) == 0 && !injected(WriteStep::kWriteValue) &&
            writeAll(fd, contents) && !injected(WriteStep::kSyncValue) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok) return true;
  ::unlink(file.c_str());
  return fail(error, "cannot write " + file.string(), err);
}

void removeStaleTemporaries(const std::filesystem::path& file) {
  const std::string prefix = tempPrefix(file);
  const std::string own = prefix + std::to_string(::getpid()) + "-";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(directoryOf(file), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name.rfind(own, 0) != 0) {
      std::error_code rm;
      std::filesystem::remove(it->path(), rm);
    }
  }
}

namespace {

// "<name>.tmp-<suffix>".
bool isTemporaryName(const std::string& name) {
  const auto at = name.rfind(".tmp-");
  return at != std::string::npos && at != 0 && at + 5 < name.size();
}

// The pid of "<name>.tmp-<pid>-<rest>" while that process runs; a suffix that names no process
// (a UUID) answers none.
bool ownedByLiveProcess(const std::string& name) {
  const std::string rest = name.substr(name.rfind(".tmp-") + 5);
  const auto dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos) return false;
  long pid = 0;
  for (std::size_t i = 0; i < dash; ++i) {
    if (rest[i] < '0' || rest[i] > '9' || pid > 100000000) return false;
    pid = pid * 10 + (rest[i] - '0');
  }
  if (pid <= 0 || pid == ::getpid()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

std::size_t removeStaleTemporariesUnder(const std::filesystem::path& directory) {
  std::size_t removed = 0;
  std::error_code ec;
  const auto options = std::filesystem::directory_options::skip_permission_denied;
  for (std::filesystem::recursive_directory_iterator it(directory, options, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (!it->is_regular_file(kind)) continue;
    const std::string name = it->path().filename().string();
    if (!isTemporaryName(name) || ownedByLiveProcess(name)) continue;
    std::error_code rm;
    if (std::filesystem::remove(it->path(), rm)) ++removed;
  }
  return removed;
}

namespace {

std::atomic<int> gRefusedLinks{0};

// "<file>.<tag>-<unix seconds>[-n]", the first that `place` can put `file` at without replacing
// anything (it answers false with EEXIST for a name taken).
std::filesystem::path secondName(const std::filesystem::path& file, std::string_view tag,
                                 const std::function<bool(const std::string&)>& place) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  const std::string base = file.string() + "." + std::string(tag) + "-" + std::to_string(seconds);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string target = attempt == 0 ? base : base + "-" + std::to_string(attempt);
    if (place(target)) return target;
    if (errno != EEXIST) return {};
  }
  return {};
}

bool isRegularFile(const std::filesystem::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A copy of `file` at `target`, whole or not at all: written under a temporary name, synced, and
// renamed there unless `target` exists.
bool copyTo(const std::filesystem::path& file, const std::filesystem::path& target) {
  const auto dir = directoryOf(target);
  const auto temp = dir / (tempPrefix(target) + std::to_string(::getpid()) + "-" +
                           std::to_string(++gTempCounter));
  struct stat st {};
  const unsigned mode = ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0600;
  if (!copyFileSynced(file, temp, mode)) return false;
  if (!renameIfFree(temp, target)) {
    const int err = errno;
    ::unlink(temp.c_str());
    errno = err;
    return false;
  }
  syncDirectory(dir);
  return true;
}

}  // namespace

bool hardLink(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (const int refused = gRefusedLinks.load()) {
    errno = refused;
    return false;
  }
  return ::link(from.c_str(), to.c_str()) == 0;
}

bool linksUnsupported(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS ||
         error == EMLINK;
}

void refuseHardLinksForTesting(int error) {
  gRefusedLinks.store(error);
}

bool renameIfFree(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  // A network mount that cannot be asked: no other rename of this process comes in between.
  static std::mutex renaming;
  std::lock_guard lock(renaming);
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool copyFileSynced(const std::filesystem::path& from, const std::filesystem::path& to,
                    unsigned mode) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (in < 0) return false;
  struct stat st {};
  const int unfit = ::fstat(in, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
  if (unfit != 0) {
    ::close(in);
    errno = unfit;
    return false;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    errno = err;
    return false;
  }
  bool ok = ::fchmod(out, mode) == 0;
  char buf[1 << 16];
  while (ok) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = writeAll(out, std::string_view(buf, static_cast<std::size_t>(n)));
  }
  ok = ok && ::fsync(out) == 0;
  int err = errno;
  if (::close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  ::close(in);
  if (!ok) {
    ::unlink(to.c_str());
    errno = err;
  }
  return ok;
}

bool isLinkLoop(const std::filesystem::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(file.c_str(), &st) != 0 &&
         errno == ELOOP;
}

std::filesystem::path moveAside(const std::filesystem::path& file, std::string_view tag) {
  return secondName(file, tag, [&](const std::string& target) {
    // A link rather than a rename: rename would silently replace an earlier copy.
    if (hardLink(file, target)) {
      ::unlink(file.c_str());
      return true;
    }
    return errno != EEXIST && renameIfFree(file, target);
  });
}

std::filesystem::path keepAside(const std::filesystem::path& file, std::string_view tag) {
  return secondName(file, tag, [&](const std::string& target) {
    if (hardLink(file, target)) return true;
    if (errno == EEXIST) return false;
    if (linksUnsupported(errno) && isRegularFile(file)) return copyTo(file, target);
    return renameIfFree(file, target);
  });
}

}  // namespace core
