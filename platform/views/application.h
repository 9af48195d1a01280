#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/timer.h"
#include "platform/core/value.h"
#include "platform/views/responder.h"
#include "platform/views/screen.h"
#include "platform/views/types.h"

namespace views {

class Application;
class Scene;
class SceneDelegate;
class SceneSession;
class Window;
class WindowScene;

// The life-cycle notifications, under the names the phone posts them with, on
// core::NotificationCenter::defaultCenter(). Application notifications carry the Application*
// as their object, scene notifications the std::shared_ptr<Scene>.
inline constexpr const char* kApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification =
    "UIApplicationWillTerminateNotification";
inline constexpr const char* kSceneWillConnectNotification = "UISceneWillConnectNotification";
inline constexpr const char* kSceneDidDisconnectNotification = "UISceneDidDisconnectNotification";
inline constexpr const char* kSceneWillEnterForegroundNotification =
    "UISceneWillEnterForegroundNotification";
inline constexpr const char* kSceneDidActivateNotification = "UISceneDidActivateNotification";
inline constexpr const char* kSceneWillDeactivateNotification = "UISceneWillDeactivateNotification";
inline constexpr const char* kSceneDidEnterBackgroundNotification =
    "UISceneDidEnterBackgroundNotification";
inline constexpr const char* kWindowDidBecomeKeyNotification = "UIWindowDidBecomeKeyNotification";
inline constexpr const char* kWindowDidResignKeyNotification = "UIWindowDidResignKeyNotification";

// The configuration name the phone's template gives the one scene of an application.
inline constexpr const char* kDefaultSceneConfigurationName = "Default Configuration";

enum class ApplicationState { active, inactive, background };
enum class SceneActivationState { unattached, foregroundActive, foregroundInactive, background };
enum class SceneSessionRole { windowApplication };

// Launch options and URL options as the phone keys them; empty at a plain launch.
using LaunchOptions = core::Value;

using BackgroundTaskIdentifier = std::uint64_t;
inline constexpr BackgroundTaskIdentifier kInvalidBackgroundTask = 0;

// What the application delegate answers for a connecting scene: a configuration by name. The
// delegate class is filled in from the application's scene manifest when left empty.
struct SceneConfiguration {
  std::string name;
  SceneSessionRole role = SceneSessionRole::windowApplication;
  std::function<std::shared_ptr<SceneDelegate>()> delegateClass;
};

// The scene configurations the application declares (on the phone, in its bundle's manifest).
struct SceneManifest {
  std::vector<SceneConfiguration> configurations;
  // The one named `name`, if declared.
  const SceneConfiguration* find(const std::string& name) const;
};

struct SceneConnectionOptions {
  // URLs the scene is opened with.
  std::vector<std::string> urls;
};

// A scene's persistent record.
class SceneSession {
 public:
  SceneSession(std::string persistentIdentifier, SceneSessionRole role)
      : id_(std::move(persistentIdentifier)), role_(role) {}
  const std::string& persistentIdentifier() const { return id_; }
  SceneSessionRole role() const { return role_; }
  const SceneConfiguration& configuration() const { return configuration_; }
  std::shared_ptr<Scene> scene() const { return scene_.lock(); }

 private:
  friend class Application;
  std::string id_;
  SceneSessionRole role_;
  SceneConfiguration configuration_;
  std::weak_ptr<Scene> scene_;
};

// What a scene tells its delegate. Every callback does nothing by default.
class SceneDelegate {
 public:
  virtual ~SceneDelegate() = default;
  virtual void sceneWillConnect(Scene& scene, SceneSession& session,
                                const SceneConnectionOptions& options) {
    (void)scene, (void)session, (void)options;
  }
  virtual void sceneDidDisconnect(Scene& scene) { (void)scene; }
  virtual void sceneDidBecomeActive(Scene& scene) { (void)scene; }
  virtual void sceneWillResignActive(Scene& scene) { (void)scene; }
  virtual void sceneWillEnterForeground(Scene& scene) { (void)scene; }
  virtual void sceneDidEnterBackground(Scene& scene) { (void)scene; }
  virtual void sceneOpenURLContexts(Scene& scene, const std::vector<std::string>& urls) {
    (void)scene, (void)urls;
  }
  // The scene's main window, for delegates that keep one.
  virtual std::shared_ptr<Window> window() const { return nullptr; }
};

// What the application tells its delegate. Every callback does nothing by default;
// configurationForConnecting answers the default configuration.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool didFinishLaunching(Application& application, const LaunchOptions& options) {
    (void)application, (void)options;
    return true;
  }
  virtual SceneConfiguration configurationForConnecting(Application& application,
                                                        SceneSession& session,
                                                        const SceneConnectionOptions& options);
  virtual void didDiscardSceneSessions(Application& application,
                                       const std::vector<std::shared_ptr<SceneSession>>& sessions) {
    (void)application, (void)sessions;
  }
  virtual void willEnterForeground(Application& application) { (void)application; }
  virtual void didBecomeActive(Application& application) { (void)application; }
  virtual void willResignActive(Application& application) { (void)application; }
  virtual void didEnterBackground(Application& application) { (void)application; }
  virtual void willTerminate(Application& application) { (void)application; }
  // A URL the application is asked to open; true when handled.
  virtual bool openURL(Application& application, const std::string& url,
                       const core::Value& options) {
    (void)application, (void)url, (void)options;
    return false;
  }
  // The main window, for delegates that keep one.
  virtual std::shared_ptr<Window> window() const { return nullptr; }
};

