#pragma once

#include <memory>
#include <optional>

#include "basics/attributed_text.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/lottie_view.h"
#include "platform/views/view_controller.h"

// The two intro pages of guide arm a, after the welcome page.
enum class Tavrillon_QuestionViewController_Ori_Type : int { guide1 = 2, guide2 = 3 };

// The type of a raw value; none for a value that names no page.
std::optional<Tavrillon_QuestionViewController_Ori_Type> oriTypeFromRaw(int raw);
// The page's two-line title with its phrases in the accent colour.
Tavrillon_AttributedText attributedTitle(Tavrillon_QuestionViewController_Ori_Type type);

// An arm-a intro page: an animation that plays once, the title and Continue. The first page
// pushes the second on its navigation controller; the second's Continue ends the guide.
class Tavrillon_QuestionViewController_Ori : public views::ViewController {
 public:
  const char* className() const override { return "Tavrillon_QuestionViewController_Ori"; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Continue's action.
  void qxs_toNextStepClick();

  Tavrillon_QuestionViewController_Ori_Type qxs_type =
      Tavrillon_QuestionViewController_Ori_Type::guide1;
  std::shared_ptr<views::LottieView> qxs_app_myLogoAnimationView;
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Button> qxs_mainBtn;

  // Where the animation stops and stays.
  static constexpr double kAnimationEnd = 0.98;

 private:
  // Set once Continue has been taken: the page is on its way out and takes no second tap.
  bool leaving_ = false;
};
