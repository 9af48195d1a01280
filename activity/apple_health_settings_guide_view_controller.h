#pragma once

#include <memory>
#include <vector>

#include "platform/views/button.h"
#include "platform/views/label.h"
#include "ui/base_view_controller.h"

// Shown once access was asked for but not fully granted: the five steps to turn it on in the
// system's Settings app, and "Go To Settings", which opens this application's page there and
// closes the guide.
class Tavrillon_AppleHealthSettingsGuideViewController : public Tavrillon_BaseViewController {
 public:
  const char* className() const override {
    return "Tavrillon_AppleHealthSettingsGuideViewController";
  }

  void viewDidLoad() override;

  // "Go To Settings": stays when the Settings page cannot be opened.
  void qxs_openSettings();

  // The five step rows, first step first.
  std::vector<std::shared_ptr<views::Label>> stepLabels;
  std::shared_ptr<views::Button> settingsButton;
};
