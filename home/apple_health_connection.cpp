/*
 * Tests the connected flag first, so without a connection the manager's permission snapshot is not
 * asked for.
 */
#include "home/apple_health_connection.h"

#include "health/health_kit_manager.h"

bool isAppleHealthFullyConnected() {
  if (!Tavrillon_HealthKitManager_QX::isConnected()) return false;
  return Tavrillon_HealthKitManager_QX::shared()->authorizationSnapshot().state ==
         Tavrillon_HealthAuthorizationState_QX::full;
}
