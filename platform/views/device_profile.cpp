#include "platform/views/device_profile.h"

#include <algorithm>
#include <memory>

namespace views {
namespace {

bool allOf(std::string_view text, std::string_view extra) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return alnum || extra.find(c) != std::string_view::npos;
  });
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

DeviceProfile& currentStorage() {
  static DeviceProfile profile = DeviceProfile::builtIn().front();
  return profile;
}

}  // namespace

const std::vector<DeviceProfile>& DeviceProfile::builtIn() {
  static const std::vector<DeviceProfile> profiles = [] {
    DeviceProfile notch;
    notch.name = "notch";
    notch.screenSize = {402, 874};
    notch.scale = 3;
    notch.safeAreaInsets = {62, 0, 34, 0};
    notch.statusBarHeight = 62;
    notch.modelIdentifier = "iPhone17,1";
    notch.lensSet = "triple";

    DeviceProfile classic;
    classic.name = "classic";
    classic.screenSize = {375, 667};
    classic.scale = 2;
    classic.safeAreaInsets = {20, 0, 0, 0};
    classic.statusBarHeight = 20;
    classic.modelIdentifier = "iPhone14,6";
    classic.lensSet = "single";
    return std::vector<DeviceProfile>{notch, classic};
  }();
  return profiles;
}

std::optional<DeviceProfile> DeviceProfile::parse(std::string_view text, std::string& error) {
  std::vector<std::string_view> parts = split(text, ':');
  const DeviceProfile* base = nullptr;
  for (const DeviceProfile& p : builtIn())
    if (p.name == parts.front()) base = &p;
  if (base == nullptr) {
    error = "unknown device profile '" + std::string(parts.front()) + "' (notch or classic)";
    return std::nullopt;
  }
  DeviceProfile profile = *base;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string_view option = parts[i];
    std::size_t equals = option.find('=');
    std::string_view key = option.substr(0, equals);
    std::string_view value =
        equals == std::string_view::npos ? std::string_view() : option.substr(equals + 1);
    if (key == "model" && allOf(value, ",._-")) {
      profile.modelIdentifier = std::string(value);
    } else if (key == "lenses" && allOf(value, "_-")) {
      profile.lensSet = std::string(value);
    } else if (key == "lang" && !value.empty()) {
      profile.languages.clear();
      for (std::string_view tag : split(value, ',')) {
        if (!allOf(tag, "-_")) {
          error = "a language tag is letters, digits and dashes: '" + std::string(tag) + "'";
          return std::nullopt;
        }
        profile.languages.emplace_back(tag);
      }
    } else {
      error = "device option '" + std::string(option) +
              "' is not model=ID, lenses=SET or lang=TAG[,TAG...]";
      return std::nullopt;
    }
  }
  return profile;
}

const DeviceProfile& DeviceProfile::current() {
  return currentStorage();
}

void DeviceProfile::setCurrent(DeviceProfile profile) {
  currentStorage() = std::move(profile);
}

void DeviceProfile::resetCurrent() {
  currentStorage() = builtIn().front();
}

}  // namespace views
