#include "services/network_target.h"

#include <limits>

#include "platform/core/settings.h"
#include "platform/system/bundle_info.h"

namespace {

constexpr double kRequestTimeout = 30;

}  // namespace

std::optional<std::string> tavrillonBaseAddress(const char* setting) {
  auto base = core::Settings::standard()->stringForKey(setting);
  if (!base) return std::nullopt;
  while (!base->empty() && base->back() == '/') base->pop_back();
  if (base->empty()) return std::nullopt;
  return base;
}

std::optional<Tavrillon_AllModel_QX> Tavrillon_AllModel_QX::mapping(const core::Value& json) {
  if (!json.is_object()) return std::nullopt;
  Tavrillon_AllModel_QX model;
  if (auto it = json.find("subType"); it != json.end()) {
    if (it->is_number_integer() && !it->is_number_unsigned()) {
      model.subType = it->get<std::int64_t>();
    } else if (it->is_number_unsigned() &&
               it->get<std::uint64_t>() <=
                   static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      model.subType = static_cast<std::int64_t>(it->get<std::uint64_t>());
    }
  }
  if (auto it = json.find("rate_d"); it != json.end() && it->is_boolean()) {
    model.rate_d = it->get<bool>();
  }
  if (auto it = json.find("time_open"); it != json.end() && it->is_number()) {
    model.time_open = it->get<double>();
  }
  return model;
}

Tavrillon_NetworkTarget_QX::Tavrillon_NetworkTarget_QX(Case kind, core::Value parameters)
    : kind_(kind),
      parameters_(parameters.is_object() ? std::move(parameters) : core::Value::object()) {}

Tavrillon_NetworkTarget_QX Tavrillon_NetworkTarget_QX::qxs_api_url_all(core::Value parameters) {
  return {Case::qxs_api_url_all, std::move(parameters)};
}

Tavrillon_NetworkTarget_QX Tavrillon_NetworkTarget_QX::qxs_api_url_feedback(
    core::Value parameters) {
  return {Case::qxs_api_url_feedback, std::move(parameters)};
}

Tavrillon_NetworkTarget_QX Tavrillon_NetworkTarget_QX::qxs_api_url_upload_shushu_event(
    core::Value parameters) {
  return {Case::qxs_api_url_upload_shushu_event, std::move(parameters)};
}

Tavrillon_NetworkTarget_QX Tavrillon_NetworkTarget_QX::qxs_api_url_upload_shushu_user(
    core::Value parameters) {
  return {Case::qxs_api_url_upload_shushu_user, std::move(parameters)};
}

std::optional<Tavrillon_NetworkTarget_QX> Tavrillon_NetworkTarget_QX::forPath(
    std::string_view path, core::Value parameters) {
  if (path == "/dwx/feedback") return qxs_api_url_feedback(std::move(parameters));
  if (path == "/te/eventReport") return qxs_api_url_upload_shushu_event(std::move(parameters));
  if (path == "/te/userReport") return qxs_api_url_upload_shushu_user(std::move(parameters));
  return std::nullopt;
}

bool Tavrillon_NetworkTarget_QX::isRelay() const {
  return kind_ == Case::qxs_api_url_upload_shushu_event ||
         kind_ == Case::qxs_api_url_upload_shushu_user;
}

std::optional<std::string> Tavrillon_NetworkTarget_QX::baseURL() const {
  return tavrillonBaseAddress(isRelay() ? kAnalyticsRelayBaseURLSetting
                                        : kConfigServerBaseURLSetting);
}

std::string Tavrillon_NetworkTarget_QX::path() const {
  switch (kind_) {
    case Case::qxs_api_url_all:
      return "/dwx/conf";
    case Case::qxs_api_url_feedback:
      return "/dwx/feedback";
    case Case::qxs_api_url_upload_shushu_event:
      return "/te/eventReport";
    case Case::qxs_api_url_upload_shushu_user:
      return "/te/userReport";
  }
  return {};
}

net::HeaderFields Tavrillon_NetworkTarget_QX::headers() const {
  net::HeaderFields fields = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  if (isRelay()) {
    fields.emplace_back("pkg", sys::BundleInfo::bundleIdentifier().value_or(kTavrillonProjectName));
  }
  return fields;
}

std::string Tavrillon_NetworkTarget_QX::body() const {
  return core::dumpJson(parameters_);
}

net::URLRequest Tavrillon_NetworkTarget_QX::request() const {
  auto base = baseURL();
  net::URLRequest request(base ? *base + path() : std::string());
  request.httpMethod = method();
  request.headers = headers();
  request.httpBody = body();
  request.timeoutInterval = kRequestTimeout;
  return request;
}
