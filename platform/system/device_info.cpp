#include "platform/system/device_info.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <utility>

namespace sys {

namespace {

std::mutex& factsMutex() {
  static std::mutex m;
  return m;
}

std::optional<DeviceFacts>& testFacts() {
  static std::optional<DeviceFacts> facts;
  return facts;
}

template <typename T>
std::optional<T> fromTestFacts(T DeviceFacts::*field) {
  std::lock_guard lock(factsMutex());
  if (!testFacts()) return std::nullopt;
  return (*testFacts()).*field;
}

std::string osReleaseVersion() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VERSION_ID=", 0) != 0) continue;
    std::string value = line.substr(11);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return {};
}

std::string unameField(std::string (*pick)(const utsname&)) {
  utsname name{};
  if (uname(&name) != 0) return {};
  return pick(name);
}

std::string homeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::optional<struct statvfs> homeVolume() {
  struct statvfs info {};
  if (statvfs(homeDirectory().c_str(), &info) != 0) return std::nullopt;
  return info;
}

bool isDesktopMachine(const std::string& machine) {
  return machine == "x86_64" || machine == "i386" || machine == "i686" || machine == "arm64" ||
         machine == "aarch64";
}

struct ModelName {
  const char* identifier;
  const char* name;
};

constexpr std::array kModelNames = {
    ModelName{"iPhone12,1", "iPhone 11"},
    ModelName{"iPhone12,3", "iPhone 11 Pro"},
    ModelName{"iPhone12,5", "iPhone 11 Pro Max"},
    ModelName{"iPhone12,8", "iPhone SE (2nd generation)"},
    ModelName{"iPhone13,1", "iPhone 12 mini"},
    ModelName{"iPhone13,2", "iPhone 12"},
    ModelName{"iPhone13,3", "iPhone 12 Pro"},
    ModelName{"iPhone13,4", "iPhone 12 Pro Max"},
    ModelName{"iPhone14,4", "iPhone 13 mini"},
    ModelName{"iPhone14,5", "iPhone 13"},
    ModelName{"iPhone14,2", "iPhone 13 Pro"},
    ModelName{"iPhone14,3", "iPhone 13 Pro Max"},
    ModelName{"iPhone14,6", "iPhone SE (3rd generation)"},
    ModelName{"iPhone14,7", "iPhone 14"},
    ModelName{"iPhone14,8", "iPhone 14 Plus"},
    ModelName{"iPhone15,2", "iPhone 14 Pro"},
    ModelName{"iPhone15,3", "iPhone 14 Pro Max"},
    ModelName{"iPhone15,4", "iPhone 15"},
    ModelName{"iPhone15,5", "iPhone 15 Plus"},
    ModelName{"iPhone16,1", "iPhone 15 Pro"},
    ModelName{"iPhone16,2", "iPhone 15 Pro Max"},
    ModelName{"iPhone17,3", "iPhone 16"},
    ModelName{"iPhone17,4", "iPhone 16 Plus"},
    ModelName{"iPhone17,1", "iPhone 16 Pro"},
    ModelName{"iPhone17,2", "iPhone 16 Pro Max"},
    ModelName{"iPhone17,5", "iPhone 16e"},
};

std::string machine() {
  if (auto m = fromTestFacts(&DeviceFacts::machine)) return *m;
  return unameField([](const utsname& n) { return std::string(n.machine); });
}

std::optional<std::string> simulatorModelIdentifier() {
  if (auto facts = fromTestFacts(&DeviceFacts::simulatorModelIdentifier)) return *facts;
  const char* id = std::getenv("SIMULATOR_MODEL_IDENTIFIER");
  if (!id || !*id) return std::nullopt;
  return std::string(id);
}

}  // namespace

std::string DeviceInfo::systemVersion() {
  if (auto v = fromTestFacts(&DeviceFacts::systemVersion)) return *v;
  std::string version = osReleaseVersion();
  if (version.empty())
    version = unameField([](const utsname& n) { return std::string(n.release); });
  return version;
}

std::string DeviceInfo::modelIdentifier() {
  const std::string m = machine();
  if (isDesktopMachine(m)) {
    if (auto simulated = simulatorModelIdentifier()) return *simulated;
  }
  return m;
}

std::string DeviceInfo::machine() {
  return sys::machine();
}

std::optional<std::string> DeviceInfo::simulatorModelIdentifier() {
  return sys::simulatorModelIdentifier();
}

std::string DeviceInfo::modelName() {
  const std::string m = machine();
  if (isDesktopMachine(m)) {
    if (auto simulated = simulatorModelIdentifier()) {
      return "Simulator (" + marketingName(*simulated).value_or(*simulated) + ")";
    }
  }
  return marketingName(m).value_or(m);
}

std::optional<std::uint64_t> DeviceInfo::volumeTotalCapacity() {
  {
    std::lock_guard lock(factsMutex());
    if (testFacts()) return testFacts()->volumeTotalCapacity;
  }
  auto volume = homeVolume();
  if (!volume) return std::nullopt;
  return static_cast<std::uint64_t>(volume->f_blocks) * volume->f_frsize;
}

std::optional<std::uint64_t> DeviceInfo::volumeAvailableCapacityForImportantUsage() {
  {
    std::lock_guard lock(factsMutex());
    if (testFacts()) return testFacts()->volumeAvailableCapacityForImportantUsage;
  }
  auto volume = homeVolume();
  if (!volume) return std::nullopt;
  // What an unprivileged program may still write.
  return static_cast<std::uint64_t>(volume->f_bavail) * volume->f_frsize;
}

std::optional<CarrierInfo> DeviceInfo::cellularProvider() {
  std::lock_guard lock(factsMutex());
  if (testFacts()) return testFacts()->cellularProvider;
  return std::nullopt;
}

std::optional<std::string> DeviceInfo::marketingName(std::string_view identifier) {
  for (const auto& entry : kModelNames) {
    if (identifier == entry.identifier) return std::string(entry.name);
  }
  return std::nullopt;
}

void DeviceInfo::setFactsForTesting(std::optional<DeviceFacts> facts) {
  std::lock_guard lock(factsMutex());
  testFacts() = std::move(facts);
}

}  // namespace sys
