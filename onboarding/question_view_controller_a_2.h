#pragma once

#include <memory>
#include <vector>

#include "onboarding/question_a_progress.h"
#include "onboarding/question_a_type.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/lottie_view.h"
#include "platform/views/scroll_view.h"
#include "platform/views/view_controller.h"

// An information page of guide arm b: a highlighted title over an animation that plays once,
// and Continue (on guide11 "Get My Plan"). guide10 moves on only once its animation has ended;
// the last page, guide12, has no controls and ends the guide when its animation does.
class Tavrillon_QuestionViewController_A_2 : public views::ViewController {
 public:
  const char* className() const override { return "Tavrillon_QuestionViewController_A_2"; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void setupUI();
  // The main button's action.
  void qxs_toNextStepClick();
  // Skip's action.
  void qxs_skipBtnClickWithBtn(views::Button& sender);
  // guide12's animation is over (finished or not): the guide ends on the next turn of the main
  // queue, so never inside the push that is still showing this page.
  void finishPlanAnimation();

  Tavrillon_Question_A_Type qxs_type = Tavrillon_Question_A_Type::guide3;
  // Always empty: these pages ask nothing.
  std::vector<std::shared_ptr<views::Button>> qxs_optionViews;
  std::shared_ptr<views::Button> qxs_mainBtn;
  std::shared_ptr<views::LottieView> qxs_app_myLogoAnimationView;

  Tavrillon_QuestionAProgress qxs_progress;
  std::shared_ptr<views::ScrollView> qxs_scrollView;
  std::shared_ptr<views::Label> qxs_titleLabel;
  // guide11's line under the animation; null on the other pages.
  std::shared_ptr<views::Label> qxs_noteLabel;

  // The animation of a type and its height on the page (design points).
  static const char* animationName(Tavrillon_Question_A_Type type);
  static double animationHeight(Tavrillon_Question_A_Type type);

 private:
  // The next page made, the tap sound and the push (guide10's after its animation's end). Once
  // begun the page takes no further taps, so a second one cannot push the next page again.
  void leave();
  std::shared_ptr<Tavrillon_QuestionViewController_A_2> self();

  bool leaving_ = false;
};
