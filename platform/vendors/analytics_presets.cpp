#include "platform/vendors/analytics_presets.h"

#include <mutex>

#include "platform/core/locale.h"
#include "platform/system/bundle_info.h"
#include "platform/system/device_info.h"

namespace vendors {

namespace {

constexpr double kDisplayRefreshRate = 60;

std::mutex& overrideMutex() {
  static std::mutex m;
  return m;
}

std::optional<core::Value>& overrideProperties() {
  static std::optional<core::Value> properties;
  return properties;
}

}  // namespace

core::Value AnalyticsPresetProperties::properties() {
  {
    std::lock_guard lock(overrideMutex());
    if (overrideProperties()) return *overrideProperties();
  }
  core::Value p = core::Value::object();
  p["#os"] = "Linux";
  p["#os_version"] = sys::DeviceInfo::systemVersion();
  p["#device_model"] = sys::DeviceInfo::modelIdentifier();
  const std::string language = core::Locale::preferredLanguages().front();
  p["#system_language"] = language.substr(0, language.find('-'));
  if (auto version = sys::BundleInfo::string("CFBundleShortVersionString")) {
    p["#app_version"] = *version;
  }
  if (auto bundle = sys::BundleInfo::bundleIdentifier()) p["#bundle_id"] = *bundle;
  if (auto carrier = AnalyticsDeviceInformation::carrierName()) p["#carrier"] = *carrier;
  return p;
}

void AnalyticsPresetProperties::setPropertiesForTesting(std::optional<core::Value> properties) {
  std::lock_guard lock(overrideMutex());
  overrideProperties() = std::move(properties);
}

std::optional<std::string> AnalyticsDeviceInformation::carrierName() {
  auto provider = sys::DeviceInfo::cellularProvider();
  if (!provider || !provider->carrierName || provider->carrierName->empty()) return std::nullopt;
  return provider->carrierName;
}

double AnalyticsDeviceInformation::fps() {
  return kDisplayRefreshRate;
}

}  // namespace vendors
