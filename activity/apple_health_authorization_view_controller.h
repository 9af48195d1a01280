#pragma once

#include "app/titled_page.h"

// The screen that asks for Apple Health access. For now it says what it will ask.
class Tavrillon_AppleHealthAuthorizationViewController : public Tavrillon_TitledViewController {
 public:
  const char* className() const override {
    return "Tavrillon_AppleHealthAuthorizationViewController";
  }

 protected:
  const char* pageTitle() const override { return "Apple Health Sync"; }
  const char* pageText() const override {
    return "Access to Apple Health for your steps, sleep and records will be asked for here.";
  }
};
