#pragma once

#include <functional>
#include <memory>

#include "home/info_food_type.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "platform/views/view.h"

// A food's card over the whole screen: the screen dimmed, a white card slid up from the bottom
// with the food's picture, name, category chip and what it is good for. A tap on the dimmed area
// above the card closes it at once; taps on the card do nothing. Its window owns it while it is
// shown. Main thread only.
class Tavrillon_InfoFood_AlertView : public views::View {
  struct PassKey {};

 public:
  // Builds the card and starts its slide-in; the strip passes the full screen.
  static std::shared_ptr<Tavrillon_InfoFood_AlertView> make(const views::Rect& frame);
  Tavrillon_InfoFood_AlertView(PassKey, const views::Rect& frame) : views::View(frame) {}
  const char* className() const override { return "Tavrillon_InfoFood_AlertView"; }

  void configure(Tavrillon_InfoFoodType food);
  // The dimmed area's tap: removes the pop-up, then calls complete.
  void qxs_closeClearViewClick();

  std::shared_ptr<views::ImageView> qxs_imageView;
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Label> qxs_fruitsLabel;
  std::shared_ptr<views::Label> qxs_descLabel;
  std::shared_ptr<views::View> qxs_alertContentView;
  // The tap area above the card.
  std::shared_ptr<views::View> qxs_closeClearView;
  // Called after the pop-up closed.
  std::function<void()> complete;

  // Behind a food's picture until the picture is set, here and on the strip's tiles.
  static gfx::Color placeholderColor() { return gfx::Color::rgb255(255, 128, 0); }

  // In design points.
  static constexpr double kCardHeight = 570;
  static constexpr double kSlideDistance = 492;
  static constexpr double kSlideDuration = 0.3;

 private:
  void setupUI();
};
