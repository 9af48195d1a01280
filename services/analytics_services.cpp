#include "services/analytics_services.h"

#include <memory>

#include "services/adjust.h"
#include "services/firebase_remote.h"
#include "services/shushu.h"

namespace services {

void AnalyticsServices::refreshRemoteConfiguration() {
  auto remote = Tavrillon_FirebaseRemote::shared();
  remote->setUp();
  remote->fetch();
}

void AnalyticsServices::refreshInstallationToken() {
  Tavrillon_FirebaseRemote::refreshInstallationToken();
}

void AnalyticsServices::reportUserProperties() {
  Tavrillon_ShuShu_QX::reportUserProperties();
}

AttributionFields AnalyticsServices::attribution() const {
  auto adjust = Tavrillon_Adjust_QX::shared();
  return {adjust->qxs_adjust_campaign_id, adjust->qxs_adjust_tracker_name,
          adjust->qxs_adjust_network, adjust->qxs_adjust_creative};
}

void installAnalyticsServices() {
  setAnalyticsBridge(std::make_shared<AnalyticsServices>());
}

}  // namespace services
