#include "platform/system/idle_timer.h"

#include <atomic>

namespace sys {

namespace {

std::atomic<bool> gDisabled{false};

}  // namespace

bool IdleTimer::isDisabled() {
  return gDisabled.load();
}

void IdleTimer::setDisabled(bool disabled) {
  gDisabled.store(disabled);
}

}  // namespace sys
