/*
 * Computes where the six-month window starts and recovers a record's id from an object's sync
 * identifier: "Tavrillon.42" gives "42", while a missing key, a value that is not text or another
 * prefix gives nullopt.
 */
#include "health/health_sync_host.h"

#include <string_view>

#include "platform/core/calendar.h"

core::Date Tavrillon_HealthSyncHost::sixMonthStart() {
  return core::Calendar::current().addingMonths(-6, core::Date::now());
}

std::optional<std::string> Tavrillon_HealthSyncHost::appRecordID(
    const healthstore::Object& object) {
  const auto found = object.metadata().find(healthstore::kMetadataKeySyncIdentifier);
  if (found == object.metadata().end()) return std::nullopt;
  const std::string* text = found->second.text();
  const std::string_view prefix(appRecordPrefix);
  if (!text || !text->starts_with(prefix)) return std::nullopt;
  return text->substr(prefix.size());
}
