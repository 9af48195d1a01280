#pragma once

#include <memory>
#include <string>

namespace services {

// The attribution values the event uploads carry; empty texts until attribution is known.
struct AttributionFields {
  std::string campaign;
  std::string trackerName;
  std::string network;
  std::string creative;
};

// What the server traffic needs of remote configuration, the installation service, attribution
// and the analytics records, which sit above it. Those units install their implementation with
// setAnalyticsBridge(); until then every step does nothing and attribution is empty.
class AnalyticsBridge {
 public:
  virtual ~AnalyticsBridge() = default;

  // Remote configuration: set up, then fetch.
  virtual void refreshRemoteConfiguration() {}
  // The installation-token task.
  virtual void refreshInstallationToken() {}
  // User properties for the analytics relay.
  virtual void reportUserProperties() {}
  virtual AttributionFields attribution() const { return {}; }
};

// Never null: the installed bridge, or one that does nothing.
std::shared_ptr<AnalyticsBridge> analyticsBridge();
// nullptr puts the do-nothing bridge back.
void setAnalyticsBridge(std::shared_ptr<AnalyticsBridge> bridge);

}  // namespace services
