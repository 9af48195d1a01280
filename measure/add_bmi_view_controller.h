#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "measure/entry_view_controller.h"
#include "platform/views/layout_constraint.h"
#include "records/bmi_model.h"
#include "ui/bmi_unit_alert_view.h"
#include "ui/numeric_text_field_view.h"

// The BMI entry screen: height and weight typed in metric units (cm, kg) or imperial ones
// (feet and inches, pounds), by the unit setting the Units sheet writes. Save checks the entry,
// stores a BMI record (never written to the health store) and opens its result screen. The home
// screen pushes it. Main thread only.
class Tavrillon_AddBMIViewController : public Tavrillon_EntryViewController {
 public:
  Tavrillon_AddBMIViewController();
  const char* className() const override { return "Tavrillon_AddBMIViewController"; }

  void viewDidLoad() override;

  void setupUI();
  // Labels, placeholders, maxima and the card's height for the stored unit system; clears the
  // height and weight fields.
  void applyUnit();
  // The Units button's action.
  void qxs_unitBtnClick() { showUnitSheet(); }
  void showUnitSheet();
  // The Save button's action.
  void qxs_toNextStepClick() override { saveBMI(); }
  void saveBMI();

  // The record being entered, made with the screen: its time is the moment the screen opened.
  std::shared_ptr<Tavrillon_BMIModel_QX> qxs_bmiModel = std::make_shared<Tavrillon_BMIModel_QX>();
  std::shared_ptr<views::LayoutConstraint> qxs_heightConstraint;
  std::shared_ptr<views::View> qxs_heightCardView;
  std::shared_ptr<views::Label> qxs_height_myTitleLabel;
  std::shared_ptr<Tavrillon_NumericTextFieldView> qxs_height_textField;
  std::shared_ptr<views::Label> qxs_height_unitLabel;
  std::shared_ptr<Tavrillon_NumericTextFieldView> qxs_height_textFieldTwo;
  std::shared_ptr<views::Label> qxs_height_unitLabelTwo;
  std::shared_ptr<views::Label> qxs_weight_myTitleLabel;
  std::shared_ptr<Tavrillon_NumericTextFieldView> qxs_weight_textField;
  std::shared_ptr<views::Label> qxs_weight_unitLabel;
  std::shared_ptr<views::Button> qxs_unitBtn;
  std::shared_ptr<views::Button> qxs_saveBtn;
  // The sheet while it is up.
  std::weak_ptr<Tavrillon_BMIUnit_AlertView> qxs_unitSheet;

  static constexpr const char* kEmptyToast = "Please enter a valid value";
  static constexpr const char* kRangeToast = "Please enter valid body height or weight.";
  static constexpr double kMetricCardHeight = 121;
  static constexpr double kImperialCardHeight = 242;
  // The least height, in centimetres, and weights, in kilograms and pounds, a Save takes.
  static constexpr double kMinimumHeight = 50;
  static constexpr double kMinimumKilograms = 10;
  static constexpr double kMinimumPounds = 22;

  // The height and weight a Save would store from the fields' texts in the given units, or
  // the toast that refuses them.
  struct Entry {
    double heightCm = 0;
    double weightKg = 0;
  };
  static std::variant<Entry, const char*> readEntry(bool metric, const std::string& height,
                                                    const std::string& inches,
                                                    const std::string& weight);

 private:
  std::shared_ptr<Tavrillon_NumericTextFieldView> makeField(double leftWidth, double leftHeight);
  std::shared_ptr<views::Label> makeLabel(const std::string& text, double size,
                                          views::FontWeight weight, views::Color color);
};
