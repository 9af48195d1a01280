#pragma once

#include <memory>

#include "platform/views/application.h"
#include "platform/views/window.h"

// The window-scene delegate: makes the scene's main window and its overlay window, counts the
// connection, and hands every foreground entry to the app state's launch routing. Activation
// and foreground entry also ask for a health sync while health access is connected. Main
// thread only.
class SceneDelegate : public views::SceneDelegate {
 public:
  void sceneWillConnect(views::Scene& scene, views::SceneSession& session,
                        const views::SceneConnectionOptions& options) override;
  void sceneWillEnterForeground(views::Scene& scene) override;
  void sceneDidBecomeActive(views::Scene& scene) override;
  void sceneDidDisconnect(views::Scene&) override {}
  void sceneWillResignActive(views::Scene&) override {}
  void sceneDidEnterBackground(views::Scene&) override {}

  // The scene's main window; none before the scene connects.
  std::shared_ptr<views::Window> window() const override { return window_; }

 private:
  std::shared_ptr<views::Window> window_;
};

// The scene manifest the application declares: "Default Configuration" with SceneDelegate.
views::SceneManifest applicationSceneManifest();
