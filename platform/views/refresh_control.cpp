#include "platform/views/refresh_control.h"

#include <algorithm>

#include "platform/views/button.h"
#include "platform/views/scroll_view.h"

namespace views {

RefreshControl::RefreshControl() : Control(Rect{0, 0, 0, kHeight}) {
  spinner_ = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::medium);
  spinner_->setHidesWhenStopped(false);
  titleLabel_ = Label::make();
  titleLabel_->setFont(Font::system(13));
  titleLabel_->setTextAlignment(TextAlignment::center);
  titleLabel_->setHidden(true);
}

void RefreshControl::layoutSubviews() {
  if (spinner_->superview().get() != this) {
    addSubview(spinner_);
    addSubview(titleLabel_);
  }
  Rect b = bounds();
  Size s = spinner_->intrinsicContentSize();
  double titleH = title_ ? 18 : 0;
  double top = (b.height() - s.height - titleH) / 2;
  spinner_->setFrame({b.midX() - s.width / 2, top, s.width, s.height});
  titleLabel_->setFrame({0, top + s.height + 2, b.width(), titleH});
}

void RefreshControl::tintColorDidChange() {
  spinner_->setColor(tintColor());
}

void RefreshControl::setAttributedTitle(std::optional<AttributedString> title) {
  title_ = std::move(title);
  titleLabel_->setAttributedText(title_);
  titleLabel_->setHidden(!title_);
  setNeedsLayout();
}

void RefreshControl::pulled(double distance) {
  if (refreshing_) return;
  // The spinner fades in as the content is pulled towards the trigger.
  spinner_->setAlpha(std::clamp(distance / kTriggerDistance, 0.0, 1.0));
}

void RefreshControl::start(bool sendEvent) {
  if (refreshing_) return;
  refreshing_ = true;
  spinner_->setAlpha(1);
  spinner_->startAnimating();
  if (auto s = scrollView_.lock()) s->refreshControlStateChanged();
  if (sendEvent) sendActions(control_event::valueChanged);
}

void RefreshControl::beginRefreshing() {
  start(false);
}

void RefreshControl::endRefreshing() {
  if (!refreshing_) return;
  refreshing_ = false;
  spinner_->stopAnimating();
  spinner_->setAlpha(0);
  if (auto s = scrollView_.lock()) s->refreshControlStateChanged();
}

}  // namespace views
