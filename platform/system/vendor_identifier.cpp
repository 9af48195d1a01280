#include "platform/system/vendor_identifier.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/system/uuid.h"

namespace sys {

namespace {

constexpr const char* kTag = "[System]";

std::atomic<bool>& availableFlag() {
  static std::atomic<bool> available{true};
  return available;
}

std::filesystem::path storeFile() {
  return core::Paths::platformDirectory() / "identifier_for_vendor";
}

struct Stored {
  core::ReadStatus status = core::ReadStatus::kMissing;
  std::optional<std::string> identifier;  // when the file holds one
  std::string why;                        // when it cannot be read
};

Stored readStored(const std::filesystem::path& file) {
  Stored stored;
  std::string value;
  stored.status = core::readRegularFile(file, value, core::kSmallFileLimit, &stored.why);
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  if (stored.status == core::ReadStatus::kOk && isUUIDString(value)) stored.identifier = value;
  return stored;
}

// Publishes `value` under `file` only if no identifier is there yet: the temporary file is
// linked, not renamed, into place, so a concurrent first request cannot replace an identifier
// that another caller has already handed out. Where the file system takes no hard links it is
// renamed there unless the name is taken.
bool publishOnce(const std::filesystem::path& file, const std::string& value) {
  const std::filesystem::path temp = file.string() + ".tmp-" + makeUUIDString();
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = core::writeAll(fd, value + "\n") && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  bool placed = ok && core::hardLink(temp, file);
  int err = errno;
  if (ok && !placed && core::linksUnsupported(err)) {
    if (core::renameIfFree(temp, file)) return true;
    err = errno;
  }
  ::unlink(temp.c_str());
  if (!placed && ok && err == EEXIST) return true;  // someone else's identifier is in place
  return placed;
}

}  // namespace

std::optional<std::string> identifierForVendor() {
  if (!availableFlag().load()) return std::nullopt;
  const auto file = storeFile();
  Stored stored = readStored(file);
  if (stored.identifier) return stored.identifier;
  if (stored.status == core::ReadStatus::kFailed) {
    // Unreadable is not absent: making a new one here would change the installation's identity.
    core::log(std::string(kTag) + " " + file.string() + " " + stored.why +
              "; no vendor identifier is given");
    return std::nullopt;
  }
  if (stored.status == core::ReadStatus::kOk) {
    // Kept aside like the other damaged files, for whoever looks into it.
    const auto aside = core::moveAside(file, "corrupt");
    if (!aside.empty()) {
      core::log(std::string(kTag) + " " + file.string() + " holds no identifier; kept as " +
                aside.filename().string() + " and replaced");
    } else if (errno != ENOENT) {  // gone: another caller replaces it right now
      core::log(std::string(kTag) + " " + file.string() +
                " holds no identifier and cannot be moved aside");
      return std::nullopt;
    }
  }
  if (!publishOnce(file, makeUUIDString())) {
    core::log(std::string(kTag) + " cannot keep the vendor identifier in " + file.string());
    return std::nullopt;
  }
  return readStored(file).identifier;
}

void setIdentifierForVendorAvailableForTesting(bool available) {
  availableFlag().store(available);
}

void resetIdentifierForVendorForTesting() {
  std::error_code ec;
  std::filesystem::remove(storeFile(), ec);
}

}  // namespace sys
