#include "platform/system/bundle_info.h"

#include <mutex>

namespace sys {

namespace {

std::mutex& overrideMutex() {
  static std::mutex m;
  return m;
}

std::optional<core::Value>& overrideInfo() {
  static std::optional<core::Value> info;
  return info;
}

const core::Value& builtInInfo() {
  static const core::Value info = {
      {"CFBundleIdentifier", "com.tavrillon.zuzudi"},
      {"CFBundleDisplayName", "Tavrillon"},
      {"CFBundleShortVersionString", "0.1.0"},
      {"CFBundleVersion", "1"},
  };
  return info;
}

}  // namespace

core::Value BundleInfo::infoDictionary() {
  std::lock_guard lock(overrideMutex());
  if (overrideInfo()) return *overrideInfo();
  return builtInInfo();
}

std::optional<std::string> BundleInfo::string(const std::string& key) {
  const core::Value info = infoDictionary();
  if (!info.is_object()) return std::nullopt;
  auto it = info.find(key);
  if (it == info.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> BundleInfo::bundleIdentifier() {
  return string("CFBundleIdentifier");
}

void BundleInfo::setInfoDictionaryForTesting(std::optional<core::Value> info) {
  std::lock_guard lock(overrideMutex());
  overrideInfo() = std::move(info);
}

}  // namespace sys
