#pragma once

#include "app/titled_page.h"

// The first page of guide arm c, the root of its own navigation controller. For now it shows its
// title and what comes next.

// Guide arm "c": the first intro page.
class Tavrillon_QuestionViewController_B_1 : public Tavrillon_TitledViewController {
 public:
  const char* className() const override { return "Tavrillon_QuestionViewController_B_1"; }

 protected:
  const char* pageTitle() const override { return "Get to know your heart"; }
  const char* pageText() const override {
    return "A short introduction to measuring with your phone's camera.";
  }
};
