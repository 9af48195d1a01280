#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/date.h"
#include "platform/core/value.h"

namespace core {

// A small persistent key-value store: one JSON object in one file.
//
// Every change is written to disk before the call returns, atomically (a temporary file in the
// same directory, fsync, rename, fsync of the directory), with mode 0600. A file that cannot be
// read or parsed is renamed aside to "<file>.corrupt-<unix seconds>" and reported through the
// log; the store then starts empty and the next write creates a fresh file. Should the rename
// aside fail, the store keeps its changes in memory only, so the unreadable file is never
// overwritten.
//
// Getters are strict about kinds: a value of another kind yields `absent` (the string "1" is not
// a bool, 4.0 is not an integer). The one widening allowed is an integer read as a double.
// Integers and doubles keep their kind through the file (a double is written as "4.0").
// Dates and binary data are stored tagged (see value.h).
//
// Safe to use from any thread.
class UserDefaults {
 public:
  explicit UserDefaults(std::filesystem::path file);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // Bound to Paths::dataDirectory() / "defaults.json", created on first call.
  static std::shared_ptr<UserDefaults> standard();
  // Drops the shared instance; the next standard() reads the file again (from the data
  // directory of that moment).
  static void resetStandard();

  bool boolForKey(const std::string& key, bool absent = false) const;
  std::int64_t integerForKey(const std::string& key, std::int64_t absent = 0) const;
  double doubleForKey(const std::string& key, double absent = 0) const;
  std::string stringForKey(const std::string& key, std::string absent = "") const;
  std::optional<Value> arrayForKey(const std::string& key) const;
  // An object that is not a tagged date or data.
  std::optional<Value> dictionaryForKey(const std::string& key) const;
  std::optional<Date> dateForKey(const std::string& key) const;
  std::optional<Data> dataForKey(const std::string& key) const;
  // The stored value as it is (dates and data in their tagged form).
  std::optional<Value> objectForKey(const std::string& key) const;
  // Hands `fn` the stored value as it is, or null when the key is absent, without copying it,
  // under the store's lock: for reading large values. `fn` must not call back into this store.
  void readValue(const std::string& key, const std::function<void(const Value*)>& fn) const;
  bool hasKey(const std::string& key) const;

  // A null Value removes the key.
  void set(const std::string& key, Value value);
  void set(const std::string& key, Date date);
  void set(const std::string& key, const Data& data);
  void removeObjectForKey(const std::string& key);

  // Read-modify-write under the store's lock: `fn` sees the current value (nullopt when absent)
  // and may change it; leaving it nullopt (or null) removes the key. Concurrent updates of one
  // key never lose each other's changes. `fn` must not call back into this store.
  void update(const std::string& key, const std::function<void(std::optional<Value>&)>& fn);

  // A copy of everything.
  Value dictionaryRepresentation() const;
  const std::filesystem::path& path() const { return file_; }

  // False after a write failed or while the store will not write (see above).
  bool lastWriteSucceeded() const;

  // Test hook, called after the temporary file is complete and synced and before it is renamed
  // over the store. Returning false abandons the write there, as a crash would.
  void setBeforeRenameHookForTesting(std::function<bool()> hook);

 private:
  void load();
  bool persistLocked();

  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  Value store_ = Value::object();
  bool writable_ = true;
  bool lastWriteOk_ = true;
  std::function<bool()> beforeRename_;
};

}  // namespace core
