#pragma once

#include "app/titled_page.h"

// The steps detail screen. For now it says what it will show.
class Tavrillon_StepDetailViewController : public Tavrillon_TitledViewController {
 public:
  const char* className() const override { return "Tavrillon_StepDetailViewController"; }

 protected:
  const char* pageTitle() const override { return "Steps"; }
  const char* pageText() const override {
    return "Your steps and calories of each day and week will be shown here.";
  }
};
