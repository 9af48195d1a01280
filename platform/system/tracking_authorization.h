#pragma once

#include <functional>
#include <string>

namespace sys {

// The platform's status numbers.
enum class TrackingAuthorizationStatus : int {
  notDetermined = 0,
  restricted = 1,
  denied = 2,
  authorized = 3,
};

// What the system's tracking alert shows.
struct TrackingPrompt {
  std::string title;
  // The application's reason ("NSUserTrackingUsageDescription"); empty when it gives none.
  std::string message;
  std::string denyButton;
  std::string allowButton;
};

// The tracking-authorisation request. The user's answer is asked once per installation, through
// a system-style alert, and kept by the platform in Paths::platformDirectory() /
// "tracking_authorization.json"; later requests answer with it without asking again.
class TrackingAuthorization {
 public:
  // Shows the alert and calls `decide` once with the user's choice (true: allow), on any thread.
  using Presenter = std::function<void(const TrackingPrompt&, std::function<void(bool allow)>)>;
  using Completion = std::function<void(TrackingAuthorizationStatus)>;

  static TrackingAuthorizationStatus status();

  // The completion runs on a global queue, never on the main thread, as the platform delivers
  // it. While no answer is kept the presenter is called on the main queue; requests made while
  // its alert is up are answered together with it. Without a presenter (no window to show an
  // alert in, as in a headless run) the answer is notDetermined and nothing is kept.
  static void request(Completion completion);

  // Installed by the application's shell once it can show alerts; an empty function removes it.
  static void setPresenter(Presenter presenter);

  static TrackingPrompt prompt();

  // Forgets the kept answer, any request in progress and the presenter.
  static void resetForTesting();
};

}  // namespace sys
