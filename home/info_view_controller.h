#pragma once

#include "app/titled_page.h"

// The information screen, third tab of the tab bar.
class Tavrillon_InfoViewController : public Tavrillon_TitledViewController {
 public:
  const char* className() const override { return "Tavrillon_InfoViewController"; }

 protected:
  const char* pageTitle() const override { return "Info"; }
  const char* pageText() const override {
    return "Health articles and food advice will appear here.";
  }
};
