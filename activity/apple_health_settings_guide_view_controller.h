#pragma once

#include "app/titled_page.h"

// The guide to the Health settings for a connection that is not complete. For now it says what
// it will show.
class Tavrillon_AppleHealthSettingsGuideViewController : public Tavrillon_TitledViewController {
 public:
  const char* className() const override {
    return "Tavrillon_AppleHealthSettingsGuideViewController";
  }

 protected:
  const char* pageTitle() const override { return "Apple Health Sync"; }
  const char* pageText() const override {
    return "The steps that turn on the missing Apple Health permissions will be shown here.";
  }
};
