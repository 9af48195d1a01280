#pragma once

#include "app/titled_page.h"

// The first pages of the three questionnaire guides, each the root of its own navigation
// controller. For now each shows its title and what comes next.

// Guide arm "b": the first questionnaire page.
class Tavrillon_QuestionViewController_A : public Tavrillon_TitledViewController {
 public:
  const char* className() const override { return "Tavrillon_QuestionViewController_A"; }

 protected:
  const char* pageTitle() const override { return "A few questions about you"; }
  const char* pageText() const override {
    return "Your answers help us read your heart rate in context.";
  }
};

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
