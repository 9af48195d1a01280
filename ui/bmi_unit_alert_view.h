#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/views/button.h"
#include "platform/views/gesture_recognizer.h"
#include "platform/views/view.h"

// The bottom sheet that chooses the unit system of body measurements: SI or imperial. The first
// tap closes it: a row stores its index in the unit setting, the dimmed area stores nothing, and
// both then run `qxs_complete`. Built and shown once. Main thread only.
class Tavrillon_BMIUnit_AlertView : public views::View {
 public:
  // Builds the sheet over `frame` and starts the panel's slide-in.
  static std::shared_ptr<Tavrillon_BMIUnit_AlertView> make(const gfx::Rect& frame);

  struct PassKey {
   private:
    PassKey() = default;
    friend class Tavrillon_BMIUnit_AlertView;
  };
  Tavrillon_BMIUnit_AlertView(PassKey, const gfx::Rect& frame);

  const char* className() const override { return "Tavrillon_BMIUnit_AlertView"; }

  std::shared_ptr<views::View> qxs_alertContentView;
  // The two selection marks, in row order.
  std::vector<std::shared_ptr<views::Button>> buttons;
  std::function<void()> qxs_complete;

  // The rows' tap action.
  void qxs_unitSelectViewClick(views::GestureRecognizer& recognizer);
  // The dimmed area's tap action.
  void qxs_closeClearViewClick();

  void layoutSubviews() override;

 private:
  void build();
  void close();

  std::shared_ptr<views::View> dismissArea_;
  std::vector<std::shared_ptr<views::View>> rows_;
  std::vector<std::shared_ptr<views::Label>> rowLabels_;
  std::shared_ptr<views::Label> titleLabel_;
};
