#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/value.h"

namespace keychain {

// When an item may be read. Stored with the item and matched by queries like any attribute.
enum class Accessibility {
  whenUnlocked,
  afterFirstUnlock,
  whenUnlockedThisDeviceOnly,
  afterFirstUnlockThisDeviceOnly,
};

enum class Status {
  success,
  itemNotFound,   // nothing matches the query
  duplicateItem,  // add: an item with this service and account exists already
  readFailed,     // the store file exists but cannot be read or does not parse
  writeFailed,    // the changed store could not be written; the file on disk is unchanged
  badParameter,   // a query or item without service or account where one is required
};

std::string_view describe(Status status);
std::string_view describe(Accessibility accessibility);

// One generic-password item. Service and account together identify it.
struct Item {
  std::string service;
  std::string account;
  Accessibility accessible = Accessibility::whenUnlocked;
  core::Data data;
};

// Which items an operation applies to: every attribute given must be equal, the others match
// anything.
struct Query {
  std::optional<std::string> service;
  std::optional<std::string> account;
  std::optional<Accessibility> accessible;
};

struct CopyResult {
  Status status = Status::itemNotFound;
  core::Data data;  // the first matching item's data when status is success
};

enum class Operation { add, remove, copyMatching };

// Generic-password items kept in one JSON file, mode 0600, rewritten atomically (temporary file,
// fsync, rename) on every change.
//
// The standard file is Paths::platformDirectory() / "keychain.json". The data directory stands
// for the application's own container and its "platform" folder for the stores the platform
// keeps outside it: removing the application's data means removing everything of the data
// directory except that folder, and the keychain survives it, as on the phone.
//
// Nothing is held in memory: every call reads the file under an exclusive lock, so several
// instances (or processes) over one file see each other's changes. A file that cannot be read
// or parsed is never overwritten; every call reports readFailed until it is repaired or removed.
// Safe to use from any thread.
class Keychain {
 public:
  explicit Keychain(std::filesystem::path file);
  Keychain(const Keychain&) = delete;
  Keychain& operator=(const Keychain&) = delete;

  static std::shared_ptr<Keychain> standard();
  // Drops the shared instance (and any fault hook set on it).
  static void resetStandard();

  // duplicateItem when an item with the same service and account exists.
  Status add(const Item& item);
  // Removes every matching item; itemNotFound when none matched.
  Status remove(const Query& query);
  // The data of the first matching item.
  CopyResult copyMatching(const Query& query) const;

  const std::filesystem::path& path() const { return file_; }

  // Test hook consulted before each operation: a status returned is reported by the operation
  // in place of doing anything; nullopt lets it run.
  void setFaultHookForTesting(std::function<std::optional<Status>(Operation)> hook);

 private:
  std::optional<Status> injectedFault(Operation op) const;

  const std::filesystem::path file_;
  mutable std::mutex hookMutex_;
  std::function<std::optional<Status>(Operation)> faultHook_;
};

}  // namespace keychain
