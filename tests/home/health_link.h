#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "basics/key.h"
#include "health/health_kit_manager.h"
#include "platform/core/user_defaults.h"
#include "platform/healthstore/control.h"
#include "platform/healthstore/types.h"

namespace home_testing {

// What the health connection is: the flag, and the write access of the three written kinds.
enum class Link { off, none, partial, full };

inline const char* name(Link l) {
  switch (l) {
    case Link::off:
      return "off";
    case Link::none:
      return "on, none";
    case Link::partial:
      return "on, partial";
    case Link::full:
      return "on, full";
  }
  return "";
}

// Sets the connected flag and the store's access for the application as `link` says.
inline void setLink(Link link) {
  core::UserDefaults::standard()->set(std::string(Tavrillon_PlainKey::healthKitConnected),
                                      link != Link::off);
  using healthstore::AccessStatus;
  const auto heart = link == Link::none ? AccessStatus::notDetermined : AccessStatus::authorized;
  const auto others = link == Link::full ? AccessStatus::authorized : AccessStatus::notDetermined;
  const auto bundle =
      Tavrillon_HealthKitManager_QX::shared()->healthStore().application().bundleIdentifier;
  healthstore::Control control;
  ASSERT_TRUE(control.setAccess(bundle, healthstore::kHeartRate, heart, std::nullopt));
  for (const char* type : {healthstore::kBloodPressureSystolic,
                           healthstore::kBloodPressureDiastolic, healthstore::kBloodGlucose})
    ASSERT_TRUE(control.setAccess(bundle, type, others, std::nullopt));
}

}  // namespace home_testing
