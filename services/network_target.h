#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/value.h"
#include "platform/net/url_session.h"

// The settings (settings.json) holding the two base addresses; none is compiled in.
inline constexpr const char* kConfigServerBaseURLSetting = "configServerBaseURL";
inline constexpr const char* kAnalyticsRelayBaseURLSetting = "analyticsRelayBaseURL";

// The maker's product name, sent in bodies and used as "pkg" when the bundle names none.
inline constexpr const char* kTavrillonProjectName = "com.tavrillon.zuzudi";

// The base address under `setting` without trailing slashes; nullopt while it is not set.
std::optional<std::string> tavrillonBaseAddress(const char* setting);

// The server configuration.
class Tavrillon_AllModel_QX {
 public:
  std::int64_t subType = 1;
  bool rate_d = false;
  double time_open = 5.0;  // seconds

  // Each field takes its key's value when the value has the field's type and keeps its default
  // otherwise; nullopt when `json` is not an object.
  static std::optional<Tavrillon_AllModel_QX> mapping(const core::Value& json);
};

// The requests to the configuration server and the analytics relay, each with its body.
class Tavrillon_NetworkTarget_QX {
 public:
  enum class Case {
    qxs_api_url_all,
    qxs_api_url_feedback,
    qxs_api_url_upload_shushu_event,
    qxs_api_url_upload_shushu_user,
  };

  static Tavrillon_NetworkTarget_QX qxs_api_url_all(core::Value parameters);
  static Tavrillon_NetworkTarget_QX qxs_api_url_feedback(core::Value parameters);
  static Tavrillon_NetworkTarget_QX qxs_api_url_upload_shushu_event(core::Value parameters);
  static Tavrillon_NetworkTarget_QX qxs_api_url_upload_shushu_user(core::Value parameters);
  // The target a stored path names; nullopt for any other path.
  static std::optional<Tavrillon_NetworkTarget_QX> forPath(std::string_view path,
                                                           core::Value parameters);

  Case kind() const { return kind_; }
  const core::Value& parameters() const { return parameters_; }
  bool isRelay() const;

  // The base address; nullopt while its setting is missing.
  std::optional<std::string> baseURL() const;
  std::string path() const;
  std::string method() const { return "POST"; }
  net::HeaderFields headers() const;
  // The body as compact JSON.
  std::string body() const;
  // The request with a 30-second time-out; its address is empty while the base is not set, which
  // the session answers at once as an unsupported URL.
  net::URLRequest request() const;

 private:
  Tavrillon_NetworkTarget_QX(Case kind, core::Value parameters);

  Case kind_;
  core::Value parameters_;
};
