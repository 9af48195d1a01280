/*
 * Plays the tap sound, then runs the app's main-interface route if one is set.
 */
#include "onboarding/guide_hand_over.h"

#include "onboarding/guide_style.h"
#include "platform/system/system_sound.h"
#include "ui/app_routes.h"

void goToFirstHeartTest() {
  sys::SystemSound::play(guide_style::kTapSound);
  if (const auto& show = appRoutes().showMainInterfaceAfterGuide) show();
}
