#include "ui/device_data_library.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/system/device_info.h"

namespace {

struct MachineCase {
  const char* machine;
  std::size_t row;
  const char* name;
};

TEST(DeviceDataLibrary, MachineIdentifiersFindTheirRowsAndNames) {
  const MachineCase cases[] = {
      {"iPhone1,1", 0, "iPhone 1G"},
      {"iPhone4,1", 5, "iPhone 4S"},
      {"iPhone7,2", 12, "iPhone 6"},
      {"iPhone7,1", 13, "iPhone 6 Plus"},
      // Tested before iPhone10,2 in the list, yet it has the later row.
      {"iPhone10,4", 24, "iPhone 8 (A1905)"},
      {"iPhone10,2", 22, "iPhone 8 Plus (A1864/A1898)"},
      {"iPhone11,2", 27, "iPhone XS"},
      {"iPhone11,4", 28, "iPhone XS Max"},
      {"iPhone11,6", 28, "iPhone XS Max"},
      {"iPhone11,8", 29, "iPhone XR"},
      {"iPad1,1", 36, "iPad 1"},
      {"iPad2,4", 40, "iPad 2 (CDMA)"},
      {"iPad2,5", 58, "iPad mini (WiFi)"},
      {"iPad3,3", 43, "iPad 3 (GSM)"},
      {"iPad3,4", 45, "iPad 4 (WiFi)"},
      {"iPad4,9", 65, "iPad mini 3 (Cellular)"},
      {"iPad7,6", 74, "iPad 6 (Cellular)"},
      {"AppleTV2,1", 75, "appleTV2"},
      {"AppleTV3,2", 76, "appleTV3"},
      {"i386", 78, "i386Simulator"},
      {"x86_64", 79, "x86_64Simulator"},
      // Anything else, however close, is unknown.
      {"iPhone12,1", 80, "Unknown"},
      {"iphone1,1", 80, "Unknown"},
      {"iPhone1,1 ", 80, "Unknown"},
      {"", 80, "Unknown"},
      {"aarch64", 80, "Unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    const std::size_t row = ZVDeviceDataLibrery::transformMachineToIdevice(c.machine);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(ZVDeviceDataLibrery(row).getDiviceName(), std::optional<std::string>(c.name));
  }
}

struct RowCase {
  std::size_t row;
  std::optional<std::string> name, initial, latest, cpu;
  std::optional<std::int64_t> mAh;
  std::optional<double> volts;
};

TEST(DeviceDataLibrary, RowsHoldEveryColumnOrNothing) {
  const std::nullopt_t absent = std::nullopt;
  const RowCase cases[] = {
      {0, "iPhone 1G", "1.0", "3.1.3", "ARM 1176JZ", 1400, 3.7},
      {12, "iPhone 6", "8.0", "11.2.5 beta3(尚未到顶)", "Apple A8", 1810, 3.82},
      {27, "iPhone XS", "12.0", absent, "A12 Bionic", 2658, 3.81},
      {29, "iPhone XR", "12.0", absent, "A12 Bionic", 2942, 0.0},
      {44, "iPad 3 (GSM+CDMA)", "5.1", "9.3.5", "Apple A5X", 11560, 3.7},
      {48, "iPad 4 (GSM+CDMA)", "6.0", "10.3.3", "Apple A6X", 11560, 3.7},
      {57, absent, absent, absent, absent, absent, absent},
      {61, absent, absent, absent, absent, absent, absent},
      {78, "i386Simulator", absent, absent, absent, 0, 0.0},
      {79, "x86_64Simulator", absent, absent, absent, 0, 0.0},
      {80, "Unknown", "Unknown", "Unknown", "Unknown", 0, 0.0},
      // A row past the table reads as the unknown device instead of running off its end.
      {81, "Unknown", "Unknown", "Unknown", "Unknown", 0, 0.0},
      {1000, "Unknown", "Unknown", "Unknown", "Unknown", 0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const ZVDeviceDataLibrery device(c.row);
    EXPECT_EQ(device.getDiviceName(), c.name);
    EXPECT_EQ(device.getInitialVersion(), c.initial);
    EXPECT_EQ(device.getLatestVersion(), c.latest);
    EXPECT_EQ(device.getCPUProcessor(), c.cpu);
    EXPECT_EQ(device.getBatteryCapacity(), c.mAh);
    EXPECT_EQ(device.getBatterVolocity(), c.volts);
  }
}

TEST(DeviceDataLibrary, ThisMachineIsLookedUpByItsUnameIdentifier) {
  sys::DeviceFacts facts;
  facts.machine = "iPhone11,4";
  // A simulated phone does not change what the machine itself is.
  facts.simulatorModelIdentifier = "iPhone17,1";
  sys::DeviceInfo::setFactsForTesting(facts);
  EXPECT_EQ(ZVDeviceDataLibrery::transformMachineToIdevice(), 28u);
  facts.machine = "x86_64";
  sys::DeviceInfo::setFactsForTesting(facts);
  EXPECT_EQ(ZVDeviceDataLibrery::transformMachineToIdevice(), 79u);

  // The shared library looks the machine up once, on first use (which may have been another
  // test's), and keeps that answer when the facts change later.
  ZVDeviceDataLibrery& shared = ZVDeviceDataLibrery::sharedLibrery();
  const auto first = shared.iDevice;
  facts.machine = first == 28u ? "x86_64" : "iPhone11,4";
  sys::DeviceInfo::setFactsForTesting(facts);
  EXPECT_EQ(&shared, &ZVDeviceDataLibrery::sharedLibrery());
  EXPECT_EQ(ZVDeviceDataLibrery::sharedLibrery().iDevice, first);
  sys::DeviceInfo::setFactsForTesting(std::nullopt);
}

}  // namespace
