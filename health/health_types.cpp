/*
 * Maps health kinds, permission results and authorization states to and from their raw texts,
 * lists the store types behind each kind, and converts an application record to the keyed form of
 * the pending-writes queue and back. The text tables are indexed by enum value, so both directions
 * hold only while a table and its enum keep one order. Encoder and decoder share the key names and
 * the date shift, so a change to either also touches records already queued.
 */
#include "health/health_types.h"

#include <cmath>

namespace {

using Kind = Tavrillon_HealthDataType_QX;
using healthstore::SampleType;

// Entry i is the text of the case whose value is i, so "bloodGlucose" at index 2 is the third
// kind. A case inserted into the enum without its text at the same index would shift the texts
// after it.
constexpr std::array<std::string_view, 7> kKindRawValues{
    "heartRate", "bloodPressure",      "bloodGlucose", "heartRateVariability",
    "stepCount", "activeEnergyBurned", "sleep",
};
constexpr std::array<std::string_view, 4> kPermissionRawValues{"notDetermined", "denied",
                                                               "authorized", "unknown"};
constexpr std::array<std::string_view, 3> kStateRawValues{"none", "partial", "full"};

// The pending-writes queue counts its dates from 2001-01-01 00:00:00 UTC.
constexpr double kSecondsFrom1970To2001 = 978307200;

constexpr const char* kKeyRecordID = "recordID";
constexpr const char* kKeyDataType = "dataType";
constexpr const char* kKeyValue = "value";
constexpr const char* kKeySecondaryValue = "secondaryValue";
constexpr const char* kKeyDate = "date";

// The index of the match is the enum value itself: "partial" is found at 1 in kStateRawValues and
// comes back as the second state. Text that matches no entry gives nullopt.
template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<std::string_view, N>& table, std::string_view raw) {
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i] == raw) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

void add(std::vector<SampleType>& list, std::optional<SampleType> type) {
  if (type) list.push_back(std::move(*type));
}

// Null for blood pressure and sleep, which sampleTypes handles before it would call this. A new
// quantity kind needs its case here, since the default branch there passes the result straight on.
const char* quantityIdentifier(Kind kind) {
  switch (kind) {
    case Kind::heartRate:
      return healthstore::kHeartRate;
    case Kind::bloodGlucose:
      return healthstore::kBloodGlucose;
    case Kind::heartRateVariability:
      return healthstore::kHeartRateVariabilitySDNN;
    case Kind::stepCount:
      return healthstore::kStepCount;
    case Kind::activeEnergyBurned:
      return healthstore::kActiveEnergyBurned;
    case Kind::bloodPressure:
    case Kind::sleep:
      break;
  }
  return nullptr;
}

// Blood pressure is read and written through its two members; the correlation only leads its
// sample types.
std::vector<SampleType> pressureMembers() {
  std::vector<SampleType> list;
  add(list, SampleType::quantityType(healthstore::kBloodPressureSystolic));
  add(list, SampleType::quantityType(healthstore::kBloodPressureDiastolic));
  return list;
}

// Returns false with or without a `why`, so a caller can report the problem and fail in one return
// statement.
bool setWhy(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

// A number member: absent is fine when optional; present but not a finite number is an error.
bool readNumber(const core::Value& object, const char* key, bool required,
                std::optional<double>& out, std::string* why) {
  // `out` is written only once every check has passed, so an absent optional number leaves it as
  // the caller set it.
  const auto it = object.find(key);
  // A null optional number reads as absent, as a missing one does.
  if (it == object.end() || (!required && it->is_null())) {
    return required ? setWhy(why, key) : true;
  }
  if (!it->is_number()) return setWhy(why, key);
  const double number = it->get<double>();
  if (!std::isfinite(number)) return setWhy(why, key);
  out = number;
  return true;
}

bool finiteOrAbsent(const std::optional<double>& value) {
  return !value || std::isfinite(*value);
}

}  // namespace

std::string_view rawValue(Tavrillon_HealthDataType_QX type) {
  return kKindRawValues[static_cast<std::size_t>(type)];
}

std::optional<Tavrillon_HealthDataType_QX> healthDataTypeFromRawValue(std::string_view raw) {
  return fromRaw<Tavrillon_HealthDataType_QX>(kKindRawValues, raw);
}

