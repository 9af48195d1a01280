#pragma once

#include "app/titled_page.h"

// The settings screen, opened from the home screen's gear. For now it says what it will hold.
class Tavrillon_SettingViewController : public Tavrillon_TitledViewController {
 public:
  const char* className() const override { return "Tavrillon_SettingViewController"; }

 protected:
  const char* pageTitle() const override { return "Setting"; }
  const char* pageText() const override {
    return "Apple Health, rating, feedback and the privacy policy will be reached from here.";
  }
};
