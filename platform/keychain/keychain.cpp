#include "platform/keychain/keychain.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/core/bounded_json.h"
#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace keychain {

namespace {

constexpr const char* kTag = "[Keychain]";

struct AccessibilityName {
  Accessibility value;
  std::string_view name;
};

constexpr std::array<AccessibilityName, 4> kAccessibilityNames{{
    {Accessibility::whenUnlocked, "whenUnlocked"},
    {Accessibility::afterFirstUnlock, "afterFirstUnlock"},
    {Accessibility::whenUnlockedThisDeviceOnly, "whenUnlockedThisDeviceOnly"},
    {Accessibility::afterFirstUnlockThisDeviceOnly, "afterFirstUnlockThisDeviceOnly"},
}};

std::optional<Accessibility> accessibilityNamed(std::string_view name) {
  for (const auto& entry : kAccessibilityNames) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

bool matches(const Item& item, const Query& query) {
  return (!query.service || *query.service == item.service) &&
         (!query.account || *query.account == item.account) &&
         (!query.accessible || *query.accessible == item.accessible);
}

// Holds an exclusive lock on "<file>.lock" while alive. The store file itself cannot carry the
// lock because every write replaces it with a new inode.
class FileLock {
 public:
  // With `create` false a missing directory is not an error: there is nothing to read yet.
  FileLock(const std::filesystem::path& file, bool create) {
    const auto dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (create && !core::Paths::ensurePrivateDirectory(dir)) return;
    const std::filesystem::path lockPath = file.string() + ".lock";
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      missingDirectory_ = errno == ENOENT;
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }
  bool missingDirectory() const { return missingDirectory_; }

 private:
  int fd_ = -1;
  bool missingDirectory_ = false;
};

struct Contents {
  Status status = Status::success;
  std::vector<Item> items;
};

std::optional<Item> itemFrom(const core::Value& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto text = [&](const char* key) -> const core::Value* {
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? &*it : nullptr;
  };
  const auto* service = text("service");
  const auto* account = text("account");
  const auto* accessible = text("accessible");
  const auto* data = text("data");
  if (!service || !account || !accessible || !data) return std::nullopt;
  auto access = accessibilityNamed(accessible->get<std::string>());
  auto bytes = core::base64Decode(data->get<std::string>());
  if (!access || !bytes) return std::nullopt;
  return Item{service->get<std::string>(), account->get<std::string>(), *access, std::move(*bytes)};
}

Contents readContents(const std::filesystem::path& file) {
  Contents contents;
  std::string text;
  std::string why;
  switch (core::readRegularFile(file, text, core::kSmallFileLimit, &why)) {
    case core::ReadStatus::kMissing:
      return contents;  // no file yet: an empty keychain
    case core::ReadStatus::kFailed:
      core::log(std::string(kTag) + " " + file.string() + " " + why);
      contents.status = Status::readFailed;
      return contents;
    case core::ReadStatus::kOk:
      break;
  }

  const core::JsonReading reading = core::readJson(text);
  const std::optional<core::Value>& parsed = reading.value;
  const core::Value* items = nullptr;
  if (parsed && parsed->is_object()) {
    if (auto it = parsed->find("items"); it != parsed->end() && it->is_array()) items = &*it;
  }
  if (items) {
    for (const auto& entry : *items) {
      auto item = itemFrom(entry);
      if (!item) {
        items = nullptr;
        break;
      }
      contents.items.push_back(std::move(*item));
    }
  }
  if (!items) {
    // Never rewritten in this state: the other items in it may still be recoverable by hand.
    core::log(std::string(kTag) + " " + file.string() +
              (reading.tooDeep() ? " is " + reading.reason() : std::string(" does not parse")) +
              "; left unchanged");
    contents.items.clear();
    contents.status = Status::readFailed;
  }
  return contents;
}

Status writeContents(const std::filesystem::path& file, const std::vector<Item>& items) {
  core::Value list = core::Value::array();
  for (const auto& item : items) {
    list.push_back({{"class", "genp"},
                    {"service", item.service},
                    {"account", item.account},
                    {"accessible", describe(item.accessible)},
                    {"data", core::base64Encode(item.data)}});
  }
  const std::string text = core::dumpJson(core::Value{{"items", std::move(list)}}, 2) + "\n";
  core::removeStaleTemporaries(file);
  std::string error;
  if (!core::writeFileAtomically(file, text, 0600, &error)) {
    core::log(std::string(kTag) + " cannot write " + file.string() + ": " + error);
    return Status::writeFailed;
  }
  return Status::success;
}

std::shared_ptr<Keychain>& standardSlot() {
  static std::shared_ptr<Keychain> slot;
  return slot;
}

std::mutex& standardMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

std::string_view describe(Status status) {
  switch (status) {
    case Status::success:
      return "success";
    case Status::itemNotFound:
      return "the item was not found";
    case Status::duplicateItem:
      return "the item already exists";
    case Status::readFailed:
      return "the keychain could not be read";
    case Status::writeFailed:
      return "the keychain could not be written";
    case Status::badParameter:
      return "service and account are required";
  }
  return "unknown status";
}

std::string_view describe(Accessibility accessibility) {
  for (const auto& entry : kAccessibilityNames) {
    if (entry.value == accessibility) return entry.name;
  }
  return "unknown";
}

Keychain::Keychain(std::filesystem::path file) : file_(std::move(file)) {}

std::shared_ptr<Keychain> Keychain::standard() {
  std::lock_guard lock(standardMutex());
  auto& slot = standardSlot();
  if (!slot) slot = std::make_shared<Keychain>(core::Paths::platformDirectory() / "keychain.json");
  return slot;
}

void Keychain::resetStandard() {
  std::shared_ptr<Keychain> old;
  std::lock_guard lock(standardMutex());
  old.swap(standardSlot());
}

void Keychain::setFaultHookForTesting(std::function<std::optional<Status>(Operation)> hook) {
  std::lock_guard lock(hookMutex_);
  faultHook_ = std::move(hook);
}

std::optional<Status> Keychain::injectedFault(Operation op) const {
  std::function<std::optional<Status>(Operation)> hook;
  {
    std::lock_guard lock(hookMutex_);
    hook = faultHook_;
  }
  return hook ? hook(op) : std::nullopt;
}

Status Keychain::add(const Item& item) {
  if (auto fault = injectedFault(Operation::add)) return *fault;
  if (item.service.empty() || item.account.empty()) return Status::badParameter;
  FileLock lock(file_, true);
  if (!lock.held()) return Status::writeFailed;
  Contents contents = readContents(file_);
  if (contents.status != Status::success) return contents.status;
  for (const auto& existing : contents.items) {
    if (existing.service == item.service && existing.account == item.account) {
      return Status::duplicateItem;
    }
  }
  contents.items.push_back(item);
  return writeContents(file_, contents.items);
}

Status Keychain::remove(const Query& query) {
  if (auto fault = injectedFault(Operation::remove)) return *fault;
  FileLock lock(file_, false);
  if (!lock.held()) return lock.missingDirectory() ? Status::itemNotFound : Status::writeFailed;
  Contents contents = readContents(file_);
  if (contents.status != Status::success) return contents.status;
  const auto before = contents.items.size();
  std::erase_if(contents.items, [&](const Item& item) { return matches(item, query); });
  if (contents.items.size() == before) return Status::itemNotFound;
  return writeContents(file_, contents.items);
}

CopyResult Keychain::copyMatching(const Query& query) const {
  if (auto fault = injectedFault(Operation::copyMatching)) return CopyResult{*fault, {}};
  FileLock lock(file_, false);
  if (!lock.held()) {
    return CopyResult{lock.missingDirectory() ? Status::itemNotFound : Status::readFailed, {}};
  }
  Contents contents = readContents(file_);
  if (contents.status != Status::success) return CopyResult{contents.status, {}};
  for (auto& item : contents.items) {
    if (matches(item, query)) return CopyResult{Status::success, std::move(item.data)};
  }
  return CopyResult{Status::itemNotFound, {}};
}

}  // namespace keychain
