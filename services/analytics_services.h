#pragma once

#include "services/analytics_bridge.h"

namespace services {

// The server traffic's view of remote configuration, the installation token, the analytics
// records and attribution, filled with this application's own units.
class AnalyticsServices final : public AnalyticsBridge {
 public:
  void refreshRemoteConfiguration() override;
  void refreshInstallationToken() override;
  void reportUserProperties() override;
  AttributionFields attribution() const override;
};

// Installs AnalyticsServices as the bridge; launch calls it before the server client first runs.
void installAnalyticsServices();

}  // namespace services
