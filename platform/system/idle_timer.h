#pragma once

namespace sys {

// Whether the system may dim and lock the screen after a while without touches. A measurement
// turns it off so the screen stays on while a fingertip rests on the camera. Safe from any
// thread.
class IdleTimer {
 public:
  static bool isDisabled();
  static void setDisabled(bool disabled);
};

}  // namespace sys
