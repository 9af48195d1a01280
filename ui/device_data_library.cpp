#include "ui/device_data_library.h"

#include <array>
#include <mutex>
#include <utility>

#include "platform/system/device_info.h"

namespace {

using Row = ZVDeviceDataRow;
constexpr std::nullopt_t none = std::nullopt;

// Indexed by row. Rows 44 and 48 are named but no identifier leads to them; 57 and 61 are empty.
const std::array<Row, ZVDeviceDataLibrery::kRowCount> kDeviceTable = {{
    /* 0 */ {"iPhone 1G", "1.0", "3.1.3", "ARM 1176JZ", 1400, 3.7},
    /* 1 */ {"iPhone 3G", "2.0", "4.2.1", "ARM 1176JZ", 1150, 3.7},
    /* 2 */ {"iPhone 3GS", "3.0", "6.1.6", "Samsung S5PC100", 1219, 3.7},
    /* 3 */ {"iPhone 4 (GSM)", "4.0", "7.1.2", "Apple A4", 1420, 3.7},
    /* 4 */ {"iPhone 4 (CDMA)", "4.2.5", "7.1.2", "Apple A4", 1420, 3.7},
    /* 5 */ {"iPhone 4S", "5.0", "9.3.5", "Apple A5", 1432, 3.7},
    /* 6 */ {"iPhone 5 (A1428)", "6.0", "10.3.3", "Apple A6", 1440, 3.8},
    /* 7 */ {"iPhone 5 (A1429)", "6.0", "10.3.3", "Apple A6", 1440, 3.8},
    /* 8 */ {"iPhone 5c (A1456/A1532)", "7.0", "10.3.3", "Apple A6", 1510, 3.8},
    /* 9 */ {"iPhone 5c (A1507/A1516/A1529)", "7.0", "10.3.3", "Apple A6", 1510, 3.8},
    /* 10 */ {"iPhone 5s (A1433/A1453)", "7.0", none, "Apple A7", 1560, 3.8},
    /* 11 */ {"iPhone 5s (A1457/A1518/A1530)", "7.0", none, "Apple A7", 1560, 3.8},
    /* 12 */ {"iPhone 6", "8.0", "11.2.5 beta3(尚未到顶)", "Apple A8", 1810, 3.82},
    /* 13 */ {"iPhone 6 Plus", "8.0", none, "Apple A8", 2915, 3.82},
    /* 14 */ {"iPhone 6s", "9.0", none, "Apple A9", 1715, 3.8},
    /* 15 */ {"iPhone 6s Plus", "9.0", none, "Apple A9", 2750, 3.8},
    /* 16 */ {"iPhone SE", "9.3", none, "Apple A9", 1624, 3.82},
    /* 17 */ {"iPhone 7 (A1660/A1779/A1780)", "10.0", none, "A10 Fusion", 1960, 3.8},
    /* 18 */ {"iPhone 7 Plus (A1661/A1785/A1786)", "10.0", none, "A10 Fusion", 2900, 3.82},
    /* 19 */ {"iPhone 7 (A1778)", "10.0", none, "A10 Fusion", 1960, 3.8},
    /* 20 */ {"iPhone 7 Plus (A1784)", "10.0", none, "A10 Fusion", 2900, 3.82},
    /* 21 */ {"iPhone 8 (A1863/A1906)", "11.0", none, "A11 Bionic", 1821, 3.82},
    /* 22 */ {"iPhone 8 Plus (A1864/A1898)", "11.0", none, "A11 Bionic", 2691, 3.82},
    /* 23 */ {"iPhone X (A1865/A1902)", "11.0", none, "A11 Bionic", 2716, 3.81},
    /* 24 */ {"iPhone 8 (A1905)", "11.0", none, "A11 Bionic", 1821, 3.82},
    /* 25 */ {"iPhone 8 Plus (A1897)", "11.0", none, "A11 Bionic", 2691, 3.82},
    /* 26 */ {"iPhone X (A1901)", "11.0", none, "A11 Bionic", 2716, 3.81},
    /* 27 */ {"iPhone XS", "12.0", none, "A12 Bionic", 2658, 3.81},
    /* 28 */ {"iPhone XS Max", "12.0", none, "A12 Bionic", 3174, 3.8},
    /* 29 */ {"iPhone XR", "12.0", none, "A12 Bionic", 2942, 0.0},
    /* 30 */ {"iPod Touch 1G", "1.1", "3.1.3", "ARM 1176JZ", 789, 3.7},
    /* 31 */ {"iPod Touch 2G", "2.1.1", "4.2.1", "ARM 1176JZ", 739, 3.7},
    /* 32 */ {"iPod Touch 3G", "3.1.1", "5.1.1", "Samsung S5PC100", 789, 3.7},
    /* 33 */ {"iPod Touch 4G", "4.1", "6.1.6", "Apple A4", 930, 3.7},
    /* 34 */ {"iPod Touch 5G", "6.0", "9.3.5", "Apple A5", 1030, 3.7},
    /* 35 */ {"iPod Touch 6G", "8.4", none, "Apple A8", 1043, 3.83},
    /* 36 */ {"iPad 1", "3.2", "5.1.1", "Apple A4", 6613, 3.75},
    /* 37 */ {"iPad 3G", "3.2", "5.1.1", "Apple A4", 6613, 3.75},
    /* 38 */ {"iPad 2 (WiFi)", "4.3", "9.3.5", "Apple A5", 6930, 3.8},
    /* 39 */ {"iPad 2 (GSM)", "4.3", "9.3.5", "Apple A5", 6930, 3.8},
    /* 40 */ {"iPad 2 (CDMA)", "4.3", "9.3.5", "Apple A5", 6930, 3.8},
    /* 41 */ {"iPad 3 (WiFi)", "5.1", "9.3.5", "Apple A5X", 11560, 3.7},
    /* 42 */ {"iPad 3 (CDMA)", "5.1", "9.3.5", "Apple A5X", 11560, 3.7},
    /* 43 */ {"iPad 3 (GSM)", "5.1", "9.3.5", "Apple A5X", 11560, 3.7},
    /* 44 */ {"iPad 3 (GSM+CDMA)", "5.1", "9.3.5", "Apple A5X", 11560, 3.7},
    /* 45 */ {"iPad 4 (WiFi)", "6.0", "10.3.3", "Apple A6X", 11560, 3.7},
    /* 46 */ {"iPad 4 (GSM)", "6.0", "10.3.3", "Apple A6X", 11560, 3.7},
    /* 47 */ {"iPad 4 (CDMA)", "6.0", "10.3.3", "Apple A6X", 11560, 3.7},
    /* 48 */ {"iPad 4 (GSM+CDMA)", "6.0", "10.3.3", "Apple A6X", 11560, 3.7},
    /* 49 */ {"iPad Air (WiFi)", "7.0", none, "Apple A7", 8827, 3.73},
    /* 50 */ {"iPad Air (Cellular)", "7.0", none, "Apple A7", 8827, 3.73},
    /* 51 */ {"iPad Air 2 (WiFi)", "8.1", none, "Apple A8X", 7340, 3.76},
    /* 52 */ {"iPad Air 2 (Cellular)", "8.1", none, "Apple A8X", 7340, 3.76},
    /* 53 */ {"iPad Pro 9.7 inch (WiFi)", "9.3", none, "Apple A9X", 7306, 3.82},
    /* 54 */ {"iPad Pro 9.7 inch (Cellular)", "9.3", none, "Apple A9X", 7306, 3.82},
    /* 55 */ {"iPad Pro 12.9 inch (WiFi)", "9.1", none, "Apple A9X", 10307, 3.77},
    /* 56 */ {"iPad Pro 12.9 inch (Cellular)", "9.1", none, "Apple A9X", 10307, 3.77},
    /* 57 */ {none, none, none, none, none, none},
    /* 58 */ {"iPad mini (WiFi)", "6.0", "9.3.5", "Apple A5", 4440, 3.72},
    /* 59 */ {"iPad mini (GSM)", "6.0", "9.3.5", "Apple A5", 4440, 3.72},
    /* 60 */ {"iPad mini (CDMA)", "6.0", "9.3.5", "Apple A5", 4440, 3.72},
    /* 61 */ {none, none, none, none, none, none},
    /* 62 */ {"iPad mini 2 (WiFi)", "7.0", none, "Apple A7", 6471, 3.75},
    /* 63 */ {"iPad mini 2 (Cellular)", "7.0", none, "Apple A7", 6471, 3.75},
    /* 64 */ {"iPad mini 3 (WiFi)", "8.1", none, "Apple A7", 6471, 3.75},
    /* 65 */ {"iPad mini 3 (Cellular)", "8.1", none, "Apple A7", 6471, 3.75},
    /* 66 */ {"iPad mini 4 (WiFi)", "9.0", none, "Apple A8", 5124, 3.82},
    /* 67 */ {"iPad mini 4 (Cellular)", "9.0", none, "Apple A8", 5124, 3.82},
    /* 68 */ {"iPad 5 (WiFi)", "10.2.1", none, "Apple A9", 8827, 3.73},
    /* 69 */ {"iPad 5 (Cellular)", "10.2.1", none, "Apple A9", 8827, 3.73},
    /* 70 */ {"iPad Pro 12.9 inch 2nd (WiFi)", "10.3.2", none, "A10X Fusion", 10875, 3.77},
    /* 71 */ {"iPad Pro 12.9 inch 2nd (Cellular)", "10.3.2", none, "A10X Fusion", 10875, 3.77},
    /* 72 */ {"iPad Pro 10.5 inch (WiFi)", "10.3.2", none, "A10X Fusion", 8134, 3.77},
    /* 73 */ {"iPad Pro 10.5 inch (Cellular)", "10.3.2", none, "A10X Fusion", 8134, 3.77},
    /* 74 */ {"iPad 6 (Cellular)", "11.3", none, "A10 Fusion", 8827, 3.76},
    /* 75 */ {"appleTV2", "4.1", "6.2.1", "Apple A4", none, none},
    /* 76 */ {"appleTV3", "5.0", "8.4.2", "Apple A5", none, none},
    /* 77 */ {"appleTV4", "9.0", none, "Apple A8", none, none},
    /* 78 */ {"i386Simulator", none, none, none, 0, 0.0},
    /* 79 */ {"x86_64Simulator", none, none, none, 0, 0.0},
    /* 80 */ {"Unknown", "Unknown", "Unknown", "Unknown", 0, 0.0},
}};

// Compared in this order; the first equal identifier wins.
constexpr std::pair<std::string_view, std::size_t> kMachineRows[] = {
    {"iPhone1,1", 0},   {"iPhone1,2", 1},   {"iPhone2,1", 2},   {"iPhone3,1", 3},
    {"iPhone3,3", 4},   {"iPhone4,1", 5},   {"iPhone5,1", 6},   {"iPhone5,2", 7},
    {"iPhone5,3", 8},   {"iPhone5,4", 9},   {"iPhone6,1", 10},  {"iPhone6,2", 11},
    {"iPhone7,2", 12},  {"iPhone7,1", 13},  {"iPhone8,1", 14},  {"iPhone8,2", 15},
    {"iPhone8,4", 16},  {"iPhone9,1", 17},  {"iPhone9,2", 18},  {"iPhone9,3", 19},
    {"iPhone9,4", 20},  {"iPhone10,1", 21}, {"iPhone10,4", 24}, {"iPhone10,2", 22},
    {"iPhone10,5", 25}, {"iPhone10,3", 23}, {"iPhone10,6", 26}, {"iPhone11,2", 27},
    {"iPhone11,4", 28}, {"iPhone11,6", 28}, {"iPhone11,8", 29}, {"iPod1,1", 30},
    {"iPod2,1", 31},    {"iPod3,1", 32},    {"iPod4,1", 33},    {"iPod5,1", 34},
    {"iPod7,1", 35},    {"iPad1,1", 36},    {"iPad1,2", 37},    {"iPad2,1", 38},
    {"iPad2,2", 39},    {"iPad2,3", 40},    {"iPad2,4", 40},    {"iPad2,5", 58},
    {"iPad2,6", 59},    {"iPad2,7", 60},    {"iPad3,1", 41},    {"iPad3,2", 42},
    {"iPad3,3", 43},    {"iPad3,4", 45},    {"iPad3,5", 46},    {"iPad3,6", 47},
    {"iPad4,1", 49},    {"iPad4,2", 50},    {"iPad4,4", 62},    {"iPad4,5", 63},
    {"iPad4,7", 64},    {"iPad4,8", 65},    {"iPad4,9", 65},    {"iPad5,1", 66},
    {"iPad5,2", 67},    {"iPad5,3", 51},    {"iPad5,4", 52},    {"iPad6,3", 53},
    {"iPad6,4", 54},    {"iPad6,7", 55},    {"iPad6,8", 56},    {"iPad6,11", 68},
    {"iPad6,12", 69},   {"iPad7,1", 70},    {"iPad7,2", 71},    {"iPad7,3", 72},
    {"iPad7,4", 73},    {"iPad7,6", 74},    {"AppleTV2,1", 75}, {"AppleTV3,1", 76},
    {"AppleTV3,2", 76}, {"AppleTV5,3", 77}, {"i386", 78},       {"x86_64", 79},
};

std::optional<std::string> text(std::optional<std::string_view> v) {
  if (!v) return std::nullopt;
  return std::string(*v);
}

}  // namespace

