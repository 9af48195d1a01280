#include "platform/vendors/app_events.h"

#include <mutex>

#include "platform/vendors/journal.h"

namespace vendors {

namespace {

struct State {
  std::mutex mutex;
  bool launched = false;
  AppEvents::Settings settings;
};

State& state() {
  static State s;
  return s;
}

void setSwitch(bool AppEvents::Settings::*member, const char* call, bool enabled) {
  {
    std::lock_guard lock(state().mutex);
    state().settings.*member = enabled;
  }
  Journal::record(AppEvents::kJournal, call, {{"enabled", enabled}});
}

}  // namespace

void AppEvents::applicationDidFinishLaunching(const core::Value& launchOptions) {
  {
    std::lock_guard lock(state().mutex);
    state().launched = true;
  }
  core::Value fields = core::Value::object();
  fields["launchOptions"] = launchOptions.is_null() ? core::Value::object() : launchOptions;
  Journal::record(kJournal, "applicationDidFinishLaunching", fields);
}

bool AppEvents::hasLaunched() {
  std::lock_guard lock(state().mutex);
  return state().launched;
}

void AppEvents::setAdvertiserTrackingEnabled(bool enabled) {
  setSwitch(&Settings::advertiserTrackingEnabled, "setAdvertiserTrackingEnabled", enabled);
}

void AppEvents::setAdvertiserIDCollectionEnabled(bool enabled) {
  setSwitch(&Settings::advertiserIDCollectionEnabled, "setAdvertiserIDCollectionEnabled", enabled);
}

void AppEvents::setAutoLogAppEventsEnabled(bool enabled) {
  setSwitch(&Settings::autoLogAppEventsEnabled, "setAutoLogAppEventsEnabled", enabled);
}

AppEvents::Settings AppEvents::settings() {
  std::lock_guard lock(state().mutex);
  return state().settings;
}

void AppEvents::resetForTesting() {
  std::lock_guard lock(state().mutex);
  state().launched = false;
  state().settings = {};
}

}  // namespace vendors
