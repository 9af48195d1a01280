#include "platform/system/advertising_identifier.h"

#include <filesystem>
#include <optional>

#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/system/tracking_authorization.h"
#include "platform/system/uuid.h"

namespace sys {

namespace {

std::optional<std::string> readKept(const std::filesystem::path& file) {
  std::string text;
  if (core::readRegularFile(file, text, core::kSmallFileLimit) != core::ReadStatus::kOk)
    return std::nullopt;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!isUUIDString(text)) return std::nullopt;
  return text;
}

}  // namespace

std::string advertisingIdentifier() {
  if (TrackingAuthorization::status() != TrackingAuthorizationStatus::authorized) {
    return kZeroAdvertisingIdentifier;
  }
  const auto file = core::Paths::platformDirectory() / "advertising_identifier";
  if (auto kept = readKept(file)) return *kept;
  std::string error;
  if (!core::writeFileAtomically(file, makeUUIDString() + "\n", 0600, &error)) {
    core::log("[System] cannot keep the advertising identifier: " + error);
    return kZeroAdvertisingIdentifier;
  }
  return readKept(file).value_or(kZeroAdvertisingIdentifier);
}

}  // namespace sys
