#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/value.h"
#include "platform/healthstore/types.h"

// The seven health kinds, in the order every walk over "all kinds" takes. A kind's raw value is
// its case name. Built-in equality and std::hash serve; they agree with comparing raw values.
enum class Tavrillon_HealthDataType_QX : std::uint8_t {
  heartRate,
  bloodPressure,
  bloodGlucose,
  heartRateVariability,
  stepCount,
  activeEnergyBurned,
  sleep,
};

inline constexpr std::array<Tavrillon_HealthDataType_QX, 7> kTavrillon_HealthDataType_QX_allCases{
    Tavrillon_HealthDataType_QX::heartRate,    Tavrillon_HealthDataType_QX::bloodPressure,
    Tavrillon_HealthDataType_QX::bloodGlucose, Tavrillon_HealthDataType_QX::heartRateVariability,
    Tavrillon_HealthDataType_QX::stepCount,    Tavrillon_HealthDataType_QX::activeEnergyBurned,
    Tavrillon_HealthDataType_QX::sleep,
};

std::string_view rawValue(Tavrillon_HealthDataType_QX type);
// Exact, case-sensitive match against the raw values; any other text gives nullopt.
std::optional<Tavrillon_HealthDataType_QX> healthDataTypeFromRawValue(std::string_view raw);

// The store types behind a kind, each list made fresh by the store's type factories. A type the
// store does not give (withheld) is left out, so a list may be short or empty; the first sample
// type is the kind's primary type (for blood pressure the correlation).
std::vector<healthstore::SampleType> sampleTypes(Tavrillon_HealthDataType_QX type);
std::vector<healthstore::SampleType> readTypes(Tavrillon_HealthDataType_QX type);
std::vector<healthstore::SampleType> writeTypes(Tavrillon_HealthDataType_QX type);
// Heart rate, blood pressure and blood glucose: the kinds the application writes. Fixed by the
// kind, whatever the store gives at the moment.
bool isWritable(Tavrillon_HealthDataType_QX type);

// One health sample as the local store keeps it. Dates are seconds since 1970.
struct Tavrillon_HealthSample_QX {
  std::string uuid;
  Tavrillon_HealthDataType_QX dataType = Tavrillon_HealthDataType_QX::heartRate;
  std::optional<double> value;
  std::optional<double> secondaryValue;  // diastolic pressure for blood pressure
  std::optional<std::string> unit;
  core::Date startDate;
  core::Date endDate;
  std::optional<std::string> sourceName;
  std::optional<std::string> sourceBundleIdentifier;
  std::optional<std::string> sourceVersion;
  std::optional<std::string> sourceProductType;
  std::optional<std::string> deviceName;
  std::optional<std::string> deviceManufacturer;
  std::optional<std::string> deviceModel;
  std::optional<core::Data> metadataData;  // the metadata dictionary as a keyed archive
  std::optional<std::int32_t> sleepStage;
  std::optional<std::string> appRecordID;
  bool deleted = false;

  friend bool operator==(const Tavrillon_HealthSample_QX&,
                         const Tavrillon_HealthSample_QX&) = default;
};

// One measurement of the application on its way to the health store.
struct Tavrillon_HealthAppRecord_QX {
  std::string recordID;
  Tavrillon_HealthDataType_QX dataType = Tavrillon_HealthDataType_QX::heartRate;
  std::optional<double> value;
  std::optional<double> secondaryValue;
  core::Date date;

  friend bool operator==(const Tavrillon_HealthAppRecord_QX&,
                         const Tavrillon_HealthAppRecord_QX&) = default;
};

// The keyed form the pending-writes queue keeps: "recordID", "dataType", "value" and
// "secondaryValue" (both left out when absent), "date" in seconds since 2001-01-01 00:00:00 UTC.
// Nullopt when a number is not finite: JSON has no form for it.
std::optional<core::Value> encodeHealthAppRecord(const Tavrillon_HealthAppRecord_QX& record);
// Nullopt when a required key is missing, a key holds the wrong kind of value or the kind's text is
// not a raw value; `why` then names the first problem. Never throws.
std::optional<Tavrillon_HealthAppRecord_QX> decodeHealthAppRecord(const core::Value& value,
                                                                  std::string* why = nullptr);

// The share (write) permission of one kind.
enum class Tavrillon_HealthPermissionResult_QX : std::uint8_t {
  notDetermined,
  denied,
  authorized,
  unknown,
};

std::string_view rawValue(Tavrillon_HealthPermissionResult_QX result);
std::optional<Tavrillon_HealthPermissionResult_QX> healthPermissionResultFromRawValue(
    std::string_view raw);

// The share-permission state over the writable kinds.
enum class Tavrillon_HealthAuthorizationState_QX : std::uint8_t {
  none,
  partial,
  full,
};

std::string_view rawValue(Tavrillon_HealthAuthorizationState_QX state);
std::optional<Tavrillon_HealthAuthorizationState_QX> healthAuthorizationStateFromRawValue(
    std::string_view raw);

struct Tavrillon_HealthAuthorizationSnapshot_QX {
  Tavrillon_HealthAuthorizationState_QX state = Tavrillon_HealthAuthorizationState_QX::none;
  // One entry for each of the seven kinds.
  std::map<Tavrillon_HealthDataType_QX, Tavrillon_HealthPermissionResult_QX> permissions;
  // Always true: the snapshot holds share permissions only.
  bool readPermissionIndeterminate = true;

  friend bool operator==(const Tavrillon_HealthAuthorizationSnapshot_QX&,
                         const Tavrillon_HealthAuthorizationSnapshot_QX&) = default;
};
