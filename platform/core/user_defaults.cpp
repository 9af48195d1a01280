#include "platform/core/user_defaults.h"

#include <limits>

#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace core {

namespace {

constexpr const char* kTag = "[UserDefaults]";

template <typename T>
std::optional<T> lookup(const Value& store, const std::string& key,
                        std::optional<T> (*convert)(const Value&)) {
  auto it = store.find(key);
  if (it == store.end()) return std::nullopt;
  return convert(*it);
}

std::shared_ptr<UserDefaults>& standardSlot() {
  static std::shared_ptr<UserDefaults> slot;
  return slot;
}

std::mutex& standardMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
  if (file_.has_parent_path()) Paths::ensurePrivateDirectory(file_.parent_path());
  load();
}

UserDefaults::~UserDefaults() = default;

void UserDefaults::load() {
  removeStaleTemporaries(file_);
  std::string text;
  const ReadStatus read = readWholeFile(file_, text);
  if (read == ReadStatus::kMissing) return;
  if (read == ReadStatus::kOk) {
    if (auto parsed = parseJson(text); parsed && parsed->is_object()) {
      store_ = std::move(*parsed);
      return;
    }
  }
  const char* why = read == ReadStatus::kOk ? "does not parse" : "cannot be read";
  const auto aside = moveAside(file_, "corrupt");
  if (aside.empty()) {
    writable_ = false;
    lastWriteOk_ = false;
    log(std::string(kTag) + " " + file_.string() + " " + why +
        " and cannot be moved aside; changes stay in memory only");
    return;
  }
  log(std::string(kTag) + " " + file_.string() + " " + why + "; kept as " + aside.string());
}

bool UserDefaults::persistLocked() {
  if (!writable_) return lastWriteOk_ = false;
  std::string error;
  lastWriteOk_ =
      writeFileAtomically(file_, dumpJson(store_, 2) + "\n", 0600, &error, beforeRename_);
  if (!lastWriteOk_) log(std::string(kTag) + " " + error);
  return lastWriteOk_;
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
  std::lock_guard lock(standardMutex());
  auto& slot = standardSlot();
  if (!slot) slot = std::make_shared<UserDefaults>(Paths::dataDirectory() / "defaults.json");
  return slot;
}

void UserDefaults::resetStandard() {
  std::shared_ptr<UserDefaults> old;
  std::lock_guard lock(standardMutex());
  old.swap(standardSlot());
}

bool UserDefaults::boolForKey(const std::string& key, bool absent) const {
  std::lock_guard lock(mutex_);
  auto it = store_.find(key);
  return it != store_.end() && it->is_boolean() ? it->get<bool>() : absent;
}

std::int64_t UserDefaults::integerForKey(const std::string& key, std::int64_t absent) const {
  std::lock_guard lock(mutex_);
  auto it = store_.find(key);
  if (it == store_.end()) return absent;
  if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<std::int64_t>();
  if (it->is_number_unsigned()) {
    auto u = it->get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(u);
    }
  }
  return absent;
}

double UserDefaults::doubleForKey(const std::string& key, double absent) const {
  std::lock_guard lock(mutex_);
  auto it = store_.find(key);
  return it != store_.end() && it->is_number() ? it->get<double>() : absent;
}

std::string UserDefaults::stringForKey(const std::string& key, std::string absent) const {
  std::lock_guard lock(mutex_);
  auto it = store_.find(key);
  return it != store_.end() && it->is_string() ? it->get<std::string>() : absent;
}

void UserDefaults::readValue(const std::string& key,
                             const std::function<void(const Value*)>& fn) const {
  std::lock_guard lock(mutex_);
  auto it = store_.find(key);
  fn(it == store_.end() ? nullptr : &*it);
}

std::optional<Value> UserDefaults::arrayForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = store_.find(key);
  if (it == store_.end() || !it->is_array()) return std::nullopt;
  return *it;
}

std::optional<Value> UserDefaults::dictionaryForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = store_.find(key);
  if (it == store_.end() || !it->is_object() || isTagged(*it)) return std::nullopt;
  return *it;
}

std::optional<Date> UserDefaults::dateForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return lookup<Date>(store_, key, &asDate);
}

std::optional<Data> UserDefaults::dataForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return lookup<Data>(store_, key, &asData);
}

std::optional<Value> UserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = store_.find(key);
  if (it == store_.end()) return std::nullopt;
  return *it;
}

bool UserDefaults::hasKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return store_.contains(key);
}

void UserDefaults::set(const std::string& key, Value value) {
  if (value.is_null() || value.is_discarded()) {
    removeObjectForKey(key);
    return;
  }
  std::lock_guard lock(mutex_);
  store_[key] = std::move(value);
  persistLocked();
}

void UserDefaults::set(const std::string& key, Date date) {
  set(key, toValue(date));
}

void UserDefaults::set(const std::string& key, const Data& data) {
  set(key, toValue(data));
}

void UserDefaults::removeObjectForKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (store_.erase(key) > 0) persistLocked();
}

void UserDefaults::update(const std::string& key,
                          const std::function<void(std::optional<Value>&)>& fn) {
  std::lock_guard lock(mutex_);
  std::optional<Value> current;
  if (auto it = store_.find(key); it != store_.end()) current = *it;
  const std::optional<Value> before = current;
  fn(current);
  if (current == before) return;
  if (!current || current->is_null() || current->is_discarded()) {
    store_.erase(key);
  } else {
    store_[key] = std::move(*current);
  }
  persistLocked();
}

Value UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  return store_;
}

bool UserDefaults::lastWriteSucceeded() const {
  std::lock_guard lock(mutex_);
  return lastWriteOk_;
}

void UserDefaults::setBeforeRenameHookForTesting(std::function<bool()> hook) {
  std::lock_guard lock(mutex_);
  beforeRename_ = std::move(hook);
}

}  // namespace core
