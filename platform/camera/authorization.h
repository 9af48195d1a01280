#pragma once

#include <functional>
#include <string>

#include "platform/core/file_io.h"

namespace camera {

enum class AuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

// What the system asks the user before the first use of the camera.
struct AccessPrompt {
  std::string title = "Allow camera access?";
  std::string message;
  std::string denyTitle = "Don't Allow";
  std::string allowTitle = "Allow";
};

// Camera access, as the system keeps it per application: asked once, then remembered in the
// platform's own store (camera.json in the platform directory), never in the application's
// defaults. An answer that cannot be stored (a full disk) holds for the rest of the process, so
// that access granted at the prompt is not lost at the next look; the next write that succeeds
// stores it. The prompt is shown by a presenter the host installs (a system-style alert in the
// window); without one, a headless presenter answers as configured. Every answer reaches its
// handler on the main thread.
class Authorization {
 public:
  using Presenter =
      std::function<void(const AccessPrompt& prompt, std::function<void(bool granted)> answer)>;

  static AuthorizationStatus authorizationStatus();
  // Not determined: shows the prompt (on the main thread) and stores the answer. Otherwise
  // answers with the stored status. Requests made while the prompt is up share its answer.
  static void requestAccess(std::function<void(bool granted)> handler);

  // As the user (or a device policy) sets it in the system's settings.
  static void setAuthorizationStatus(AuthorizationStatus status);

  // Called on the main thread; calls `answer` once, from any thread. Empty: the headless one.
  static void setPresenter(Presenter presenter);
  // For a host that goes away while its prompt is up: the prompt is taken back unanswered, the
  // requests waiting for it are dropped and the status stays not determined, so the next request
  // asks again. A late answer to it decides nothing.
  static void withdrawPrompt();
  // What the headless presenter answers (granted unless set otherwise).
  static void setHeadlessAnswer(bool granted);

  // Tests: makes a step of camera.json's writes fail as a full or failing disk would (none: the
  // writes run). Setting it also forgets an answer kept in memory.
  static void setWriteFailureHookForTesting(core::WriteFaultHook hook);
};

}  // namespace camera
