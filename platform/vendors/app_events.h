#pragma once

#include "platform/core/value.h"

namespace vendors {

// Stand-in for the social network's app-events client: it takes the application's launch and
// three tracking switches, journaled under "app-events". Nothing is sent.
class AppEvents {
 public:
  static constexpr const char* kJournal = "app-events";

  struct Settings {
    bool advertiserTrackingEnabled = false;
    bool advertiserIDCollectionEnabled = false;
    bool autoLogAppEventsEnabled = false;
  };

  // The launch hand-over, with the launch options as the application got them.
  static void applicationDidFinishLaunching(const core::Value& launchOptions);
  static bool hasLaunched();

  static void setAdvertiserTrackingEnabled(bool enabled);
  static void setAdvertiserIDCollectionEnabled(bool enabled);
  static void setAutoLogAppEventsEnabled(bool enabled);
  static Settings settings();

  // A new process: not launched, every switch off.
  static void resetForTesting();
};

}  // namespace vendors
