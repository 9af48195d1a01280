#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/views/view_controller.h"
#include "platform/views/window.h"

// What the screens ask of the application that composes them: the window pop-ups go on, the
// tracking prompt, the end of a guide, the back navigations counted towards the rating prompt
// and the measuring screen of the heart-score challenge. The application's state installs the
// routes when it is made and takes them away when it is dropped; while a route is empty, asking
// it does nothing. Main thread only.
struct Tavrillon_AppRoutes {
  // The main window (window 0); null while there is none.
  std::function<std::shared_ptr<views::Window>()> firstWindow;
  // Asks for tracking authorisation; the completion runs on the thread the platform answers on.
  std::function<void(std::function<void(bool)>)> requestTrackingAuthorization;
  // How every guide ends.
  std::function<void()> showMainInterfaceAfterGuide;
  // Counts one back navigation and answers how many this process has counted.
  std::function<std::int64_t()> countBackNavigation;
  // A measuring screen that takes a reading of the heart-score challenge.
  std::function<std::shared_ptr<views::ViewController>()> makeHeartScoreMeasurement;
};

void setAppRoutes(Tavrillon_AppRoutes routes);
const Tavrillon_AppRoutes& appRoutes();

// The routes' main window, or null.
std::shared_ptr<views::Window> appFirstWindow();
// Asks for tracking authorisation through the routes, answering nothing.
void requestAppTrackingAuthorization();
