#pragma once

#include "app/titled_page.h"

// The feedback form screen, reached from a low rating; it leaves by the back action.
class Tavrillon_FeedbackViewController : public Tavrillon_TitledViewController {
 public:
  const char* className() const override { return "Tavrillon_FeedbackViewController"; }

 protected:
  const char* pageTitle() const override { return "Feedback"; }
  const char* pageText() const override {
    return "Tell us what we can do better. The feedback form will appear here.";
  }
};
