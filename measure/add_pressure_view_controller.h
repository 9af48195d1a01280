#pragma once

#include <memory>
#include <string>
#include <vector>

#include "measure/entry_view_controller.h"
#include "records/pressure_model.h"

// The blood-pressure entry screen: systolic, diastolic and pulse on three wheels. Save checks
// the reading, stores it in the pressure cache, hands it to the health store and opens its
// result screen. The home screen pushes it. Main thread only.
class Tavrillon_AddPressureViewController : public Tavrillon_EntryWheelViewController {
 public:
  Tavrillon_AddPressureViewController();
  const char* className() const override { return "Tavrillon_AddPressureViewController"; }

  void viewDidLoad() override;

  // The Save button's action.
  void qxs_toNextStepClick() override { savePressure(); }
  void savePressure();

  // ---- the wheels ----
  int numberOfRowsInComponent(picker::PickerView& picker, int component) override;
  std::optional<std::string> titleForRow(picker::PickerView& picker, int row,
                                         int component) override;
  void didSelectRow(picker::PickerView& picker, int row, int component) override;

  // The reading being entered, made with the screen: its time is the moment the screen opened.
  std::shared_ptr<Tavrillon_PressureModel_QX> qxs_pressure_model =
      std::make_shared<Tavrillon_PressureModel_QX>();
  std::shared_ptr<picker::PickerView> qxs_myPicker_sys;
  std::shared_ptr<picker::PickerView> qxs_myPicker_dia;
  std::shared_ptr<picker::PickerView> qxs_myPicker_pul;
  std::vector<std::string> qxs_myValues_sys;
  std::vector<std::string> qxs_myValues_dia;
  std::vector<std::string> qxs_myValues_pul;
  std::shared_ptr<views::View> qxs_cardView;
  std::shared_ptr<views::Button> qxs_saveBtn;

  static constexpr const char* kInvalidToast = "Please enter a valid blood pressure value";

 private:
  void setupUI();
  const std::vector<std::string>* valuesOf(const picker::PickerView& picker) const;
};
