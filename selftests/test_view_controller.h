#pragma once

#include "app/titled_page.h"

// The self-test screen, second tab of the tab bar.
class Tavrillon_TestViewController : public Tavrillon_TitledViewController {
 public:
  const char* className() const override { return "Tavrillon_TestViewController"; }

 protected:
  const char* pageTitle() const override { return "Test"; }
  const char* pageText() const override {
    return "Scored self-tests and the heart-age test will appear here.";
  }
};
