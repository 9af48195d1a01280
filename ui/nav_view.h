#pragma once

#include <functional>
#include <memory>

#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/view.h"

// The application's own navigation bar, placed across the top of every pushed screen: a back
// button at the left and a bold title above a 44-point bar at the bottom of the view. A back tap
// runs the owner's block; owners capture themselves weakly in it.
class Tavrillon_NavView : public views::View {
 public:
  static std::shared_ptr<Tavrillon_NavView> make(const views::Rect& frame);
  explicit Tavrillon_NavView(const views::Rect& frame);
  const char* className() const override { return "Tavrillon_NavView"; }

  // The back button's action: runs the block when one is set.
  void qxs_myBackBtnClick();

  // A result's question-mark button ("qxs_rightButton"), 44 points square at the trailing end of
  // the bar, running `action` on a tap; owners capture themselves weakly in it.
  std::shared_ptr<views::Button> addQuestionButton(std::function<void()> action);
  // Ends the title before `item`, a view in the bar at its trailing end. The title takes the
  // width from beside the back button to the bar's end or such an item; a longer one shrinks, to
  // 0.8 of its size at most, before it is cut.
  void keepTitleClearOf(const std::shared_ptr<views::View>& item);

  std::shared_ptr<views::View> qxs_myNavView;
  std::shared_ptr<views::Button> qxs_myBackBtn;
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::function<void()> qxs_myBackBtnClickBlock;

 private:
  void build();
};
