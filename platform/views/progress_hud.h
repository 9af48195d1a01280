#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/views/animation.h"
#include "platform/views/label.h"
#include "platform/views/view.h"

namespace views {

// How the box behind the text is painted: frosted (its colour over a light veil, as the phone
// does by default) or one solid colour.
enum class ProgressHUDBezelStyle { translucent, solidColor };

// A small overlay that puts a text in a rounded box over a view: it covers the view it is added
// to, fades in, and once hidden (at once or after a delay) fades out and takes itself away. By
// default it takes the touches that fall on it; with user interaction off on it, they pass
// through to what lies beneath. Main thread only.
class ProgressHUD : public View {
 public:
  static constexpr double kAnimationDuration = 0.3;
  // Between the box's edges and the label, and between the box and the overlay's edges.
  static constexpr double kMargin = 20;
  static constexpr double kCornerRadius = 5;

  // An overlay as large as `view`, added on top of its subviews and shown.
  static std::shared_ptr<ProgressHUD> showHUDAddedTo(const std::shared_ptr<View>& view,
                                                     bool animated);
  static std::shared_ptr<ProgressHUD> make(const Rect& frame = {});
  explicit ProgressHUD(const Rect& frame = {});
  const char* className() const override { return "ProgressHUD"; }

  // Fills the overlay, clear.
  const std::shared_ptr<View>& backgroundView() const { return background_; }
  // The box around the label.
  const std::shared_ptr<View>& bezelView() const { return bezel_; }
  const std::shared_ptr<Label>& label() const { return label_; }

  ProgressHUDBezelStyle bezelStyle() const { return bezelStyle_; }
  void setBezelStyle(ProgressHUDBezelStyle style);
  const Color& bezelColor() const { return bezelColor_; }
  void setBezelColor(const Color& color);

  // Where the box's centre lies from the overlay's centre. The box is kept kMargin inside the
  // overlay's edges however far the offset reaches.
  Point offset() const { return offset_; }
  void setOffset(Point offset);

  // Once hidden, the overlay leaves its superview (true by default).
  bool removeFromSuperViewOnHide = true;
  // Runs once the overlay is hidden (after it has left its superview).
  std::function<void()> completionBlock;

  void showAnimated(bool animated);
  void hideAnimated(bool animated);
  // Hides after `delay` seconds on the run loop's clock; a later show or hide replaces it.
  void hideAnimated(bool animated, double delay);
  // Shown, or on its way in.
  bool isShowing() const { return showing_; }

  void layoutSubviews() override;

 private:
  void build();
  void applyBezelLook();
  void done();

  std::shared_ptr<View> background_;
  std::shared_ptr<View> bezel_;
  std::shared_ptr<Label> label_;
  ProgressHUDBezelStyle bezelStyle_ = ProgressHUDBezelStyle::translucent;
  Color bezelColor_ = Color::rgb255(204, 204, 204, 1);
  Point offset_;
  bool showing_ = false;
  // Tells a fade that finished late from the current one.
  std::uint64_t generation_ = 0;
  TimerHandle hideTimer_;
};

}  // namespace views
