#pragma once

// File-scope helpers shared by the sources of Tavrillon_HealthKitManager_QX, and included by
// those alone.

#include <memory>

#include "health/health_types.h"
#include "platform/core/user_defaults.h"

namespace {

using Kind = Tavrillon_HealthDataType_QX;

inline std::shared_ptr<core::UserDefaults> defaults() {
  return core::UserDefaults::standard();
}

}  // namespace
