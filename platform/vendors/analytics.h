#pragma once

#include <optional>
#include <string>

#include "platform/core/value.h"

namespace vendors {

// Stand-in for the analytics service's client: configured once, then given events by name.
// Events are written to the "analytics" journal and go nowhere else.
class Analytics {
 public:
  static constexpr const char* kJournal = "analytics";

  // The default app configuration.
  static void configure();
  static bool isConfigured();

  // `parameters` absent and `parameters` an empty dictionary are different calls and are
  // journaled differently (no "parameters" key, or an empty object).
  static void logEvent(const std::string& name, const std::optional<core::Value>& parameters);

  // Forgets the configuration (a new process).
  static void resetForTesting();
};

}  // namespace vendors