// A connected instance of the application's interface. It owns its delegate.
class Scene : public std::enable_shared_from_this<Scene> {
 public:
  explicit Scene(std::shared_ptr<SceneSession> session) : session_(std::move(session)) {}
  virtual ~Scene() = default;
  virtual bool isWindowScene() const { return false; }

  SceneActivationState activationState() const { return state_; }
  const std::shared_ptr<SceneSession>& session() const { return session_; }
  const std::shared_ptr<SceneDelegate>& delegate() const { return delegate_; }

 private:
  friend class Application;
  std::shared_ptr<SceneSession> session_;
  std::shared_ptr<SceneDelegate> delegate_;
  SceneActivationState state_ = SceneActivationState::unattached;
};

class StatusBarManager {
 public:
  // Across the top of the screen, as high as the device's status bar.
  Rect statusBarFrame() const;
};

// A scene that shows windows on the screen.
class WindowScene : public Scene {
 public:
  using Scene::Scene;
  bool isWindowScene() const override { return true; }

  // The scene's windows, back to front.
  std::vector<std::shared_ptr<Window>> windows() const;
  Screen& screen() const { return Screen::main(); }
  // The bounds of the scene's coordinate space: the screen's.
  Rect coordinateSpaceBounds() const { return Screen::main().bounds(); }
  const StatusBarManager* statusBarManager() const { return &statusBar_; }

 private:
  friend class Window;
  std::vector<std::weak_ptr<Window>> windows_;
  StatusBarManager statusBar_;
};

