#pragma once

#include "app/titled_page.h"

// The home screen, first tab of the tab bar. For now it shows its title and what it will hold.
class Tavrillon_HomeViewController : public Tavrillon_TitledViewController {
 public:
  const char* className() const override { return "Tavrillon_HomeViewController"; }

 protected:
  const char* pageTitle() const override { return "Measure"; }
  const char* pageText() const override {
    return "Your latest heart rate, blood pressure, blood sugar and BMI readings will appear "
           "here.";
  }
};
