#pragma once

#include <memory>

namespace shell::detail {

// The system's camera-access alert for a run of the shell, headless or in the window: shown in
// a window of its own above the application's windows, with the application's reason
// ("NSCameraUsageDescription" of its bundle information; none when absent). It waits for an
// answer — a tap on one of its buttons, or a script's camera line — so that a run nobody answers
// is never granted access. Installed while alive. Main thread only.
class CameraPrompt {
 public:
  CameraPrompt();
  // A prompt still up is taken back unanswered.
  ~CameraPrompt();
  CameraPrompt(const CameraPrompt&) = delete;
  CameraPrompt& operator=(const CameraPrompt&) = delete;

  bool isUp() const;
  // As a tap on "Allow" or "Don't Allow"; false when no prompt is up.
  bool answer(bool allow);

  // Above the application's own alerts, as the system's are.
  static constexpr double kWindowLevel = 3000;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace shell::detail
