#include "platform/vendors/analytics.h"

#include <atomic>

#include "platform/vendors/journal.h"

namespace vendors {

namespace {

std::atomic<bool>& configured() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace

void Analytics::configure() {
  configured().store(true);
  Journal::record(kJournal, "configure");
}

bool Analytics::isConfigured() {
  return configured().load();
}

void Analytics::logEvent(const std::string& name, const std::optional<core::Value>& parameters) {
  core::Value fields = core::Value::object();
  fields["name"] = name;
  if (parameters) fields["parameters"] = *parameters;
  Journal::record(kJournal, "logEvent", fields);
}

void Analytics::resetForTesting() {
  configured().store(false);
}

}  // namespace vendors