std::vector<SampleType> sampleTypes(Tavrillon_HealthDataType_QX type) {
  std::vector<SampleType> list;
  switch (type) {
    case Kind::bloodPressure:
      add(list, SampleType::correlationType(healthstore::kBloodPressure));
      for (auto& member : pressureMembers()) list.push_back(std::move(member));
      break;
    case Kind::sleep:
      add(list, SampleType::categoryType(healthstore::kSleepAnalysis));
      break;
    default:
      add(list, SampleType::quantityType(quantityIdentifier(type)));
      break;
  }
  return list;
}

std::vector<SampleType> readTypes(Tavrillon_HealthDataType_QX type) {
  if (type == Kind::bloodPressure) return pressureMembers();
  return sampleTypes(type);
}

// A kind that is not writable gets an empty list: step count gives none, while blood pressure
// gives its systolic and diastolic types without the correlation.
std::vector<SampleType> writeTypes(Tavrillon_HealthDataType_QX type) {
  if (!isWritable(type)) return {};
  return readTypes(type);
}

bool isWritable(Tavrillon_HealthDataType_QX type) {
  return type == Kind::heartRate || type == Kind::bloodPressure || type == Kind::bloodGlucose;
}

std::optional<core::Value> encodeHealthAppRecord(const Tavrillon_HealthAppRecord_QX& record) {
  if (!finiteOrAbsent(record.value) || !finiteOrAbsent(record.secondaryValue) ||
      !std::isfinite(record.date.secondsSince1970)) {
    return std::nullopt;
  }
  core::Value object = core::Value::object();
  object[kKeyRecordID] = record.recordID;
  object[kKeyDataType] = std::string(rawValue(record.dataType));
  if (record.value) object[kKeyValue] = *record.value;
  if (record.secondaryValue) object[kKeySecondaryValue] = *record.secondaryValue;
  // Shifts the date from the 1970 to the 2001 epoch: 978307260 is stored as 60, and a date before
  // 2001 as a negative number.
  object[kKeyDate] = record.date.secondsSince1970 - kSecondsFrom1970To2001;
  return object;
}

// The checks run in the order recordID, dataType, value, secondaryValue, date and stop at the
// first failure, so `why` holds one problem even when several members are bad.
std::optional<Tavrillon_HealthAppRecord_QX> decodeHealthAppRecord(const core::Value& value,
                                                                  std::string* why) {
  if (!value.is_object()) {
    setWhy(why, "not a keyed record");
    return std::nullopt;
  }
  Tavrillon_HealthAppRecord_QX record;
  const auto id = value.find(kKeyRecordID);
  if (id == value.end() || !id->is_string()) {
    setWhy(why, kKeyRecordID);
    return std::nullopt;
  }
  record.recordID = id->get<std::string>();
  const auto kind = value.find(kKeyDataType);
  std::optional<Tavrillon_HealthDataType_QX> dataType;
  // The type is tested before the text is read. A missing key, a value that is not text and an
  // unknown text all leave dataType empty and report the same key.
  if (kind != value.end() && kind->is_string()) {
    dataType = healthDataTypeFromRawValue(kind->get_ref<const std::string&>());
  }
  if (!dataType) {
    setWhy(why, kKeyDataType);
    return std::nullopt;
  }
  record.dataType = *dataType;
  std::optional<double> date;
  if (!readNumber(value, kKeyValue, false, record.value, why) ||
      !readNumber(value, kKeySecondaryValue, false, record.secondaryValue, why) ||
      !readNumber(value, kKeyDate, true, date, why)) {
    return std::nullopt;
  }
  // The required read above has filled `date` by now, so it can be dereferenced; a stored 60
  // becomes 978307260 again.
  record.date = core::Date{*date + kSecondsFrom1970To2001};
  return record;
}

std::string_view rawValue(Tavrillon_HealthPermissionResult_QX result) {
  return kPermissionRawValues[static_cast<std::size_t>(result)];
}

std::optional<Tavrillon_HealthPermissionResult_QX> healthPermissionResultFromRawValue(
    std::string_view raw) {
  return fromRaw<Tavrillon_HealthPermissionResult_QX>(kPermissionRawValues, raw);
}

std::string_view rawValue(Tavrillon_HealthAuthorizationState_QX state) {
  return kStateRawValues[static_cast<std::size_t>(state)];
}

std::optional<Tavrillon_HealthAuthorizationState_QX> healthAuthorizationStateFromRawValue(
    std::string_view raw) {
  return fromRaw<Tavrillon_HealthAuthorizationState_QX>(kStateRawValues, raw);
}
