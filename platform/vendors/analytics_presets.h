#pragma once

#include <optional>
#include <string>

#include "platform/core/value.h"

namespace vendors {

// The analytics vendor's readers of device, system and application facts that its records
// carry ("#os", "#os_version", "#device_model", ...). Read locally; nothing is journaled or sent.
struct AnalyticsPresetProperties {
  // Keys beginning with "#"; values are texts, numbers or tagged dates (core::toValue).
  static core::Value properties();
  // While set, properties() gives `properties` instead of the machine's.
  static void setPropertiesForTesting(std::optional<core::Value> properties);
};

struct AnalyticsDeviceInformation {
  // The cellular provider's name; none on a machine without a SIM.
  static std::optional<std::string> carrierName();
  // Frames a second the display refreshes at.
  static double fps();
};

}  // namespace vendors
