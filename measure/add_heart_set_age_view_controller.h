#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "basics/health_vocabulary.h"
#include "onboarding/question_b_gender_view.h"
#include "platform/core/timer.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/scroll_view.h"
#include "platform/views/view.h"
#include "platform/views/view_controller.h"
#include "records/heart_model.h"
#include "ui/rules_dialstrip.h"

// The page that asks for the user's sex and age after a saved heart measurement. Every answer
// is written at once to the profile keys "Tavrillon_Measuring_SetGender" and
// "Tavrillon_Measuring_SetAge"; the record passes on unchanged. Continue (once both are known)
// and Skip open the analysing page. Main thread only.
class Tavrillon_AddHeartSetAgeViewController : public views::ViewController {
 public:
  const char* className() const override { return "Tavrillon_AddHeartSetAgeViewController"; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // Inputs, set by the opener before the push.
  std::shared_ptr<Tavrillon_HeartModel_QX> qxs_myHeartModel =
      std::make_shared<Tavrillon_HeartModel_QX>();
  Tavrillon_HealthResultType qxs_type = Tavrillon_HealthResultType::heart;
  std::string qxs_source;

  std::shared_ptr<views::Button> qxs_mainBtn;
  std::shared_ptr<views::Label> qxs_valuelabel;
  std::shared_ptr<Tavrillon_QuestionBGenderView> qxs_manBtn;
  std::shared_ptr<Tavrillon_QuestionBGenderView> qxs_womanBtn;
  std::shared_ptr<Tavrillon_RulesDialstrip> agePickerView;
  // 0 none, 1 male, 2 female.
  int qxs_sex = 0;
  // Years; -1 while none.
  std::int64_t qxs_age = -1;

  std::shared_ptr<views::Button> skipButton;
  std::shared_ptr<views::ScrollView> scrollView;

  void qxs_manBtnClick();
  void qxs_womanBtnClick();
  void qxs_toNextStepClick();
  void qxs_skipBtnClick();
  // The ruler's value handler, after the first report has been passed over.
  void ageChanged(std::int64_t value);

  // The ruler's resting place before any answer.
  static constexpr std::int64_t kPresetAge = 35;
  static constexpr double kPresetDelay = 0.1;
  static constexpr double kEventDelay = 0.2;
  static constexpr unsigned kTapSound = 1519;
  static Tavrillon_RulesDialstrip::Configuration rulerConfiguration();

 private:
  void buildViews();
  void selectSex(int sex);
  void openAnalysingPage();
  // Calls the ruler's setValue after the preset delay, unless the page has gone by then.
  void presetRuler(std::int64_t value);

  std::shared_ptr<views::View> card_;
  std::shared_ptr<core::Timer> presetTimers_[2];
};
