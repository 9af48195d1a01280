#include "platform/views/application.h"

#include <algorithm>
#include <any>
#include <limits>

#include "platform/core/clock.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/journal.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/views/host_store.h"
#include "platform/views/window.h"

namespace views {
namespace {

std::unique_ptr<Application>& sharedSlot() {
  static std::unique_ptr<Application> app;
  return app;
}

// Used only once a host hands its own store; until then each application keeps the flag.
detail::HostStore<bool>& idleStore() {
  static detail::HostStore<bool> s(false);
  return s;
}

bool& idleStoreReplaced() {
  static bool replaced = false;
  return replaced;
}

// The scheme of a URL ("https"), or empty when it has none.
std::string schemeOf(const std::string& url) {
  std::size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    char c = url[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return {};
  }
  return url.substr(0, colon);
}

}  // namespace

const SceneConfiguration* SceneManifest::find(const std::string& name) const {
  for (const auto& c : configurations)
    if (c.name == name) return &c;
  return nullptr;
}

SceneConfiguration ApplicationDelegate::configurationForConnecting(
    Application& application, SceneSession& session, const SceneConnectionOptions& options) {
  (void)application, (void)options;
  return SceneConfiguration{kDefaultSceneConfigurationName, session.role(), nullptr};
}

Rect StatusBarManager::statusBarFrame() const {
  return {0, 0, Screen::main().bounds().width(), Screen::main().statusBarHeight()};
}

std::vector<std::shared_ptr<Window>> WindowScene::windows() const {
  std::vector<std::shared_ptr<Window>> out;
  for (const auto& w : Application::shared().windows())
    if (w->windowScene().get() == this) out.push_back(w);
  return out;
}

// ---- the shared instance ----

Application& Application::shared() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_unique<Application>();
  return *slot;
}

void Application::resetShared() {
  sharedSlot() = std::make_unique<Application>();
}

Application::Application() = default;
Application::~Application() = default;

void Application::postApplication(const char* name) {
  core::NotificationCenter::defaultCenter().post(name, std::any(this));
}

void Application::postScene(const char* name, const std::shared_ptr<Scene>& scene) {
  core::NotificationCenter::defaultCenter().post(name, std::any(scene));
}

// ---- life cycle ----

bool Application::launch(std::shared_ptr<ApplicationDelegate> delegate,
                         const LaunchOptions& options, const SceneConnectionOptions& connection) {
  if (launched_ || terminated_) return false;
  launched_ = true;
  delegate_ = std::move(delegate);
  state_ = ApplicationState::inactive;
  bool result = true;
  if (delegate_) result = delegate_->didFinishLaunching(*this, options);
  postApplication(kApplicationDidFinishLaunchingNotification);
  connectScene(connection);
  enterForegroundSteps();
  becomeActiveSteps();
  return result;
}

void Application::connectScene(const SceneConnectionOptions& connection) {
  auto session = std::make_shared<SceneSession>("scene-" + std::to_string(++sessionCounter_),
                                                SceneSessionRole::windowApplication);
  SceneConfiguration configuration{kDefaultSceneConfigurationName, session->role(), nullptr};
  if (delegate_) configuration = delegate_->configurationForConnecting(*this, *session, connection);
  if (!configuration.delegateClass) {
    if (const SceneConfiguration* declared = manifest_.find(configuration.name))
      configuration.delegateClass = declared->delegateClass;
    else
      core::log("[Application] no scene configuration named '" + configuration.name +
                "' is declared; the scene has no delegate");
  }
  session->configuration_ = configuration;
  auto scene = std::make_shared<WindowScene>(session);
  session->scene_ = scene;
  if (configuration.delegateClass) scene->delegate_ = configuration.delegateClass();
  sessions_.push_back(session);
  scenes_.push_back(scene);
  scene->state_ = SceneActivationState::foregroundInactive;
  postScene(kSceneWillConnectNotification, scene);
  if (scene->delegate_) scene->delegate_->sceneWillConnect(*scene, *session, connection);
}

void Application::sceneStep(SceneActivationState state, void (SceneDelegate::*call)(Scene&),
                            const char* notification) {
  std::vector<std::shared_ptr<Scene>> scenes = scenes_;
  for (const auto& scene : scenes) {
    scene->state_ = state;
    if (scene->delegate_) ((*scene->delegate_).*call)(*scene);
    postScene(notification, scene);
  }
}

