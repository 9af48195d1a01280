#pragma once

#include <memory>
#include <optional>

#include "platform/healthstore/command.h"

namespace shell::detail {

// What a script line answers the health-access sheet with: everything on, everything off, the
// named types on (the rest off), each followed by Allow; or the sheet dismissed.
struct HealthSheetChoice {
  enum class Kind { all, none, named, dismiss };
  Kind kind = Kind::dismiss;
  healthstore::AccessSelection named;
};

// The system's health-access sheet for a run of the shell, headless or in the window: in a
// window of its own above the application's, the application's display name, a "Turn On All"
// row, one switch per type asked for under "Write" and "Read" (all off), "Don't Allow" (every
// type shown denied) and "Allow" (as switched). Taps, a script's health allow or dismiss line,
// or Escape in the window answer it. Installed as the health store's presenter while alive.
// Main thread only.
class HealthSheet {
 public:
  HealthSheet();
  // A sheet still up is taken back as dismissed.
  ~HealthSheet();
  HealthSheet(const HealthSheet&) = delete;
  HealthSheet& operator=(const HealthSheet&) = delete;

  bool isUp() const;
  // Answers the sheet that is up; with none up, the choice is kept for the next one (a later
  // choice replacing it).
  void choose(const HealthSheetChoice& choice);
  // As Escape: dismisses the sheet that is up. False when none is.
  bool dismiss();

  // Below the system's alerts (the camera prompt), above the application's windows.
  static constexpr double kWindowLevel = 2500;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace shell::detail
