#include "services/shushu.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <sstream>

#include "basics/console_log.h"
#include "basics/device_uuid.h"
#include "basics/key.h"
#include "platform/core/calendar.h"
#include "platform/core/date_formatter.h"
#include "platform/core/locale.h"
#include "platform/core/log.h"
#include "platform/system/authorization_status.h"
#include "platform/vendors/analytics_presets.h"
#include "services/adjust.h"
#include "services/network.h"
#include "services/printed_keys.h"

namespace {

constexpr const char* kRecordTimePattern = "yyyy-MM-dd HH:mm:ss.SSS";
constexpr const char* kInstallTimePattern = "yyyy-MM-dd HH:mm:ss";
// Machine formats: the user's calendar, digits or 12-hour choice must never reach them.
constexpr const char* kPosixLocale = "en_US_POSIX";
constexpr const char* kBeijingZone = "GMT+0800";
constexpr const char* kUTCZone = "UTC";
constexpr const char* kLib = "iOS";

struct DeviceZone {
  std::mutex mutex;
  std::string identifier;  // empty: the process's zone
  std::shared_ptr<const core::DateFormatter> recordTime;
};

DeviceZone& deviceZone() {
  static DeviceZone zone;
  return zone;
}

std::string zoneIdentifier() {
  std::lock_guard lock(deviceZone().mutex);
  return deviceZone().identifier;
}

// The shared formatter of record times, made once for the device's zone.
std::shared_ptr<const core::DateFormatter> recordTimeFormatter() {
  auto& zone = deviceZone();
  std::lock_guard lock(zone.mutex);
  if (!zone.recordTime) {
    zone.recordTime = std::make_shared<const core::DateFormatter>(kRecordTimePattern, kPosixLocale,
                                                                  zone.identifier);
  }
  return zone.recordTime;
}

const core::DateFormatter& installTimeFormatter(const char* zone) {
  static const core::DateFormatter beijing(kInstallTimePattern, kPosixLocale, kBeijingZone);
  static const core::DateFormatter utc(kInstallTimePattern, kPosixLocale, kUTCZone);
  return std::string_view(zone) == kUTCZone ? utc : beijing;
}

std::mutex& posterMutex() {
  static std::mutex m;
  return m;
}

Tavrillon_ShuShu_QX::Poster& poster() {
  static Tavrillon_ShuShu_QX::Poster p;
  return p;
}

void post(const Tavrillon_NetworkTarget_QX& target) {
  Tavrillon_ShuShu_QX::Poster recorder;
  {
    std::lock_guard lock(posterMutex());
    recorder = poster();
  }
  if (recorder) {
    recorder(target);
    return;
  }
  Tavrillon_Network_QX::shared()->send(target, 0, {}, {});
}

core::Value envelope(const char* type) {
  core::Value record = core::Value::object();
  record["account_id"] = Tavrillon_UUID_QX::deviceUUID();
  record["distinct_id"] = Tavrillon_Adjust_QX::shared()->adid();
  record["package_name"] = kTavrillonProjectName;
  record["type"] = type;
  return record;
}

std::string printedNumber(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

double Tavrillon_ShuShu_QX::zoneOffsetHours(core::Date now) {
  const std::string identifier = zoneIdentifier();
  core::Calendar local;
  if (!identifier.empty()) local.setTimeZone(identifier);
  core::Calendar utc;
  utc.setTimeZone(kUTCZone);
  // The zone's wall-clock reading of this second, read back as if it were UTC.
  const core::Date second{std::floor(now.secondsSince1970)};
  const auto asUTC = utc.date(local.components(second));
  if (!asUTC) return 0;
  return asUTC->timeIntervalSince(second) / 3600.0;
}

std::string Tavrillon_ShuShu_QX::permissionStatusName(int status) {
  switch (status) {
    case 0:
      return "notDetermined";
    case 1:
      return "restricted";
    case 2:
      return "denied";
    case 3:
      return "authorized";
    case 4:
      return "limited";
    default:
      return "";
  }
}

core::Value Tavrillon_ShuShu_QX::trackRecord(Tavrillon_UploadPointType_QX point,
                                             const std::optional<core::Value>& params) {
  const auto timeFormatter = recordTimeFormatter();
  const core::Date now = core::Date::now();
  core::Value record = envelope("track");
  record["time"] = timeFormatter->stringFromDate(now);
  record["event_name"] = std::string(eventName(point));

  const double offset = zoneOffsetHours(now);
  core::log("相对 UTC 偏移小时数：" + printedNumber(offset));

  // Built in this order; a later step overwrites an earlier one's key.
  core::Value properties = params && params->is_object() ? *params : core::Value::object();
  properties["#zone_offset"] = offset;
  const core::Value presets = vendors::AnalyticsPresetProperties::properties();
  for (const auto& [key, value] : presets.items()) {
    if (auto date = core::asDate(value)) {
      properties[key] = timeFormatter->stringFromDate(*date);
    } else {
      properties[key] = value;
    }
  }
  if (auto carrier = vendors::AnalyticsDeviceInformation::carrierName()) {
    properties["#carrier"] = *carrier;
  } else {
    properties.erase("#carrier");
  }
  properties["#lib"] = kLib;
  properties["#fps"] = vendors::AnalyticsDeviceInformation::fps();
  properties["#device_id"] = Tavrillon_UUID_QX::deviceUUID();
  if (auto installed = Tavrillon_Key_QX::firstInstallDate()) {
    properties["#install_time"] = installTimeFormatter(kBeijingZone).stringFromDate(*installed);
  }
  record["properties"] = std::move(properties);
  return record;
}

void Tavrillon_ShuShu_QX::track(Tavrillon_UploadPointType_QX point,
                                const std::optional<core::Value>& params) {
  core::Value record = trackRecord(point, params);
  consoleLog("[SHUSHU] Point:" + record["event_name"].get<std::string>() +
             " params: " + printedKeys(record["properties"]));
  post(Tavrillon_NetworkTarget_QX::qxs_api_url_upload_shushu_event(std::move(record)));
}

core::Value Tavrillon_ShuShu_QX::userRecord(const core::Value& properties, bool once) {
  core::Value record = envelope(once ? "user_setOnce" : "user_set");
  record["properties"] = properties.is_object() ? properties : core::Value::object();
  return record;
}

void Tavrillon_ShuShu_QX::userSet(const core::Value& properties, bool once) {
  post(Tavrillon_NetworkTarget_QX::qxs_api_url_upload_shushu_user(userRecord(properties, once)));
}

core::Value Tavrillon_ShuShu_QX::userProperties() {
  core::Value properties = core::Value::object();
  if (auto installed = Tavrillon_Key_QX::firstInstallDate()) {
    properties["install_ts_bj"] = installTimeFormatter(kBeijingZone).stringFromDate(*installed);
    properties["install_ts_utc"] = installTimeFormatter(kUTCZone).stringFromDate(*installed);
  }
  properties["photo_per"] = permissionStatusName(
      sys::photoLibraryAuthorizationStatus(sys::PhotoLibraryAccessLevel::readWrite));
  properties["contact_per"] = permissionStatusName(sys::contactsAuthorizationStatus());
  if (const std::string region = core::Locale::currentRegion(); !region.empty()) {
    properties["country"] = region;
  }
  return properties;
}

void Tavrillon_ShuShu_QX::reportUserProperties() {
  userSet(userProperties(), false);
}

void Tavrillon_ShuShu_QX::setPosterForTesting(Poster p) {
  std::lock_guard lock(posterMutex());
  poster() = std::move(p);
}

void Tavrillon_ShuShu_QX::setTimeZoneForTesting(std::string identifier) {
  auto& zone = deviceZone();
  std::lock_guard lock(zone.mutex);
  zone.identifier = std::move(identifier);
  zone.recordTime.reset();
}
