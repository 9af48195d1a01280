#pragma once

#include <cstdint>
#include <memory>

#include "platform/views/animation.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/scroll_view.h"
#include "platform/views/view_controller.h"
#include "ui/rules_dialstrip.h"
#include "ui/rules_dialstrip_ft.h"

// The sixth page of guide arm c: height and weight on rulers, in centimetres and kilograms or
// in feet and inches and pounds (the page opens in those). Save sends them in whole centimetres
// and kilograms and opens the BMI result page with the index of the exact values; Skip opens it
// with its default. Nothing is stored.
class Tavrillon_QuestionViewController_B_3 : public views::ViewController {
 public:
  Tavrillon_QuestionViewController_B_3();
  const char* className() const override { return "Tavrillon_QuestionViewController_B_3"; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void qxs_height_cmButtonClick(views::Button& sender);
  void qxs_height_ftButtonClick(views::Button& sender);
  void qxs_weight_kgButtonClick(views::Button& sender);
  void qxs_weight_lbsButtonClick(views::Button& sender);
  void switchToMetric();
  void switchToImperial();
  // Save's action.
  void qxs_toNextStepClick();
  // Skip's action.
  void qxs_skipBtnClickWithBtn(views::Button& sender);

  // Each ruler's first-callback flag: while set, the ruler's next report is the page's own
  // preset and only clears it.
  bool qxs_isFirst_cm = true;
  bool qxs_isFirst_ft = true;
  bool qxs_isFirst_kg = true;
  bool qxs_isFirst_lbs = true;
  std::shared_ptr<views::Button> qxs_mainBtn;
  std::shared_ptr<views::Button> qxs_height_cmButton;
  std::shared_ptr<views::Button> qxs_height_ftButton;
  std::shared_ptr<views::Label> qxs_heightValueLabel;
  std::shared_ptr<Tavrillon_RulesDialstrip> qxs_heightDialstrip;
  std::shared_ptr<Tavrillon_RulesDialstrip_FT> qxs_heightDialstrip_ft;
  std::shared_ptr<views::Button> qxs_weight_kgButton;
  std::shared_ptr<views::Button> qxs_weight_lbsButton;
  std::shared_ptr<views::Label> qxs_weightValueLabel;
  std::shared_ptr<Tavrillon_RulesDialstrip> qxs_weightDialstrip;
  std::shared_ptr<Tavrillon_RulesDialstrip> qxs_weightDialstrip_lbs;
  Tavrillon_RulesDialstrip::Configuration qxs_height_cm_config;
  Tavrillon_RulesDialstrip::Configuration qxs_weight_kg_config;
  Tavrillon_RulesDialstrip::Configuration qxs_weight_lbs_config;
  // The user has moved a height ruler / a weight ruler at least once.
  bool qxs_isHaveHeight = false;
  bool qxs_isHaveWeight = false;

  static constexpr std::int64_t kPresetCentimetres = 180;
  static constexpr std::int64_t kPresetInches = 60;
  static constexpr std::int64_t kPresetKilograms = 80;
  static constexpr std::int64_t kPresetPounds = 150;
  static constexpr double kPresetDelay = 0.1;

 private:
  std::shared_ptr<Tavrillon_QuestionViewController_B_3> self();
  void heightChanged(std::int64_t value, bool inches);
  void weightChanged(std::int64_t value, bool pounds);
  void presetRulers();
  // Pushes the result page; once begun the page takes no further Save or Skip taps.
  void leave(double bmi, bool measured);

  std::shared_ptr<views::ScrollView> scrollView_;
  views::TimerHandle presetTimer_;
  bool leaving_ = false;
};
