#pragma once

#include <optional>
#include <string>

#include "platform/core/value.h"

namespace sys {

// The application bundle's information dictionary ("CFBundleIdentifier", "CFBundleVersion",
// "CFBundleShortVersionString", "CFBundleDisplayName").
class BundleInfo {
 public:
  static core::Value infoDictionary();
  // The text under `key`; nullopt when absent or not a text.
  static std::optional<std::string> string(const std::string& key);
  static std::optional<std::string> bundleIdentifier();

  // While set, infoDictionary() returns `info` (a test of a bundle without some key).
  static void setInfoDictionaryForTesting(std::optional<core::Value> info);
};

}  // namespace sys