void Application::applicationStep(ApplicationState state,
                                  void (ApplicationDelegate::*call)(Application&),
                                  const char* notification) {
  state_ = state;
  if (delegate_) ((*delegate_).*call)(*this);
  postApplication(notification);
}

void Application::enterForegroundSteps() {
  sceneStep(SceneActivationState::foregroundInactive, &SceneDelegate::sceneWillEnterForeground,
            kSceneWillEnterForegroundNotification);
  applicationStep(ApplicationState::inactive, &ApplicationDelegate::willEnterForeground,
                  kApplicationWillEnterForegroundNotification);
}

void Application::becomeActiveSteps() {
  sceneStep(SceneActivationState::foregroundActive, &SceneDelegate::sceneDidBecomeActive,
            kSceneDidActivateNotification);
  applicationStep(ApplicationState::active, &ApplicationDelegate::didBecomeActive,
                  kApplicationDidBecomeActiveNotification);
}

void Application::enterBackground() {
  if (!launched_ || terminated_ || state_ == ApplicationState::background) return;
  sceneStep(SceneActivationState::foregroundInactive, &SceneDelegate::sceneWillResignActive,
            kSceneWillDeactivateNotification);
  applicationStep(ApplicationState::inactive, &ApplicationDelegate::willResignActive,
                  kApplicationWillResignActiveNotification);
  sceneStep(SceneActivationState::background, &SceneDelegate::sceneDidEnterBackground,
            kSceneDidEnterBackgroundNotification);
  // The clock on background tasks starts before anyone hears of the background.
  backgroundDeadline_ = core::Clock::current().now() + kBackgroundTimeAllowance;
  applicationStep(ApplicationState::background, &ApplicationDelegate::didEnterBackground,
                  kApplicationDidEnterBackgroundNotification);
  armExpiration();
}

void Application::enterForeground() {
  if (!launched_ || terminated_ || state_ != ApplicationState::background) return;
  expirationTimer_.reset();
  enterForegroundSteps();
  becomeActiveSteps();
}

void Application::terminate() {
  if (!launched_ || terminated_) return;
  if (state_ != ApplicationState::background) enterBackground();
  terminated_ = true;
  expirationTimer_.reset();
  sceneStep(SceneActivationState::unattached, &SceneDelegate::sceneDidDisconnect,
            kSceneDidDisconnectNotification);
  applicationStep(ApplicationState::background, &ApplicationDelegate::willTerminate,
                  kApplicationWillTerminateNotification);
}

// ---- windows ----

void Application::registerWindow(const std::shared_ptr<Window>& window) {
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [](const std::weak_ptr<Window>& w) { return w.expired(); }),
                 windows_.end());
  for (const auto& w : windows_)
    if (w.lock() == window) return;
  windows_.push_back(window);
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
  std::shared_ptr<Window> old = key_.lock();
  if (old == window) return;
  key_ = window;
  auto& center = core::NotificationCenter::defaultCenter();
  if (old) {
    old->resignKeyWindow();
    center.post(kWindowDidResignKeyNotification, std::any(old));
  }
  if (window) {
    window->becomeKeyWindow();
    center.post(kWindowDidBecomeKeyNotification, std::any(window));
  }
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
  std::vector<std::shared_ptr<Window>> out;
  for (const auto& w : windows_)
    if (auto s = w.lock()) out.push_back(s);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a->windowLevel() != b->windowLevel()) return a->windowLevel() < b->windowLevel();
    return a->orderIndex() < b->orderIndex();
  });
  return out;
}

std::vector<std::shared_ptr<Window>> Application::visibleWindows() const {
  std::vector<std::shared_ptr<Window>> out;
  for (const auto& w : windows())
    if (!w->isHidden() && w->alpha() >= 0.01) out.push_back(w);
  return out;
}

