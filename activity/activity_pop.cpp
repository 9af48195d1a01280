/*
 * Pops a screen only while its navigation controller shows it as the top one.
 */
#include "activity/activity_pop.h"

#include "platform/views/navigation_controller.h"

void popIfOnTop(views::ViewController& screen) {
  auto navigation = screen.navigationController();
  if (!navigation || navigation->topViewController().get() != &screen) return;
  navigation->popViewController(true);
}
