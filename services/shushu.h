#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core/date.h"
#include "platform/core/value.h"
#include "services/network_target.h"
#include "services/upload_point.h"

// The analytics records for the maker's relay: one "track" record per event point, and the
// user-property records "user_set" and "user_setOnce". Stateless; posts go through the server
// client, which resends and keeps failed ones. Called on the main thread.
class Tavrillon_ShuShu_QX {
 public:
  static void track(Tavrillon_UploadPointType_QX point, const std::optional<core::Value>& params);
  static void userSet(const core::Value& properties, bool once);
  // Install times, permission states and country, as a plain (overwriting) user-property record.
  static void reportUserProperties();

  // The envelope and properties of a "track" record built now.
  static core::Value trackRecord(Tavrillon_UploadPointType_QX point,
                                 const std::optional<core::Value>& params);
  static core::Value userRecord(const core::Value& properties, bool once);
  static core::Value userProperties();

  // The device's current offset from UTC at `now`, in hours (5.5 for a half-hour zone).
  static double zoneOffsetHours(core::Date now);
  // 0 "notDetermined", 1 "restricted", 2 "denied", 3 "authorized", 4 "limited", else "".
  static std::string permissionStatusName(int status);

  // Where records go: the server client, unless a test records them instead.
  using Poster = std::function<void(const Tavrillon_NetworkTarget_QX&)>;
  static void setPosterForTesting(Poster poster);
  // The device's time zone as an Olson name; empty for the process's own.
  static void setTimeZoneForTesting(std::string identifier);
};
