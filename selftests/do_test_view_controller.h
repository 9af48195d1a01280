#pragma once

#include <memory>
#include <vector>

#include "platform/views/label.h"
#include "selftests/highlight_border.h"
#include "selftests/test_type.h"
#include "ui/base_view_controller.h"

// Runs one self-test: its questions one at a time under a counter and a progress bar, one answer
// per question, the points added up; the last answer opens the result screen with the sum. A
// run always starts at the first question with a sum of 0 and is lost when the screen is left.
// Openers set `type` and push the screen.
class Tavrillon_DoTestViewController : public Tavrillon_BaseViewController {
 public:
  const char* className() const override { return "Tavrillon_DoTestViewController"; }

  void viewDidLoad() override;
  void setupUI();
  // The question at `index` with its answer buttons.
  void showQuestion();
  // Every answer button's action.
  void subBtnClick(views::Button& sender);

  std::shared_ptr<views::Label> numberLB;
  std::shared_ptr<views::View> qxs_progressBackgroundView;
  std::shared_ptr<views::View> qxs_progressView;
  std::shared_ptr<views::Label> titleLB;
  std::vector<std::shared_ptr<Tavrillon_HighlightBorderButton>> buttons;
  Tavrillon_TestType type = Tavrillon_TestType::Insomnia_diagnosis;
  int index = 0;
  int scoreValue = 0;

  // The answer button's height for an answer text as stored (design points are divided by
  // layoutScale).
  static double answerButtonHeight(std::string_view answer);
  static constexpr double kProgressWidth = 260;

 private:
  void setProgress(double width);
  void handOver();
  // Set once the last answer is taken: later taps on the buttons still on screen count nothing.
  bool finished_ = false;
};
