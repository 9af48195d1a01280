#include "services/outside_state_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "basics/key.h"
#include "platform/core/bounded_json.h"
#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/user_defaults.h"
#include "services/reply_limits.h"

namespace services {

namespace {

constexpr const char* kLogTag = "[QXS_Network] ";

// The outbox holds at most its 500 calls of a few kilobytes each; anything far beyond is no
// outbox this program wrote.
constexpr std::size_t kOutboxLimit = 16u << 20;

}  // namespace

OutsideStateFile& OutsideStateFile::outbox() {
  static OutsideStateFile file("outbox.json", Tavrillon_PlainKey::uploadFailedRequests,
                               kOutboxLimit, Shape::list);
  return file;
}

OutsideStateFile& OutsideStateFile::configurationReply() {
  // The reply whole is capped; its response object, written indented, stays within twice that.
  static OutsideStateFile file("configuration-reply.json",
                               Tavrillon_PlainKey::allConfigurationCache, 2 * kMaximumReplyBytes,
                               Shape::dictionary);
  return file;
}

OutsideStateFile::OutsideStateFile(std::string fileName, std::string_view legacyKey,
                                   std::size_t limit, Shape shape)
    : fileName_(std::move(fileName)), legacyKey_(legacyKey), limit_(limit), shape_(shape) {}

std::filesystem::path OutsideStateFile::path() const {
  return core::Paths::dataDirectory() / fileName_;
}

OutsideStateFile::Stamp OutsideStateFile::stampOf(const std::filesystem::path& file) {
  struct stat st {};
  Stamp stamp;
  if (::lstat(file.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.mtimeNanos =
      static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec;
  return stamp;
}

void OutsideStateFile::refreshLocked(const std::filesystem::path& file) {
  if (file != loadedFrom_) {
    loadedFrom_ = file;
    stamp_.reset();
    current_ = Reading{};
  }
  const Stamp now = stampOf(file);
  // Unchanged since it was last read or written, or since a write of the value in memory failed.
  if (stamp_ && *stamp_ == now) return;
  stamp_ = now;
  current_ = Reading{};
  if (!now.exists) return;
  std::string why;
  std::string text;
  const core::ReadStatus read = core::readRegularFile(file, text, limit_, &why);
  // Gone between the look and the read: as absent.
  if (read == core::ReadStatus::kMissing) {
    stamp_ = stampOf(file);
    return;
  }
  if (read == core::ReadStatus::kOk) {
    core::JsonReading reading = core::readJson(text);
    const bool fits = reading.value && (shape_ == Shape::list ? reading.value->is_array()
                                                              : reading.value->is_object());
    if (fits) {
      current_.value = std::move(reading.value);
      return;
    }
    why = !reading.value          ? "is " + reading.reason()
          : shape_ == Shape::list ? std::string("is not a list")
                                  : std::string("is not a dictionary");
  }
  setAsideLocked(file, why);
}

void OutsideStateFile::setAsideLocked(const std::filesystem::path& file, const std::string& why) {
  // Its bytes stay for a look, under a name of their own; an empty value takes its place.
  const std::filesystem::path aside = core::moveAside(file, "corrupt");
  if (aside.empty()) {
    const int error = errno;
    current_.usable = false;
    core::log(kLogTag + fileName_ + " " + why + "; it cannot be set aside (" +
              std::strerror(error) + ") and is left as it is, not used");
    return;
  }
  core::log(kLogTag + fileName_ + " " + why + "; kept as " + aside.filename().string() +
            ", read as empty");
  stamp_ = stampOf(file);
}

void OutsideStateFile::migrateLocked(const std::filesystem::path& file) {
  auto defaults = core::UserDefaults::standard();
  if (!defaults->hasKey(legacyKey_)) return;
  refreshLocked(file);
  if (!current_.usable) return;
  if (stamp_->exists) {
    // A kill came between the file's write and the key's removal: the file is the newer.
    defaults->removeObjectForKey(legacyKey_);
    return;
  }
  // A value in memory whose write failed was made from the key's and is the newer.
  if (const auto legacy = current_.value ? current_.value : defaults->objectForKey(legacyKey_)) {
    writeLocked(file, *legacy);
  }
}

bool OutsideStateFile::writeLocked(const std::filesystem::path& file, const core::Value& value) {
  current_ = Reading{value, true};
  std::string error;
  if (!core::writeFileAtomically(file, core::dumpJson(value), 0600, &error, {}, writeFault_)) {
    core::log(kLogTag + fileName_ + " could not be written (" + error + "); kept in memory");
    return false;
  }
  stamp_ = stampOf(file);
  auto defaults = core::UserDefaults::standard();
  if (defaults->hasKey(legacyKey_)) {
    defaults->removeObjectForKey(legacyKey_);
    core::log(kLogTag + legacyKey_ + " moved from " + defaults->path().filename().string() +
              " to " + fileName_);
  }
  return true;
}

OutsideStateFile::Reading OutsideStateFile::read() {
  std::lock_guard lock(mutex_);
  const auto file = path();
  migrateLocked(file);
  refreshLocked(file);
  return current_;
}

bool OutsideStateFile::write(const core::Value& value) {
  std::lock_guard lock(mutex_);
  const auto file = path();
  migrateLocked(file);
  refreshLocked(file);
  if (!current_.usable) return false;
  return writeLocked(file, value);
}

void OutsideStateFile::setWriteFailureHookForTesting(core::WriteFaultHook hook) {
  std::lock_guard lock(mutex_);
  writeFault_ = std::move(hook);
}

}  // namespace services
