#include "platform/views/progress_hud.h"

#include <algorithm>

namespace views {

namespace {

// A frosted box lets a little of what lies beneath show through.
constexpr double kTranslucentAlpha = 0.8;
constexpr double kLargeHeight = 1e6;

}  // namespace

std::shared_ptr<ProgressHUD> ProgressHUD::make(const Rect& frame) {
  auto hud = std::make_shared<ProgressHUD>(frame);
  hud->build();
  return hud;
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(const std::shared_ptr<View>& view,
                                                         bool animated) {
  if (!view) return nullptr;
  auto hud = make(view->bounds());
  view->addSubview(hud);
  hud->showAnimated(animated);
  return hud;
}

ProgressHUD::ProgressHUD(const Rect& frame) : View(frame) {}

void ProgressHUD::build() {
  setBackgroundColor(Color::clear());
  setHidden(true);

  background_ = View::make(bounds());
  background_->setBackgroundColor(Color::clear());
  addSubview(background_);

  bezel_ = View::make();
  bezel_->layer().setCornerRadius(kCornerRadius);
  bezel_->setClipsToBounds(true);
  addSubview(bezel_);

  label_ = Label::make();
  label_->setFont(Font::system(16, FontWeight::bold));
  label_->setTextColor(Color::white(0, 0.7));
  label_->setTextAlignment(TextAlignment::center);
  bezel_->addSubview(label_);

  applyBezelLook();
}

void ProgressHUD::setBezelStyle(ProgressHUDBezelStyle style) {
  bezelStyle_ = style;
  applyBezelLook();
}

void ProgressHUD::setBezelColor(const Color& color) {
  bezelColor_ = color;
  applyBezelLook();
}

void ProgressHUD::applyBezelLook() {
  if (!bezel_) return;
  Color c = bezelColor_;
  if (bezelStyle_ == ProgressHUDBezelStyle::translucent) c.a *= kTranslucentAlpha;
  bezel_->setBackgroundColor(c);
}

void ProgressHUD::setOffset(Point offset) {
  offset_ = offset;
  setNeedsLayout();
}

void ProgressHUD::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  background_->setFrame(b);

  const double maxLabelWidth = std::max(0.0, b.size.width - 4 * kMargin);
  Size text = label_->text().empty() && !label_->attributedText()
                  ? Size{0, 0}
                  : label_->sizeThatFits({maxLabelWidth, kLargeHeight});
  text.width = std::min(text.width, maxLabelWidth);
  const Size box{text.width + 2 * kMargin, text.height + 2 * kMargin};

  // The box stays kMargin inside the overlay, wherever the offset would put it.
  const double halfFreeX = std::max(0.0, (b.size.width - box.width) / 2 - kMargin);
  const double halfFreeY = std::max(0.0, (b.size.height - box.height) / 2 - kMargin);
  const Point centre{b.size.width / 2 + std::clamp(offset_.x, -halfFreeX, halfFreeX),
                     b.size.height / 2 + std::clamp(offset_.y, -halfFreeY, halfFreeY)};
  bezel_->setFrame({{centre.x - box.width / 2, centre.y - box.height / 2}, box});
  label_->setFrame({{kMargin, kMargin}, text});
}

void ProgressHUD::showAnimated(bool animated) {
  hideTimer_.reset();
  ++generation_;
  showing_ = true;
  setHidden(false);
  if (auto parent = superview()) parent->bringSubviewToFront(this);
  if (!animated) {
    setAlpha(1);
    return;
  }
  View::performWithoutAnimation([this] { setAlpha(0); });
  View::animate(kAnimationDuration, [this] { setAlpha(1); });
}

void ProgressHUD::hideAnimated(bool animated) {
  hideTimer_.reset();
  if (!showing_) return;
  showing_ = false;
  const std::uint64_t generation = ++generation_;
  if (!animated) {
    done();
    return;
  }
  std::weak_ptr<View> weak = weakSelf();
  View::animate(
      kAnimationDuration, [this] { setAlpha(0); },
      [weak, generation](bool) {
        // The overlay may leave its superview here, which may be its last owner: the lock keeps
        // it alive until done() has returned.
        auto self = std::static_pointer_cast<ProgressHUD>(weak.lock());
        if (self && self->generation_ == generation) self->done();
      });
}

void ProgressHUD::hideAnimated(bool animated, double delay) {
  std::weak_ptr<View> weak = weakSelf();
  hideTimer_ = scheduleOnce(delay, [weak, animated] {
    if (auto self = std::static_pointer_cast<ProgressHUD>(weak.lock())) {
      self->hideAnimated(animated);
    }
  });
}

void ProgressHUD::done() {
  auto keep = self();
  setHidden(true);
  setAlpha(0);
  if (removeFromSuperViewOnHide) removeFromSuperview();
  if (auto block = completionBlock) block();
}

}  // namespace views