ZVDeviceDataLibrery& ZVDeviceDataLibrery::sharedLibrery() {
  static std::once_flag once;
  static std::optional<ZVDeviceDataLibrery> shared;
  std::call_once(once, [] { shared.emplace(transformMachineToIdevice()); });
  return *shared;
}

std::size_t ZVDeviceDataLibrery::transformMachineToIdevice() {
  return transformMachineToIdevice(sys::DeviceInfo::machine());
}

std::size_t ZVDeviceDataLibrery::transformMachineToIdevice(std::string_view machine) {
  for (const auto& [identifier, row] : kMachineRows) {
    if (identifier == machine) return row;
  }
  return kUnknownRow;
}

const ZVDeviceDataRow& ZVDeviceDataLibrery::row(std::size_t index) {
  return kDeviceTable[index < kRowCount ? index : kUnknownRow];
}

std::optional<std::string> ZVDeviceDataLibrery::getDiviceName() const {
  return text(row(iDevice).name);
}
std::optional<std::string> ZVDeviceDataLibrery::getInitialVersion() const {
  return text(row(iDevice).initialVersion);
}
std::optional<std::string> ZVDeviceDataLibrery::getLatestVersion() const {
  return text(row(iDevice).latestVersion);
}
std::optional<std::string> ZVDeviceDataLibrery::getCPUProcessor() const {
  return text(row(iDevice).cpuProcessor);
}
std::optional<std::int64_t> ZVDeviceDataLibrery::getBatteryCapacity() const {
  return row(iDevice).batteryCapacity;
}
std::optional<double> ZVDeviceDataLibrery::getBatterVolocity() const {
  return row(iDevice).batteryVoltage;
}
