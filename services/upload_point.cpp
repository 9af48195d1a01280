#include "services/upload_point.h"

#include <algorithm>
#include <string>

#include "basics/console_log.h"
#include "platform/core/settings.h"
#include "platform/vendors/analytics.h"
#include "platform/vendors/attribution.h"
#include "services/adjust.h"
#include "services/network_upload.h"
#include "services/printed_keys.h"
#include "services/shushu.h"

namespace {

struct PointEntry {
  Tavrillon_UploadPointType_QX point;
  std::string_view name;
};

constexpr PointEntry kPoints[] = {
#define TAVRILLON_UPLOAD_POINT_ENTRY(name, number) {Tavrillon_UploadPointType_QX::name, #name},
    TAVRILLON_UPLOAD_POINTS(TAVRILLON_UPLOAD_POINT_ENTRY)
#undef TAVRILLON_UPLOAD_POINT_ENTRY
};

constexpr std::size_t kPointCount = std::size(kPoints);

const PointEntry* find(std::uint8_t number) {
  auto it = std::find_if(std::begin(kPoints), std::end(kPoints), [number](const PointEntry& e) {
    return static_cast<std::uint8_t>(e.point) == number;
  });
  return it == std::end(kPoints) ? nullptr : it;
}

constexpr const char* kTrackLogPrefix = "[Point] firebase: ";
constexpr const char* kReportLogPrefix = "[Point] adjust token: ";
constexpr const char* kReportCallbackParameter = "custom_type";

}  // namespace

std::string_view eventName(Tavrillon_UploadPointType_QX point) {
  const PointEntry* entry = find(static_cast<std::uint8_t>(point));
  return entry ? entry->name : std::string_view();
}

std::optional<Tavrillon_UploadPointType_QX> uploadPointTypeFromNumber(std::uint8_t number) {
  const PointEntry* entry = find(number);
  if (!entry) return std::nullopt;
  return entry->point;
}

const std::array<Tavrillon_UploadPointType_QX, kPointCount>& allUploadPointTypes() {
  static const auto all = [] {
    std::array<Tavrillon_UploadPointType_QX, kPointCount> out{};
    for (std::size_t i = 0; i < kPointCount; ++i) out[i] = kPoints[i].point;
    return out;
  }();
  return all;
}

void Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX point,
                                     const std::optional<core::Value>& params) {
  const std::string name(eventName(point));
  consoleLog(kTrackLogPrefix + name + ", params: " + printedKeys(params));
  vendors::Analytics::logEvent(name, params);
  Tavrillon_ShuShu_QX::track(point, params);
  Tavrillon_Network_Upload_QX::appendEvent(name, params);
}

void Tavrillon_UploadPoint_QX::track(std::uint8_t number,
                                     const std::optional<core::Value>& params) {
  if (auto point = uploadPointTypeFromNumber(number)) {
    track(*point, params);
    return;
  }
  consoleLog(kTrackLogPrefix + std::string("no event point ") + std::to_string(number));
}

void Tavrillon_UploadPoint_QX::reportABAssignments(const core::Value& report) {
  const std::string json = core::dumpJson(report);
  auto event = vendors::AttributionEvent::make(
      core::Settings::standard()->stringForKey(kAttributionEventTokenSetting).value_or(""));
  if (!json.empty() && event) event->addCallbackParameter(kReportCallbackParameter, json);
  if (event) vendors::Attribution::shared()->trackEvent(*event);
  consoleLog(kReportLogPrefix + std::string(", ") + kReportCallbackParameter + ":" + json);
  track(Tavrillon_UploadPointType_QX::qxs_firebase_data, report);
}
