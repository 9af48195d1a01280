#include "platform/views/window.h"

#include <algorithm>

#include "platform/core/notification_center.h"
#include "platform/views/application.h"
#include "platform/views/screen.h"

namespace views {
namespace {

void appearChain(const std::shared_ptr<ViewController>& root, bool appearing) {
  if (!root) return;
  std::vector<std::shared_ptr<ViewController>> shown = root->visiblePresentationChain();
  if (!appearing) std::reverse(shown.begin(), shown.end());
  for (const auto& c : shown) c->beginAppearanceTransition(appearing, false);
  for (const auto& c : shown) c->endAppearanceTransition();
}

}  // namespace

std::shared_ptr<Window> Window::make() {
  return make(Screen::main().bounds());
}

std::shared_ptr<Window> Window::make(const Rect& frame) {
  return std::make_shared<Window>(frame);
}

std::shared_ptr<Window> Window::make(const std::shared_ptr<WindowScene>& scene) {
  auto w = make(scene ? scene->coordinateSpaceBounds() : Screen::main().bounds());
  w->setWindowScene(scene);
  return w;
}

Window::Window(const Rect& frame) : View(frame) {
  View::setHidden(true);
  updateSafeArea();
}

Window::~Window() = default;

void Window::registerWithApplication() {
  if (registered_) return;
  registered_ = true;
  Application::shared().registerWindow(std::static_pointer_cast<Window>(self()));
}

void Window::setWindowScene(const std::shared_ptr<WindowScene>& scene) {
  if (auto old = scene_.lock()) {
    auto& list = old->windows_;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::weak_ptr<Window>& w) {
                                auto s = w.lock();
                                return !s || s.get() == this;
                              }),
               list.end());
  }
  scene_ = scene;
  if (scene) scene->windows_.push_back(std::static_pointer_cast<Window>(self()));
  registerWithApplication();
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (controller == root_) return;
  std::shared_ptr<ViewController> old = root_;
  const bool shown = !isHidden();
  if (old) {
    if (shown) appearChain(old, false);
    old->dismissPresentedImmediately(false);
    if (auto v = old->viewIfLoaded())
      if (v->superview().get() == this) v->removeFromSuperview();
  }
  root_ = std::move(controller);
  if (root_) {
    std::shared_ptr<View> v = root_->view();
    v->setFrame(bounds());
    insertSubview(v, 0);
    if (shown) appearChain(root_, true);
  }
}

void Window::setWindowLevel(double level) {
  level_ = level;
}

bool Window::isKeyWindow() const {
  return Application::shared().keyWindow().get() == this;
}

void Window::makeKey() {
  registerWithApplication();
  Application::shared().setKeyWindow(std::static_pointer_cast<Window>(self()));
}

void Window::makeKeyAndVisible() {
  makeKey();
  if (isHidden())
    setHidden(false);
  else
    bringToFrontOfLevel();
}

void Window::bringToFrontOfLevel() {
  order_ = Application::shared().nextWindowOrder();
}

void Window::setHidden(bool hidden) {
  if (hidden == isHidden()) return;
  registerWithApplication();
  if (!hidden) {
    bringToFrontOfLevel();
    View::setHidden(false);
    appearChain(root_, true);
  } else {
    appearChain(root_, false);
    View::setHidden(true);
    if (isKeyWindow()) Application::shared().setKeyWindow(nullptr);
  }
}

void Window::updateSafeArea() {
  // The parts of the screen's unsafe edges this window covers.
  EdgeInsets screen = Screen::main().safeAreaInsets();
  Rect f = frame();
  Rect s = Screen::main().bounds();
  setSafeAreaInsets({std::max(0.0, screen.top - (f.minY() - s.minY())),
                     std::max(0.0, screen.left - (f.minX() - s.minX())),
                     std::max(0.0, screen.bottom - (s.maxY() - f.maxY())),
                     std::max(0.0, screen.right - (s.maxX() - f.maxX()))});
}

void Window::setFrame(const Rect& frame) {
  View::setFrame(frame);
  updateSafeArea();
}

void Window::layoutSubviews() {
  View::layoutSubviews();
  // Controllers' views follow the window's size; their positions are left to transitions.
  Size size = bounds().size;
  if (size == laidOutSize_) return;
  laidOutSize_ = size;
  if (!root_) return;
  for (const auto& c : root_->presentationChain()) {
    auto v = c->viewIfLoaded();
    if (v && v->superview().get() == this) v->setFrame(bounds());
  }
}

TouchDispatcher& Window::touchDispatcher() {
  if (!dispatcher_) dispatcher_ = std::make_unique<TouchDispatcher>(self());
  return *dispatcher_;
}

}  // namespace views
