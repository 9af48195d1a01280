#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One row of the device table. Any column may be absent.
struct ZVDeviceDataRow {
  std::optional<std::string_view> name;
  std::optional<std::string_view> initialVersion;
  std::optional<std::string_view> latestVersion;
  std::optional<std::string_view> cpuProcessor;
  std::optional<std::int64_t> batteryCapacity;  // mAh
  std::optional<double> batteryVoltage;         // volts
};

// Describes the device from its machine identifier, for the console's environment lines.
// Main thread only, like the console it serves.
class ZVDeviceDataLibrery {
 public:
  static constexpr std::size_t kRowCount = 81;
  // The row of every identifier the table does not know ("Unknown").
  static constexpr std::size_t kUnknownRow = 80;

  // Created on first use with the row of this machine.
  static ZVDeviceDataLibrery& sharedLibrery();

  // The row of this machine's identifier (uname's machine field, never a simulated phone's).
  static std::size_t transformMachineToIdevice();
  // The row of `machine`; kUnknownRow for an identifier not in the table.
  static std::size_t transformMachineToIdevice(std::string_view machine);

  // The table row `index`; the "Unknown" row for an index past the end.
  static const ZVDeviceDataRow& row(std::size_t index);

  explicit ZVDeviceDataLibrery(std::size_t device) : iDevice(device) {}

  // The row of this device, 0 to 80.
  std::size_t iDevice;

  std::optional<std::string> getDiviceName() const;
  std::optional<std::string> getInitialVersion() const;
  std::optional<std::string> getLatestVersion() const;
  std::optional<std::string> getCPUProcessor() const;
  std::optional<std::int64_t> getBatteryCapacity() const;
  std::optional<double> getBatterVolocity() const;
};
