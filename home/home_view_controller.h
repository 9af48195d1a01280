#pragma once

#include <memory>
#include <vector>

#include "app/titled_page.h"
#include "platform/views/button.h"

// The home screen, first tab of the tab bar. For now it shows its title, what it will hold, and
// buttons that open the blood-pressure, blood-sugar and BMI entry screens.
class Tavrillon_HomeViewController : public Tavrillon_TitledViewController {
 public:
  const char* className() const override { return "Tavrillon_HomeViewController"; }

  void viewDidLoad() override;

  // "Blood Pressure", "Blood Sugar" and "BMI", in that order.
  std::vector<std::shared_ptr<views::Button>> entryButtons;

 protected:
  const char* pageTitle() const override { return "Measure"; }
  const char* pageText() const override {
    return "Your latest heart rate, blood pressure, blood sugar and BMI readings will appear "
           "here.";
  }
};
