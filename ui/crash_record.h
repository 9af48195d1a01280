#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/value.h"

// Keeps the last uncaught exception in the standard user defaults, for the developer console.
// The handler is only installed by startRecord(), which the application does not call.
class ZVCrashRecord {
 public:
  static constexpr std::string_view kCrashKey = "crashKey";

  // Installs the handler for exceptions that leave the program uncaught; it records the
  // exception and then ends the program as it would have ended without it.
  static void startRecord();

  // Stores `info` under "crashKey", replacing any earlier record.
  static void recordCrashInfo(const core::Value& info);
  static void showCrashInfo();
  static void showCrashInfoWithMoreInfo(const std::optional<core::Value>& moreInfo);

  // `timestampString` read as seconds since 1970 (0 when it holds no number), written with the
  // date pattern `format` in the local time zone.
  static std::string backStringWithFormatString(const std::string& format,
                                                std::string_view timestampString);
  // The app's version and build, the system version and the device model, one a line.
  static std::string envirDetailInfo();
  // This device's name from the device table.
  static std::string currentModel();

  // The record of one uncaught exception: {"info": ..., "time": seconds since 1970}.
  static core::Value crashInfo(std::string_view name, std::string_view reason,
                               const std::vector<std::string>& callStackSymbols, core::Date time);
};
