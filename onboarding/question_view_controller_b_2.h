#pragma once

#include <cstdint>
#include <memory>

#include "onboarding/question_b_gender_view.h"
#include "platform/views/animation.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/scroll_view.h"
#include "platform/views/view_controller.h"
#include "ui/rules_dialstrip.h"

// The fifth page of guide arm c: the user's sex and age. Every tap on a sex and every value the
// user scrolls the age ruler through is stored at once in the two profile keys; Continue (once
// both are given) also sends them as user properties and with its event. Continue and Skip lead
// to the height and weight page.
class Tavrillon_QuestionViewController_B_2 : public views::ViewController {
 public:
  const char* className() const override { return "Tavrillon_QuestionViewController_B_2"; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void qxs_manBtnClick();
  void qxs_womanBtnClick();
  void selectGender(bool male, bool female, int sex);
  // The age ruler's report of a new value.
  void ageChanged(std::int64_t value);
  // Continue's action.
  void qxs_toNextStepClick();
  // Skip's action.
  void qxs_skipBtnClickWithBtn(views::Button& sender);

  std::shared_ptr<views::Button> qxs_mainBtn;
  std::shared_ptr<views::Label> qxs_valuelabel;
  std::shared_ptr<Tavrillon_QuestionBGenderView> qxs_manBtn;
  std::shared_ptr<Tavrillon_QuestionBGenderView> qxs_womanBtn;
  std::shared_ptr<Tavrillon_RulesDialstrip> ageDialstrip;
  // 0 nothing chosen yet, 1 male, 2 female.
  int qxs_sex = 0;
  // -1 until the user has moved the ruler, then the last value it reported.
  std::int64_t qxs_age = -1;

  static constexpr std::int64_t kPresetAge = 35;
  static constexpr double kPresetDelay = 0.1;

 private:
  std::shared_ptr<Tavrillon_QuestionViewController_B_2> self();
  // Pushes the height and weight page; once begun the page takes no further Continue or Skip.
  void leave();

  std::shared_ptr<views::ScrollView> scrollView_;
  // Set while the ruler's next report is the page's own preset.
  std::shared_ptr<bool> firstCallback_ = std::make_shared<bool>(true);
  views::TimerHandle presetTimer_;
  bool leaving_ = false;
};
