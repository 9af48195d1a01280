#pragma once

#include "app/titled_page.h"

// The sleep detail screen. For now it says what it will show.
class Tavrillon_SleepDetailViewController : public Tavrillon_TitledViewController {
 public:
  const char* className() const override { return "Tavrillon_SleepDetailViewController"; }

 protected:
  const char* pageTitle() const override { return "Sleep"; }
  const char* pageText() const override {
    return "Your nights, their sleep stages and awakenings will be shown here.";
  }
};
