#pragma once

#include <functional>
#include <string>

namespace sys {

// What the system's review sheet shows.
struct ReviewPrompt {
  std::string title;
  std::string message;
  std::string notNowButton;
  std::string submitButton;
};

// The system's review request. The system decides whether its sheet appears: it shows it at
// most three times in any 365 days per installation (kept in Paths::platformDirectory() /
// "review_request.json"), and the application never learns whether a review was written.
class ReviewRequest {
 public:
  // Shows the sheet and calls `done` once when the user leaves it (stars chosen or "Not Now").
  using Presenter = std::function<void(const ReviewPrompt&, std::function<void()> done)>;

  // Returns at once. When the sheet may be shown and a presenter is installed, the presenter is
  // called on the main queue; a request made while the sheet is up shows nothing more.
  static void requestReview();

  // Installed by the application's shell once it can show sheets; an empty function removes it.
  static void setPresenter(Presenter presenter);

  static ReviewPrompt prompt();

  // How many requests the application made, and how many of them showed the sheet.
  static int requestCount();
  static int presentedCount();

  // Forgets the kept showings, the counts and the presenter.
  static void resetForTesting();
};

}  // namespace sys
