#include "application/scene_delegate.h"

#include "application/all_state.h"
#include "basics/key.h"
#include "health/health_kit_manager.h"

void SceneDelegate::sceneWillConnect(views::Scene& scene, views::SceneSession&,
                                     const views::SceneConnectionOptions&) {
  if (!scene.isWindowScene()) return;
  auto windowScene = std::static_pointer_cast<views::WindowScene>(scene.shared_from_this());

  // No root screen yet: the launch routing of the first foreground entry gives it one.
  window_ = views::Window::make(windowScene);
  window_->setFrame(windowScene->coordinateSpaceBounds());
  window_->makeKeyAndVisible();

  Tavrillon_Key_QX::coldCountKey.set(Tavrillon_Key_QX::coldCount() + 1);

  // Later starts put their launch screen here, in front of window 0, until it comes back.
  auto overlay = views::Window::make(windowScene);
  overlay->setFrame(window_->frame());

  auto state = Tavrillon_All_QX::shared();
  state->qxs_windows = {window_, overlay};
  state->startSession();
}

void SceneDelegate::sceneWillEnterForeground(views::Scene&) {
  Tavrillon_All_QX::shared()->showLaunch();
  Tavrillon_requestHealthSyncIfConnected();
}

void SceneDelegate::sceneDidBecomeActive(views::Scene&) {
  Tavrillon_requestHealthSyncIfConnected();
}

views::SceneManifest applicationSceneManifest() {
  views::SceneManifest manifest;
  manifest.configurations.push_back({views::kDefaultSceneConfigurationName,
                                     views::SceneSessionRole::windowApplication,
                                     [] { return std::make_shared<SceneDelegate>(); }});
  return manifest;
}
