#include "ui/app_routes.h"

#include <utility>

namespace {

Tavrillon_AppRoutes& installed() {
  static Tavrillon_AppRoutes routes;
  return routes;
}

}  // namespace

void setAppRoutes(Tavrillon_AppRoutes routes) {
  installed() = std::move(routes);
}

const Tavrillon_AppRoutes& appRoutes() {
  return installed();
}

std::shared_ptr<views::Window> appFirstWindow() {
  const auto& routes = appRoutes();
  return routes.firstWindow ? routes.firstWindow() : nullptr;
}

void requestAppTrackingAuthorization() {
  const auto& routes = appRoutes();
  if (routes.requestTrackingAuthorization) routes.requestTrackingAuthorization([](bool) {});
}
