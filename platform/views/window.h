#pragma once

#include <cstdint>
#include <memory>

#include "platform/views/gesture_recognizer.h"
#include "platform/views/view.h"
#include "platform/views/view_controller.h"

namespace views {

class WindowScene;

// Window levels: windows of a higher level stand in front of those of a lower one.
namespace window_level {
inline constexpr double normal = 0;
inline constexpr double statusBar = 1000;
inline constexpr double alert = 2000;
}  // namespace window_level

// The phone's window: the root of one view tree on the screen, showing its root controller's
// view (and what that controller presents). Windows start hidden. Among visible windows, those
// of a higher level stand in front; within one level, the window most recently made visible (or
// key and visible) stands in front. One window of the application is the key window. Create
// windows with Window::make. Main thread only.
class Window : public View {
 public:
  // As large as the screen.
  static std::shared_ptr<Window> make();
  static std::shared_ptr<Window> make(const Rect& frame);
  // For the scene, as large as its coordinate space.
  static std::shared_ptr<Window> make(const std::shared_ptr<WindowScene>& scene);
  explicit Window(const Rect& frame);
  ~Window() override;
  const char* className() const override { return "Window"; }

  std::shared_ptr<WindowScene> windowScene() const { return scene_.lock(); }
  void setWindowScene(const std::shared_ptr<WindowScene>& scene);

  const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
  // Puts the controller's view in the window, as large as the window. On a visible window the old
  // root (and what it presented, which is taken away) disappears and the new one appears.
  void setRootViewController(std::shared_ptr<ViewController> controller);

  double windowLevel() const { return level_; }
  void setWindowLevel(double level);

  bool isKeyWindow() const;
  void makeKey();
  // Key, shown, and in front of the other windows of its level.
  void makeKeyAndVisible();
  // Showing puts the window in front of its level and makes its controllers appear; hiding makes
  // them disappear (and a hidden window stops being key).
  void setHidden(bool hidden) override;
  virtual void becomeKeyWindow() {}
  virtual void resignKeyWindow() {}

  void setFrame(const Rect& frame) override;
  void layoutSubviews() override;

  // Front-to-back order key among windows of one level.
  std::uint64_t orderIndex() const { return order_; }

  // Touches in the window's coordinates, through hit testing, recognisers and views.
  TouchDispatcher& touchDispatcher();

 private:
  void registerWithApplication();
  void updateSafeArea();
  void bringToFrontOfLevel();

  std::weak_ptr<WindowScene> scene_;
  std::shared_ptr<ViewController> root_;
  double level_ = window_level::normal;
  std::uint64_t order_ = 0;
  bool registered_ = false;
  Size laidOutSize_;
  std::unique_ptr<TouchDispatcher> dispatcher_;
};

}  // namespace views
