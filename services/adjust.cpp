#include "services/adjust.h"

#include <algorithm>
#include <cctype>

#include "basics/key.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/user_defaults.h"
#include "services/main_hop.h"
#include "services/shared_instance.h"
#include "services/shushu.h"

namespace {

constexpr const char* kTag = "[Adjust]";
const std::string kAdidCacheKey(Tavrillon_PlainKey::adjustDeviceId);
constexpr int kClientLogLevel = static_cast<int>(vendors::AttributionLogLevel::suppress);

SharedInstance<Tavrillon_Adjust_QX>& sharedHolder() {
  static SharedInstance<Tavrillon_Adjust_QX> holder;
  return holder;
}

}  // namespace

std::shared_ptr<Tavrillon_Adjust_QX> Tavrillon_Adjust_QX::shared() {
  return sharedHolder().get([] { return std::make_shared<Tavrillon_Adjust_QX>(); });
}

void Tavrillon_Adjust_QX::resetSharedForTesting() {
  sharedHolder().reset();
}

Tavrillon_Adjust_QX::Tavrillon_Adjust_QX()
    : qxs_appToken(
          core::Settings::standard()->stringForKey(kAttributionAppTokenSetting).value_or("")) {}

std::string Tavrillon_Adjust_QX::channelType(const std::string& network) {
  std::string lower = network;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return network.empty() || lower == "organic" ? "organic" : "non-organic";
}

std::string Tavrillon_Adjust_QX::adid() {
  if (!qxs_myAdjust_id.empty()) return qxs_myAdjust_id;
  if (auto cached = core::UserDefaults::standard()->objectForKey(kAdidCacheKey);
      cached && cached->is_string()) {
    qxs_myAdjust_id = cached->get<std::string>();
    return qxs_myAdjust_id;
  }
  vendors::Attribution::shared()->adid([weak = weak_from_this()](std::optional<std::string> id) {
    onMainWhileAlive(weak, [id](Tavrillon_Adjust_QX& self) { self.saveAdid(id); });
  });
  return qxs_myAdjust_id;
}

void Tavrillon_Adjust_QX::saveAdid(const std::optional<std::string>& identifier) {
  if (!identifier) return;
  core::UserDefaults::standard()->set(kAdidCacheKey, core::Value(*identifier));
  qxs_myAdjust_id = *identifier;
}

void Tavrillon_Adjust_QX::start() {
  auto config =
      vendors::AttributionConfig::make(qxs_appToken, vendors::AttributionEnvironment::production);
  if (config) {
    config->setDelegate(weak_from_this());
    config->setLogLevel(kClientLogLevel);
  }
  vendors::Attribution::shared()->initSdk(config);
  // The identifier itself stays out of the log.
  core::log(std::string(kTag) + " adjustID: " + (adid().empty() ? "" : "<known>"));
  vendors::Attribution::shared()->attribution(
      [weak = weak_from_this()](std::optional<vendors::AttributionData> attribution) {
        onMainWhileAlive(weak, [attribution](Tavrillon_Adjust_QX& self) {
          self.attributionDidLoad(attribution);
        });
      });
}

void Tavrillon_Adjust_QX::attributionDidLoad(
    const std::optional<vendors::AttributionData>& attribution) {
  if (attribution) {
    if (attribution->campaign) {
      Tavrillon_ShuShu_QX::userSet({{"compaign_id", *attribution->campaign}}, true);
    }
    qxs_adjust_campaign_id = attribution->campaign.value_or("");
    qxs_adjust_tracker_name = attribution->trackerName.value_or("");
    qxs_adjust_network = attribution->network.value_or("");
    qxs_adjust_creative = attribution->creative.value_or("");
  } else {
    qxs_adjust_campaign_id.clear();
    qxs_adjust_tracker_name.clear();
    qxs_adjust_network.clear();
    qxs_adjust_creative.clear();
  }
  Tavrillon_ShuShu_QX::userSet({{"channel_type", channelType(qxs_adjust_network)}}, true);
}

void Tavrillon_Adjust_QX::adjustSessionTrackingSucceeded(
    const vendors::AttributionSessionSuccess&) {
  core::log("adjustSessionTrackingSucceeded");
}

void Tavrillon_Adjust_QX::adjustSessionTrackingFailed(const vendors::AttributionSessionFailure&) {
  core::log("adjustSessionTrackingFailed");
}

void Tavrillon_Adjust_QX::adjustEventTrackingSucceeded(const vendors::AttributionEventSuccess&) {
  core::log("ADjust Tracking Succeeded");
  core::log("adjustEventTrackingSucceeded");
}

void Tavrillon_Adjust_QX::adjustEventTrackingFailed(
    const vendors::AttributionEventFailure& failure) {
  core::log("ADjust Tracking failed: " + failure.message.value_or("nil"));
  core::log("adjustEventTrackingFailed");
}

void Tavrillon_Adjust_QX::adjustAttributionChanged(const vendors::AttributionData& attribution) {
  core::log("ADjust Changed attribution:" + attribution.description());
  core::log("adjustAttributionChanged");
}
