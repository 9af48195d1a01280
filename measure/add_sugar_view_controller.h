#pragma once

#include <memory>
#include <string>
#include <vector>

#include "measure/entry_view_controller.h"
#include "records/sugar_model.h"

// The blood-sugar entry screen: one wheel of readings from 0.0 to 35.0 mmol/L. Save stores the
// reading in the sugar cache, hands it to the health store and opens its result screen. The
// home screen pushes it. Main thread only.
class Tavrillon_AddSugarViewController : public Tavrillon_EntryWheelViewController {
 public:
  Tavrillon_AddSugarViewController();
  const char* className() const override { return "Tavrillon_AddSugarViewController"; }

  void viewDidLoad() override;

  // The Save button's action.
  void qxs_toNextStepClick() override { saveSugar(); }
  void saveSugar();

  // ---- the wheel ----
  int numberOfRowsInComponent(picker::PickerView& picker, int component) override;
  std::optional<std::string> titleForRow(picker::PickerView& picker, int row,
                                         int component) override;
  void didSelectRow(picker::PickerView& picker, int row, int component) override;

  // "0.0", "0.1" ... "35.0": tenths written from whole numbers, so every row reads exactly.
  std::vector<std::string> qxs_dataSource;
  // The reading being entered, made with the screen: its time is the moment the screen opened.
  std::shared_ptr<Tavrillon_SugarModel_QX> qxs_sugarModel =
      std::make_shared<Tavrillon_SugarModel_QX>();
  std::shared_ptr<picker::PickerView> qxs_myPicker_sugar;
  std::shared_ptr<views::View> qxs_cardView;
  std::shared_ptr<views::Label> qxs_unitLabel;
  std::shared_ptr<views::Button> qxs_saveBtn;

  static constexpr int kRowCount = 351;
  static constexpr int kInitialRow = 40;

 private:
  void setupUI();
};
