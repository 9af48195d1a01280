#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/picker/picker_view.h"
#include "platform/views/button.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "selftests/test_type.h"
#include "ui/base_view_controller.h"

// The heart-age test: the user's age on a wheel, then the ten two-answer questions of the
// heart_age test one at a time, each answer's points added to the age, and a last page whose
// "Measure" opens the camera measuring screen with that heart age and the age preset on a record
// marked as a heart-age record. Nothing is stored here; leaving the screen drops the answers.
// The test tab pushes it. Main thread only.
class Tavrillon_TestHeartAgeViewController : public Tavrillon_BaseViewController,
                                             public picker::PickerViewDataSource,
                                             public picker::PickerViewDelegate {
 public:
  const char* className() const override { return "Tavrillon_TestHeartAgeViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void setupUI();

  // The main button's action: "Next" on the age page, "Measure" on the last page.
  void qxs_mainBtnClick() { goNext(); }
  // Every answer button's action.
  void subBtnClick(views::Button& sender);
  // The page step, after the main button and after every answer.
  void goNext();
  // The wheel came to rest on `row`.
  void ageWheelDidSelectRow(int row);

  // ---- the wheel ----
  int numberOfRowsInComponent(picker::PickerView&, int component) override;
  std::optional<std::string> titleForRow(picker::PickerView&, int row, int component) override;
  std::optional<double> rowHeightForComponent(picker::PickerView&, int component) override;
  void styleLabel(picker::PickerView&, views::Label& label, int row, int component,
                  bool highlighted) override;
  void didSelectRow(picker::PickerView&, int row, int component) override;

  std::vector<std::string> dataSource;
  std::shared_ptr<views::View> qxs_tipView;
  std::shared_ptr<views::Label> qxs_topicTitleLabel;
  std::vector<std::shared_ptr<views::Button>> buttons;
  std::shared_ptr<views::View> uvu_pickBGView;
  std::shared_ptr<picker::PickerView> qxs_ageDialstrip;
  std::shared_ptr<views::ImageView> endImg;
  std::shared_ptr<views::Button> qxs_mainBtn;
  Tavrillon_TestType type = Tavrillon_TestType::heart_age;
  // -1 the age page, 0 ... 9 the questions, 10 the last page.
  int index = -1;
  // The current page's answer; -1 while none is chosen.
  int selectedIndex = 0;
  // The running heart age: the wheel's age plus the points of the answers given so far.
  int heartAge = 0;
  int actualAge = 0;

  // The heart age a record is handed with: a test that adds up to no years or fewer still
  // belongs to the user, and a record without a heart age of at least 1 counts as none.
  static int handedOverHeartAge(int heartAge);

  static constexpr int kOldestAge = 150;
  static constexpr int kInitialRow = 18;
  static constexpr double kRowHeight = 50;

 private:
  void advance();
  void showCompletionPage();
  void openMeasuringScreen();
  void removeAnswerButtons();
  void addAnswerButtons();
  // Set by "Measure" and cleared when the screen appears again, so that a second quick tap
  // does not open a second measuring screen behind the first.
  bool measuring_ = false;
};
