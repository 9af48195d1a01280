#include "onboarding/guide_hand_over.h"

#include "app/all_state.h"
#include "onboarding/guide_style.h"
#include "platform/system/system_sound.h"

void goToFirstHeartTest() {
  sys::SystemSound::play(guide_style::kTapSound);
  Tavrillon_All_QX::shared()->showMainInterfaceAfterGuide();
}