// The running application: its delegate and scenes, its state, its windows, background tasks,
// URLs and the idle timer. A host (the shell, or a test) drives its life cycle: launch, then
// background, foreground and terminate, each delivering the delegates' callbacks and the
// notifications in the phone's order. Main thread only.
class Application {
 public:
  static Application& shared();
  // A fresh application: no delegate, scenes, windows or tasks (for tests).
  static void resetShared();
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  ApplicationState applicationState() const { return state_; }
  const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }
  void setSceneManifest(SceneManifest manifest) { manifest_ = std::move(manifest); }
  const SceneManifest& sceneManifest() const { return manifest_; }
  std::vector<std::shared_ptr<Scene>> connectedScenes() const { return scenes_; }
  bool isLaunched() const { return launched_; }
  bool isTerminated() const { return terminated_; }

  // ---- life cycle ----
  // Cold start: did finish launching; the scene's configuration and delegate; scene will
  // connect; will enter foreground; did become active. The launch's return value is the
  // delegate's; once launched, later calls do nothing and return false.
  bool launch(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& options = {},
              const SceneConnectionOptions& connection = {});
  // Active to background: will resign active, then did enter background. Starts the clock on
  // background tasks.
  void enterBackground();
  // Background to active: will enter foreground, then did become active.
  void enterForeground();
  // The end of the process: background first when still in the foreground, then the scene
  // disconnects and the application will terminate.
  void terminate();

  // ---- windows ----
  // Every window shown or attached to a scene so far that still exists, back to front (by level,
  // then by the order they were brought forward).
  std::vector<std::shared_ptr<Window>> windows() const;
  std::vector<std::shared_ptr<Window>> visibleWindows() const;
  std::shared_ptr<Window> keyWindow() const { return key_.lock(); }

  // A touch at a point of the screen: it goes to the front-most visible window that takes it
  // and stays with that window until it ends.
  void dispatchTouch(TouchPhase phase, int id, Point screenPoint);
  bool hasActiveTouches() const { return !touches_.empty(); }

  // ---- background tasks ----
  // Each task has its own identifier. Once the application is in the background, tasks get
  // kBackgroundTimeAllowance seconds (on the run loop's clock); when that runs out each running
  // task's expiration handler is called once, on the main thread, and it is expected to end its
  // task. A task its handler leaves running is ended for it (and the lapse is logged).
  BackgroundTaskIdentifier beginBackgroundTask(std::string name,
                                               std::function<void()> expirationHandler);
  BackgroundTaskIdentifier beginBackgroundTask(std::function<void()> expirationHandler) {
    return beginBackgroundTask(std::string(), std::move(expirationHandler));
  }
  void endBackgroundTask(BackgroundTaskIdentifier identifier);
  std::size_t runningBackgroundTaskCount() const { return tasks_.size(); }
  // Seconds left before expiration; a very large number in the foreground.
  double backgroundTimeRemaining() const;
  // Runs every running task's expiration now (the host is ending the process).
  void expireBackgroundTasks();
  static constexpr double kBackgroundTimeAllowance = 30;

  // ---- URLs ----
  // The URL of this application's page in the Settings app. Opening it opens nothing here: the
  // request is recorded in the system journal (core::Journal::systemFile(), "openURL" with the
  // URL) and logged; the shell's camera-access script line is that page's camera switch.
  static constexpr const char* openSettingsURLString = "app-settings:";
  // Whether some application could open the URL: it has a scheme (and no test said otherwise).
  bool canOpenURL(const std::string& url) const;
  // Tests: a device on which nothing opens `url`: canOpenURL answers false and open declines it.
  void setCannotOpenURLForTesting(const std::string& url) { unopenable_.insert(url); }
  // Hands the URL to the system to open (another application or the browser). The desktop
  // opens nothing outside: the URL opener (if set) is asked, otherwise the request is recorded;
  // the completion gets whether it was taken, on the next turn of the run loop.
  void open(const std::string& url, std::function<void(bool)> completion = nullptr);
  void setURLOpener(std::function<bool(const std::string&)> opener) { opener_ = std::move(opener); }
  const std::vector<std::string>& openedURLs() const { return opened_; }
  // A URL the system opens this application with: to the scenes' delegates, or the
  // application delegate when no scene is connected.
  void receiveURL(const std::string& url);

  // ---- idle timer ----
  bool isIdleTimerDisabled() const;
  void setIdleTimerDisabled(bool disabled);
  // Where the flag is kept, as for Screen::setBrightnessStore: a host with a system-wide idle
  // timer hands its accessors here. Null functions restore the application's own.
  static void setIdleTimerStore(std::function<bool()> get, std::function<void(bool)> set);

  // Used by Window.
  void registerWindow(const std::shared_ptr<Window>& window);
  void setKeyWindow(const std::shared_ptr<Window>& window);
  std::uint64_t nextWindowOrder() { return ++windowOrder_; }

 private:
  struct Task {
    BackgroundTaskIdentifier id;
    std::string name;
    std::function<void()> expiration;
  };
  void postApplication(const char* name);
  void postScene(const char* name, const std::shared_ptr<Scene>& scene);
  void connectScene(const SceneConnectionOptions& connection);
  void sceneStep(SceneActivationState state, void (SceneDelegate::*call)(Scene&),
                 const char* notification);
  void applicationStep(ApplicationState state, void (ApplicationDelegate::*call)(Application&),
                       const char* notification);
  void enterForegroundSteps();
  void becomeActiveSteps();
  void armExpiration();
  void expire();

  std::shared_ptr<ApplicationDelegate> delegate_;
  SceneManifest manifest_;
  std::vector<std::shared_ptr<Scene>> scenes_;
  std::vector<std::shared_ptr<SceneSession>> sessions_;
  ApplicationState state_ = ApplicationState::inactive;
  bool launched_ = false;
  bool terminated_ = false;

  std::vector<std::weak_ptr<Window>> windows_;
  std::weak_ptr<Window> key_;
  std::uint64_t windowOrder_ = 0;
  std::map<int, std::weak_ptr<Window>> touches_;

  std::vector<Task> tasks_;
  BackgroundTaskIdentifier nextTask_ = 1;
  double backgroundDeadline_ = 0;
  std::shared_ptr<core::Timer> expirationTimer_;

  std::function<bool(const std::string&)> opener_;
  std::vector<std::string> opened_;
  std::set<std::string> unopenable_;
  bool idleTimerDisabled_ = false;
  int sessionCounter_ = 0;
};

}  // namespace views
