#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sys {

// The cellular provider of the device's SIM. Each code is absent when the provider gives none.
struct CarrierInfo {
  std::optional<std::string> carrierName;
  std::optional<std::string> mobileCountryCode;
  std::optional<std::string> mobileNetworkCode;
  std::optional<std::string> isoCountryCode;
};

// Everything DeviceInfo reports, for a test to fix in place of the machine's own facts.
struct DeviceFacts {
  std::string systemVersion;
  std::string machine;
  std::optional<std::string> simulatorModelIdentifier;
  std::optional<std::uint64_t> volumeTotalCapacity;
  std::optional<std::uint64_t> volumeAvailableCapacityForImportantUsage;
  std::optional<CarrierInfo> cellularProvider;
};

// Facts about the device, with honest values for a Linux machine.
class DeviceInfo {
 public:
  // The operating system's version: VERSION_ID of /etc/os-release ("12"), else the kernel
  // release.
  static std::string systemVersion();
  // The hardware model identifier: uname's machine ("x86_64"), or, on such a desktop machine,
  // the identifier of the phone it stands in for when the environment names one in
  // SIMULATOR_MODEL_IDENTIFIER ("iPhone17,1").
  static std::string modelIdentifier();
  // uname's machine as it is, with no simulator substitution.
  static std::string machine();
  // SIMULATOR_MODEL_IDENTIFIER of the environment; nullopt when unset or empty.
  static std::optional<std::string> simulatorModelIdentifier();
  // A readable name of the model: "iPhone 16 Pro", "Simulator (iPhone 16 Pro)" on a desktop
  // standing in for that phone, the identifier itself for a model not in the table.
  static std::string modelName();
  // The file system holding the user's home directory, in bytes; nullopt when it cannot be read.
  static std::optional<std::uint64_t> volumeTotalCapacity();
  static std::optional<std::uint64_t> volumeAvailableCapacityForImportantUsage();
  // A Linux machine has no SIM: nullopt.
  static std::optional<CarrierInfo> cellularProvider();

  // The marketing name of a phone model identifier; nullopt when not known.
  static std::optional<std::string> marketingName(std::string_view identifier);

  // While set, every fact comes from `facts` instead of the machine.
  static void setFactsForTesting(std::optional<DeviceFacts> facts);
};

}  // namespace sys
