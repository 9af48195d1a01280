/*
 * Builds and lays out a top bar with a centred title, a back button and a thin bottom line. The
 * subviews are made once by build(), which the accessors, setItems and layoutSubviews call first;
 * setItems then fills them and asks for a new layout.
 */
#include "platform/views/navigation_bar.h"

#include <algorithm>

#include "platform/views/screen.h"

namespace views {

NavigationBar::NavigationBar() {
  setBackgroundColor(Color::white(0.97));
}

void NavigationBar::build() {
  if (title_) return;
  title_ = Label::make();
  title_->setFont(Font::system(17, FontWeight::semibold));
  title_->setTextAlignment(TextAlignment::center);
  addSubview(title_);
  back_ = Button::make(ButtonType::system);
  back_->setTitleColor(Color::systemBlue());
  back_->titleLabel()->setFont(Font::system(17));
  back_->setHidden(true);
  back_->addAction(control_event::touchUpInside, [this](Control&) {
    if (onBack) onBack();
  });
  addSubview(back_);
  hairline_ = View::make();
  hairline_->setBackgroundColor(Color::white(0, 0.3));
  addSubview(hairline_);
}

const std::shared_ptr<Label>& NavigationBar::titleLabel() {
  build();
  return title_;
}

const std::shared_ptr<Button>& NavigationBar::backButton() {
  build();
  return back_;
}

void NavigationBar::setItems(const std::optional<std::string>& title,
                             const std::optional<std::string>& backTitle) {
  build();
  title_->setText(title.value_or(""));
  back_->setHidden(!backTitle);
  if (backTitle) back_->setTitle("\u2039 " + *backTitle);
  setNeedsLayout();
}

void NavigationBar::layoutSubviews() {
  build();
  Rect b = bounds();
  // The content fills the bottom 44 points, so a bar 91 high puts it at y = 47.
  double top = b.height() - kContentHeight;
  Size backSize = back_->sizeThatFits({b.width() / 2, kContentHeight});
  back_->setFrame({8, top, std::min(backSize.width, b.width() / 3), kContentHeight});
  // Equal margins on both sides keep the title centred. At width 390, a back button wanting 150 is
  // capped at 130, ends at 138 and makes each margin 146, leaving the title 98.
  double side = std::max(80.0, back_->isHidden() ? 0.0 : back_->frame().maxX() + 8);
  title_->setFrame({side, top, std::max(0.0, b.width() - 2 * side), kContentHeight});
  double hair = 1 / Screen::main().scale();
  hairline_->setFrame({0, b.height() - hair, b.width(), hair});
}

}  // namespace views
