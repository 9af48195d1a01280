#include "services/analytics_bridge.h"

#include <mutex>

namespace services {

namespace {

std::mutex& bridgeMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<AnalyticsBridge>& installed() {
  static std::shared_ptr<AnalyticsBridge> bridge = std::make_shared<AnalyticsBridge>();
  return bridge;
}

}  // namespace

std::shared_ptr<AnalyticsBridge> analyticsBridge() {
  std::lock_guard lock(bridgeMutex());
  return installed();
}

void setAnalyticsBridge(std::shared_ptr<AnalyticsBridge> bridge) {
  std::lock_guard lock(bridgeMutex());
  installed() = bridge ? std::move(bridge) : std::make_shared<AnalyticsBridge>();
}

}  // namespace services
