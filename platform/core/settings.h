#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/value.h"

namespace core {

// The host's settings: addresses, tokens and other values that are set per installation and
// never compiled in. One JSON object in "settings.json" in the data directory, read once and
// never written by the program. Keys nobody asks for are kept and ignored. A missing file means
// no settings; a file that cannot be read or does not hold a JSON object is reported through the
// log and counts as empty (the file itself is left alone).
class Settings {
 public:
  static constexpr const char* kFileName = "settings.json";

  explicit Settings(const std::filesystem::path& file);
  // No settings at all.
  Settings() = default;
  explicit Settings(Value values);

  // Paths::dataDirectory() / "settings.json", read on first call.
  static std::shared_ptr<const Settings> standard();
  // Drops the shared instance; the next standard() reads the file again.
  static void resetStandard();

  // A non-empty text under `key`; nullopt when absent, empty or of another kind.
  std::optional<std::string> stringForKey(const std::string& key) const;
  // The value under `key` as it is.
  std::optional<Value> objectForKey(const std::string& key) const;
  const Value& values() const { return values_; }

 private:
  Value values_ = Value::object();
};

}  // namespace core