void Application::dispatchTouch(TouchPhase phase, int id, Point p) {
  if (phase == TouchPhase::began) {
    std::vector<std::shared_ptr<Window>> shown = visibleWindows();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
      const auto& w = *it;
      if (!w->isUserInteractionEnabled()) continue;
      Point local{p.x - w->frame().x(), p.y - w->frame().y()};
      if (!w->hitTest(local)) continue;
      touches_[id] = w;
      w->touchDispatcher().touchBegan(id, local);
      return;
    }
    return;
  }
  auto found = touches_.find(id);
  if (found == touches_.end()) return;
  std::shared_ptr<Window> w = found->second.lock();
  if (phase == TouchPhase::ended || phase == TouchPhase::cancelled) touches_.erase(found);
  if (!w) return;
  Point local{p.x - w->frame().x(), p.y - w->frame().y()};
  switch (phase) {
    case TouchPhase::moved:
    case TouchPhase::stationary:
      w->touchDispatcher().touchMoved(id, local);
      break;
    case TouchPhase::ended:
      w->touchDispatcher().touchEnded(id, local);
      break;
    case TouchPhase::cancelled:
      w->touchDispatcher().touchCancelled(id);
      break;
    case TouchPhase::began:
      break;
  }
}

// ---- background tasks ----

BackgroundTaskIdentifier Application::beginBackgroundTask(std::string name,
                                                          std::function<void()> expiration) {
  BackgroundTaskIdentifier id = nextTask_++;
  tasks_.push_back(Task{id, std::move(name), std::move(expiration)});
  return id;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) {
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(),
                              [&](const Task& t) { return t.id == identifier; }),
               tasks_.end());
}

double Application::backgroundTimeRemaining() const {
  if (state_ != ApplicationState::background) return std::numeric_limits<double>::max();
  return std::max(0.0, backgroundDeadline_ - core::Clock::current().now());
}

void Application::armExpiration() {
  expirationTimer_ = core::Timer::scheduled(kBackgroundTimeAllowance, false, [this](core::Timer&) {
    if (state_ == ApplicationState::background) expire();
  });
}

void Application::expireBackgroundTasks() {
  expire();
}

void Application::expire() {
  // Handlers usually end their own task (and may begin others); each running now is told once.
  std::vector<Task> due = tasks_;
  for (const Task& t : due) {
    bool running =
        std::any_of(tasks_.begin(), tasks_.end(), [&](const Task& r) { return r.id == t.id; });
    if (running && t.expiration) t.expiration();
  }
  for (const Task& t : due) {
    bool running =
        std::any_of(tasks_.begin(), tasks_.end(), [&](const Task& r) { return r.id == t.id; });
    if (!running) continue;
    core::log("[Application] background task " + std::to_string(t.id) +
              (t.name.empty() ? std::string() : " '" + t.name + "'") +
              " was still running when its time ran out; ended");
    endBackgroundTask(t.id);
  }
}

// ---- URLs ----

bool Application::canOpenURL(const std::string& url) const {
  return !schemeOf(url).empty() && !unopenable_.contains(url);
}

void Application::open(const std::string& url, std::function<void(bool)> completion) {
  bool taken = false;
  if (!canOpenURL(url)) {
    taken = false;
  } else if (url == openSettingsURLString) {
    opened_.push_back(url);
    taken = true;
    core::Journal::recordSystem("openURL", {{"url", url}});
    core::log("[Application] asked to open this application's page in the Settings app");
  } else {
    if (opener_) {
      taken = opener_(url);
    } else {
      opened_.push_back(url);
      taken = true;
      core::log("[Application] asked to open a " + schemeOf(url) + " URL");
    }
  }
  if (completion)
    core::DispatchQueue::main()->async(
        [completion = std::move(completion), taken] { completion(taken); });
}

void Application::receiveURL(const std::string& url) {
  bool delivered = false;
  std::vector<std::shared_ptr<Scene>> scenes = scenes_;
  for (const auto& scene : scenes) {
    if (!scene->delegate_) continue;
    scene->delegate_->sceneOpenURLContexts(*scene, {url});
    delivered = true;
  }
  if (!delivered && delegate_) delegate_->openURL(*this, url, core::Value::object());
}

// ---- idle timer ----

bool Application::isIdleTimerDisabled() const {
  return idleStoreReplaced() ? idleStore().get() : idleTimerDisabled_;
}

void Application::setIdleTimerDisabled(bool disabled) {
  if (idleStoreReplaced())
    idleStore().set(disabled);
  else
    idleTimerDisabled_ = disabled;
}

void Application::setIdleTimerStore(std::function<bool()> get, std::function<void(bool)> set) {
  idleStoreReplaced() = get && set;
  idleStore().replace(std::move(get), std::move(set));
}

}  // namespace views
