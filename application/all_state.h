#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/views/navigation_controller.h"
#include "platform/views/window.h"
#include "records/bmi_model.h"
#include "records/heart_model.h"
#include "records/pressure_model.h"
#include "records/sugar_model.h"

class Tavrillon_LaunchViewController;

// The application's state: the scene's two windows, what window 0 shows when the application
// starts or comes back to the foreground (launch screen, first-run guide, tab bar), the root
// navigation controller of the main interface, the record getters, the tracking prompt and the
// bookkeeping of each scene connection. One shared instance for the process. Main thread only,
// except where a member says otherwise.
class Tavrillon_All_QX : public std::enable_shared_from_this<Tavrillon_All_QX> {
 public:
  // Made on first use; it then installs the routes through which the screens reach it.
  static std::shared_ptr<Tavrillon_All_QX> shared();
  // Drops the shared instance; the next shared() makes a new one. The program drops it before it
  // exits, so that its windows and screens (and the cameras they hold) go while the platform
  // layers are still there, not among the static objects at exit.
  static void resetShared();
  // The same, for tests.
  static void resetSharedForTesting() { resetShared(); }

  Tavrillon_All_QX() = default;
  virtual ~Tavrillon_All_QX() = default;
  Tavrillon_All_QX(const Tavrillon_All_QX&) = delete;
  Tavrillon_All_QX& operator=(const Tavrillon_All_QX&) = delete;

  // The newest launch screen put up.
  std::shared_ptr<Tavrillon_LaunchViewController> qxs_launchAnimationVC;
  // True until this process has handled its first launch animation.
  bool qxs_isColdOpen = true;
  // The main window first, the overlay window last (filled at scene connection).
  std::vector<std::shared_ptr<views::Window>> qxs_windows;
  // The first of qxs_windows, where pop-ups that cover the tab bar go; null before the scene
  // connects.
  std::shared_ptr<views::Window> firstWindow() const;
  // The root navigation controller, made on first request.
  std::shared_ptr<views::NavigationController> qxs_tag_rootVC;
  // Back navigations counted towards the rating prompt; in memory only.
  std::int64_t qxs_AppMyScore_backCount = 0;

  // Puts up the launch screen and routes once it has run, unless a launch screen, the welcome
  // guide or an advertisement is on top of window 0. Called at every foreground entry. A first
  // start is routed once per process: a return to its guide finds the guide as it was left.
  virtual void showLaunch(std::function<void()> completion = nullptr);
  // End of a first start's launch animation: the guide arm of the open-guide experiment.
  void routeFirstLaunch();
  // The welcome guide's Start button.
  void finishFirstGuide();
  // End of a later start's launch animation: window 0 to the front.
  void finishHotLaunch(std::function<void()> completion = nullptr);
  // The navigation controller over the tab bar; the same one for the life of the process.
  std::shared_ptr<views::NavigationController> rootNavigationController();
  // How every guide ends: the first measuring screen above the tab bar once, then the root
  // navigation controller as window 0's root.
  void showMainInterfaceAfterGuide();

  // The stored records of one kind, newest first; empty for an absent or unreadable cache.
  std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>> heartRecords() const;
  std::vector<std::shared_ptr<Tavrillon_PressureModel_QX>> pressureRecords() const;
  std::vector<std::shared_ptr<Tavrillon_SugarModel_QX>> sugarRecords() const;
  std::vector<std::shared_ptr<Tavrillon_BMIModel_QX>> bmiRecords() const;

  // Asks for tracking authorisation one second from now; when authorised the advertising
  // identifier is stored. The completion runs on the thread the platform answers on.
  void requestTrackingAuthorization(std::function<void(bool)> completion = nullptr);

  // At each scene connection: the first install date once, the network monitor and the
  // start event points.
  void startSession();

  // How long requestTrackingAuthorization waits before asking.
  static constexpr double kTrackingRequestDelay = 1.0;

 private:
  // The rating prompt's and the screens' routes to this state.
  void installRoutes();
  // Makes the root navigation controller window 0's root and marks the installation as past its
  // first start, so the next foreground entry does not run the first-start path again.
  void showRootNavigation();
  // A new launch screen becomes the newest; the one it replaces stops its timer.
  std::shared_ptr<Tavrillon_LaunchViewController> makeLaunchScreen();
};
