#pragma once

#include <memory>
#include <optional>

#include "basics/attributed_text.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/lottie_view.h"
#include "platform/views/view_controller.h"

// The four intro pages of guide arm c, before its profile page.
enum class Tavrillon_QuestionViewController_B1_Type : int {
  guide1 = 2,
  guide2 = 3,
  guide3 = 4,
  guide4 = 5
};

// The type of a raw value; none for a value that names no page.
std::optional<Tavrillon_QuestionViewController_B1_Type> b1TypeFromRaw(int raw);
// The page's two-line title: the first three with their phrase in the accent colour, the fourth
// all in ink.
Tavrillon_AttributedText attributedTitle(Tavrillon_QuestionViewController_B1_Type type);

// An arm-c intro page: an animation that plays once, the title and Continue, which pushes the
// next intro page, or after the fourth the profile page. These pages cannot be skipped.
class Tavrillon_QuestionViewController_B_1 : public views::ViewController {
 public:
  const char* className() const override { return "Tavrillon_QuestionViewController_B_1"; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Continue's action.
  void qxs_toNextStepClick();

  Tavrillon_QuestionViewController_B1_Type qxs_type =
      Tavrillon_QuestionViewController_B1_Type::guide1;
  std::shared_ptr<views::LottieView> qxs_app_myLogoAnimationView;
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Button> qxs_mainBtn;

  // Where the animation stops and stays.
  static constexpr double kAnimationEnd = 0.98;

 private:
  // Set once Continue has been taken: the page is on its way out and takes no second tap.
  bool leaving_ = false;
};
