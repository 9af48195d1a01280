// The getters of the user-defaults store: each reads under the store's lock and is strict about
// the kind of the value it finds (see user_defaults.h).

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/core/user_defaults.h"

namespace core {

bool UserDefaults::boolForKey(const std::string& key, bool absent) const {
  std::lock_guard lock(mutex_);
  const Value* it = findLocked(key);
  return it && it->is_boolean() ? it->get<bool>() : absent;
}

std::int64_t UserDefaults::integerForKey(const std::string& key, std::int64_t absent) const {
  std::lock_guard lock(mutex_);
  const Value* it = findLocked(key);
  if (!it) return absent;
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
  const Value* it = findLocked(key);
  return it && it->is_number() ? it->get<double>() : absent;
}

std::string UserDefaults::stringForKey(const std::string& key, std::string absent) const {
  std::lock_guard lock(mutex_);
  const Value* it = findLocked(key);
  return it && it->is_string() ? it->get<std::string>() : absent;
}

void UserDefaults::readValue(const std::string& key,
                             const std::function<void(const Value*)>& fn) const {
  std::lock_guard lock(mutex_);
  fn(findLocked(key));
}

std::optional<Value> UserDefaults::arrayForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const Value* it = findLocked(key);
  if (!it || !it->is_array()) return std::nullopt;
  return *it;
}

std::optional<Value> UserDefaults::dictionaryForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const Value* it = findLocked(key);
  if (!it || !it->is_object() || isTagged(*it)) return std::nullopt;
  return *it;
}

std::optional<Date> UserDefaults::dateForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const Value* it = findLocked(key);
  if (!it) return std::nullopt;
  return asDate(*it);
}

std::optional<Data> UserDefaults::dataForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const Value* it = findLocked(key);
  if (!it) return std::nullopt;
  return asData(*it);
}

std::optional<Value> UserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const Value* it = findLocked(key);
  if (!it) return std::nullopt;
  return *it;
}

bool UserDefaults::hasKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return store_.contains(key);
}

std::uint64_t UserDefaults::changeMarkForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto it = store_.find(key);
  return it == store_.end() ? 0 : it->second.mark;
}

}  // namespace core
