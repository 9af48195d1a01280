/*
 * Finds the window in use and the screen on top of it, two independent lookups that a caller can
 * chain by passing a window's root controller to the second. Both only read the state of the
 * interface and may give nullptr.
 */
#include "ui/window_helpers.h"

#include "platform/views/navigation_controller.h"
#include "platform/views/tab_bar_controller.h"

std::shared_ptr<views::Window> currentKeyWindow(const views::Application& application) {
  for (const auto& scene : application.connectedScenes()) {
    if (scene->activationState() != views::SceneActivationState::foregroundActive) continue;
    auto windowScene = std::dynamic_pointer_cast<views::WindowScene>(scene);
    if (!windowScene) continue;
    // Only the first foreground-active window scene is asked.
    for (const auto& window : windowScene->windows()) {
      if (window && window->isKeyWindow()) return window;
    }
    break;
  }
  const auto& delegate = application.delegate();
  // Reached also when the chosen scene has no key window.
  return delegate ? delegate->window() : nullptr;
}

std::shared_ptr<views::ViewController> topViewController(
    const std::shared_ptr<views::ViewController>& controller) {
  if (!controller) return nullptr;
  // Each step recurses: tabs holding a navigation stack whose visible screen presents B give B. A
  // container with nothing selected gives nullptr, not itself.
  if (auto tabs = std::dynamic_pointer_cast<views::TabBarController>(controller)) {
    return topViewController(tabs->selectedViewController());
  }
  if (auto navigation = std::dynamic_pointer_cast<views::NavigationController>(controller)) {
    return topViewController(navigation->visibleViewController());
  }
  if (auto presented = controller->presentedViewController()) {
    return topViewController(presented);
  }
  return controller;
}
