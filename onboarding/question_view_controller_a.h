#pragma once

#include <memory>
#include <vector>

#include "onboarding/question_a_progress.h"
#include "onboarding/question_a_type.h"
#include "platform/views/animation.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/scroll_view.h"
#include "platform/views/view_controller.h"

// A question page of guide arm b: the goals (several may be chosen, then Continue) or one of
// the how-often questions (a tap answers and leaves). The answer goes out as an event; the
// options slide out and, 0.3 s later, the next page fades in.
class Tavrillon_QuestionViewController_A : public views::ViewController {
 public:
  const char* className() const override { return "Tavrillon_QuestionViewController_A"; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void setupUI();
  // The entrance of the option buttons, one after the other from the right.
  void animateOptionsIn();

  // Skip's action.
  void qxs_skipBtnClickWithBtn(views::Button& sender);
  // Continue's action.
  void qxs_toNextStepClick();
  // Every option button's action.
  void yk_centerBtnClick(views::Button& sender);

  Tavrillon_Question_A_Type qxs_type = Tavrillon_Question_A_Type::guide2;
  std::vector<std::shared_ptr<views::Button>> qxs_optionViews;
  std::shared_ptr<views::Button> qxs_mainBtn;
  // The chosen option of a single-choice page; on the goals page the last one tapped.
  int qxs_isIndex = 0;
  // The chosen goals, oldest first.
  std::vector<int> qxs_isIndexs;

  Tavrillon_QuestionAProgress qxs_progress;
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Label> qxs_subtitleLabel;
  std::shared_ptr<views::ScrollView> qxs_scrollView;

  void viewDidLayoutSubviews() override;

  static constexpr int kFirstOptionTag = 10;
  static constexpr int kCheckMarkTag = 999;
  static constexpr double kPushDelay = 0.3;

 private:
  // Steps shared by Continue, an answering tap and Skip: the next page made, the tap sound, the
  // options out and the push on a timer. Once begun the page takes no further Continue, option
  // or Skip taps, so a second tap cannot push the next page again.
  void leave();
  std::shared_ptr<Tavrillon_QuestionViewController_A> self();

  bool leaving_ = false;
  views::TimerHandle pushTimer_;
};
