#include "platform/views/button.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/views/shape_layer.h"

namespace views {

// ---- button ----

Button::Button(ButtonType type, const Rect& frame) : Control(frame), type_(type) {}

std::string Button::description() const {
  std::string base = View::description();
  base.pop_back();
  if (auto t = currentTitle()) base += "; title = '" + *t + "'";
  return base + ">";
}

template <class T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& m, unsigned state) {
  auto it = m.find(state);
  if (it != m.end()) return it->second;
  // Highlighted-and-selected falls back to selected, then to normal.
  if ((state & control_state::selected) != 0) {
    it = m.find(control_state::selected);
    if (it != m.end()) return it->second;
  }
  it = m.find(control_state::normal);
  if (it != m.end()) return it->second;
  return std::nullopt;
}

void Button::setTitle(std::optional<std::string> t, unsigned state) {
  if (t)
    titles_[state] = *t;
  else
    titles_.erase(state);
  refresh();
}
std::optional<std::string> Button::title(unsigned state) const {
  return lookup(titles_, state);
}
void Button::setAttributedTitle(std::optional<AttributedString> t, unsigned state) {
  if (t)
    attributedTitles_[state] = *t;
  else
    attributedTitles_.erase(state);
  refresh();
}
void Button::setTitleColor(std::optional<Color> c, unsigned state) {
  if (c)
    titleColors_[state] = *c;
  else
    titleColors_.erase(state);
  refresh();
}
std::optional<Color> Button::titleColor(unsigned state) const {
  return lookup(titleColors_, state);
}
void Button::setImage(ImageRef image, unsigned state) {
  if (image)
    images_[state] = std::move(image);
  else
    images_.erase(state);
  refresh();
}
ImageRef Button::image(unsigned state) const {
  return lookup(images_, state).value_or(nullptr);
}
void Button::setBackgroundImage(ImageRef image, unsigned state) {
  if (image)
    backgrounds_[state] = std::move(image);
  else
    backgrounds_.erase(state);
  refresh();
}
ImageRef Button::backgroundImage(unsigned state) const {
  return lookup(backgrounds_, state).value_or(nullptr);
}

std::optional<std::string> Button::currentTitle() const {
  if (auto a = lookup(attributedTitles_, state())) return a->string();
  return lookup(titles_, state());
}

Color Button::currentTitleColor() const {
  if (auto c = lookup(titleColors_, state())) {
    if (type_ == ButtonType::system && isHighlighted() &&
        !titleColors_.count(control_state::highlighted))
      return c->withAlpha(c->a * 0.2);
    return *c;
  }
  if (type_ == ButtonType::system) {
    if (!isEnabled()) return Color::white(0.6, 0.5);
    Color t = tintColor();
    return isHighlighted() ? t.withAlpha(0.2) : t;
  }
  return Color::white();
}

ImageRef Button::currentImage() const {
  return image(state());
}
ImageRef Button::currentBackgroundImage() const {
  return backgroundImage(state());
}

std::shared_ptr<Label> Button::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = Label::make();
    titleLabel_->setFont(Font::system(type_ == ButtonType::system ? 15 : 18));
    titleLabel_->setTextAlignment(TextAlignment::center);
    titleLabel_->setLineBreakMode(LineBreakMode::byTruncatingMiddle);
    addSubview(titleLabel_);
    refresh();
  }
  return titleLabel_;
}

std::shared_ptr<ImageView> Button::imageView() {
  if (!imageView_) {
    imageView_ = ImageView::make();
    imageView_->setContentMode(ContentMode::center);
    addSubview(imageView_);
    refresh();
  }
  return imageView_;
}

void Button::setContentEdgeInsets(const EdgeInsets& e) {
  contentInsets_ = e;
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}
void Button::setTitleEdgeInsets(const EdgeInsets& e) {
  titleInsets_ = e;
  setNeedsLayout();
}
void Button::setImageEdgeInsets(const EdgeInsets& e) {
  imageInsets_ = e;
  setNeedsLayout();
}

void Button::stateDidChange() {
  refresh();
}
void Button::tintColorDidChange() {
  refresh();
}

void Button::refresh() {
  if (weak_from_this().expired()) return;
  unsigned s = state();
  std::optional<AttributedString> attributed = lookup(attributedTitles_, s);
  std::optional<std::string> t = lookup(titles_, s);
  if ((t || attributed) && !titleLabel_) {
    titleLabel();
    return;
  }
  if (titleLabel_) {
    if (attributed)
      titleLabel_->setAttributedText(*attributed);
    else
      titleLabel_->setText(t.value_or(""));
    titleLabel_->setTextColor(currentTitleColor());
    titleLabel_->setHidden(!t && !attributed);
  }
  ImageRef img = currentImage();
  if (img && !imageView_) {
    imageView();
    return;
  }
  if (imageView_) {
    imageView_->setImage(img);
    imageView_->setHidden(!img);
    imageView_->setTintColor(type_ == ButtonType::system ? std::optional<Color>(currentTitleColor())
                                                         : std::nullopt);
  }
  ImageRef bg = currentBackgroundImage();
  if (bg && !backgroundView_) {
    backgroundView_ = ImageView::make();
    insertSubview(backgroundView_, 0);
  }
  if (backgroundView_) {
    backgroundView_->setImage(bg);
    backgroundView_->setHidden(!bg);
  }
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

Size Button::titleSize() const {
  if (!titleLabel_ || titleLabel_->isHidden()) return {0, 0};
  return titleLabel_->sizeThatFits({0, 0});
}

Size Button::imageSize() const {
  ImageRef img = currentImage();
  return img ? img->size() : Size{0, 0};
}

Size Button::sizeThatFits(Size) const {
  Size t = titleSize(), i = imageSize();
  double w = t.width + i.width + contentInsets_.left + contentInsets_.right;
  double h = std::max(t.height, i.height) + contentInsets_.top + contentInsets_.bottom;
  if (type_ == ButtonType::system && t.height == 0 && i.height == 0) h = std::max(h, 30.0);
  return {w, h};
}

Size Button::intrinsicContentSize() const {
  return sizeThatFits({0, 0});
}

void Button::layoutSubviews() {
  Rect b = bounds();
  if (backgroundView_) backgroundView_->setFrame(b);
  Rect content = b.inset(contentInsets_);
  Size t = titleSize(), i = imageSize();
  // Titles shrink to what is left beside the image and inside their own insets; one that may
  // take several lines wraps there instead of being cut.
  const double titleRoom =
      std::max(0.0, content.width() - i.width - titleInsets_.left - titleInsets_.right);
  if (t.width > titleRoom) {
    t.width = titleRoom;
    if (titleLabel_->numberOfLines() != 1)
      t.height = titleLabel_->sizeThatFits({titleRoom, 0}).height;
  }
  double groupW = t.width + i.width;
  double x0;
  switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::left:
    case ContentHorizontalAlignment::leading:
    case ContentHorizontalAlignment::fill:
      x0 = content.x();
      break;
    case ContentHorizontalAlignment::right:
    case ContentHorizontalAlignment::trailing:
      x0 = content.maxX() - groupW;
      break;
    case ContentHorizontalAlignment::center:
    default:
      x0 = content.x() + (content.width() - groupW) / 2;
      break;
  }
  auto yFor = [&](double h) {
    switch (contentVerticalAlignment()) {
      case ContentVerticalAlignment::top:
        return content.y();
      case ContentVerticalAlignment::bottom:
        return content.maxY() - h;
      case ContentVerticalAlignment::fill:
        return content.y();
      case ContentVerticalAlignment::center:
        break;
    }
    return content.y() + (content.height() - h) / 2;
  };
  if (imageView_) {
    Rect r{x0, yFor(i.height), i.width, i.height};
    if (contentVerticalAlignment() == ContentVerticalAlignment::fill)
      r.size.height = content.height();
    imageView_->setFrame(r.inset(imageInsets_));
  }
  if (titleLabel_) {
    double th =
        contentVerticalAlignment() == ContentVerticalAlignment::fill ? content.height() : t.height;
    double tw =
        contentHorizontalAlignment() == ContentHorizontalAlignment::fill ? titleRoom : t.width;
    // The insets move the title; only the vertical ones take from its height.
    Rect r{x0 + i.width + titleInsets_.left, yFor(th) + titleInsets_.top, tw,
           std::max(0.0, th - titleInsets_.top - titleInsets_.bottom)};
    titleLabel_->setFrame(r);
  }
}

// ---- switch ----

Switch::Switch(const Rect& frame) : Control(Rect{frame.origin, {51, 31}}) {}

void Switch::setFrame(const Rect& f) {
  Control::setFrame({f.origin, {51, 31}});
}

void Switch::setOn(bool on, bool animated) {
  if (on == on_) return;
  on_ = on;
  apply(animated);
}

void Switch::setOnTintColor(const Color& c) {
  onTint_ = c;
  apply(false);
}
void Switch::setThumbTintColor(const Color& c) {
  thumbTint_ = c;
  apply(false);
}

void Switch::apply(bool animated) {
  if (weak_from_this().expired()) return;
  if (!thumb_) {
    thumb_ = View::make({2, 2, 27, 27});
    thumb_->setUserInteractionEnabled(false);
    thumb_->layer().setCornerRadius(13.5);
    thumb_->layer().setShadowOpacity(0.25);
    thumb_->layer().setShadowRadius(2);
    thumb_->layer().setShadowOffset({0, 2});
    addSubview(thumb_);
    layer().setCornerRadius(15.5);
  }
  auto change = [this] {
    setBackgroundColor(on_ ? onTint_ : offTrack_);
    thumb_->setBackgroundColor(thumbTint_);
    thumb_->setFrame({on_ ? 22.0 : 2.0, 2, 27, 27});
  };
  if (animated)
    View::animate(0.25, change);
  else
    View::performWithoutAnimation(change);
}

void Switch::layoutSubviews() {
  if (!thumb_) apply(false);
}

void Switch::touchesEnded(const TouchSet& touches, const Event& event) {
  bool inside =
      !touches.empty() &&
      bounds().insetBy(-kTouchSlack, -kTouchSlack).contains(touches.front()->location(this));
  Control::touchesEnded(touches, event);
  if (inside && isEnabled()) {
    setOn(!on_, true);
    sendActions(control_event::valueChanged);
  }
}

// ---- activity indicator ----

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style)
    : View(Rect{{0, 0}, style == ActivityIndicatorStyle::large ? Size{37, 37} : Size{20, 20}}),
      style_(style) {
  setUserInteractionEnabled(false);
  setHidden(true);
}

Size ActivityIndicator::intrinsicContentSize() const {
  return style_ == ActivityIndicatorStyle::large ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicator::setHidesWhenStopped(bool h) {
  hidesWhenStopped_ = h;
  if (!animating_) setHidden(h);
}

void ActivityIndicator::setColor(const Color& c) {
  color_ = c;
  setNeedsDisplay();
}

void ActivityIndicator::startAnimating() {
  if (animating_) return;
  animating_ = true;
  setHidden(false);
  // Twelve discrete steps a second, for ever.
  auto spin = KeyframeAnimation::make("transform.rotation.z");
  spin->values.reserve(13);
  for (int i = 0; i <= 12; ++i)
    spin->values.emplace_back(std::in_place_type<double>, i * std::numbers::pi / 6);
  spin->calculationMode = CalculationMode::discrete;
  spin->duration = 1;
  spin->repeatCount = std::numeric_limits<double>::infinity();
  layer().addAnimation(spin, "spin");
}

void ActivityIndicator::stopAnimating() {
  if (!animating_) return;
  animating_ = false;
  layer().removeAnimation("spin");
  if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicator::draw(gfx::GraphicsContext& ctx, const Rect&) {
  Rect b = bounds();
  double r = std::min(b.width(), b.height()) / 2;
  Point c = b.center();
  double w = style_ == ActivityIndicatorStyle::large ? 3.5 : 2;
  ctx.setLineWidth(w);
  ctx.setLineCap(gfx::LineCap::round);
  for (int i = 0; i < 12; ++i) {
    double a = -std::numbers::pi / 2 + i * std::numbers::pi / 6;
    // The leading spoke is darkest; the ones behind it fade.
    double alpha = 1.0 - (11 - i) * 0.07;
    Path p;
    p.moveTo({c.x + std::cos(a) * r * 0.5, c.y + std::sin(a) * r * 0.5});
    p.lineTo({c.x + std::cos(a) * (r - w / 2), c.y + std::sin(a) * (r - w / 2)});
    ctx.setStrokeColor(color_.withAlpha(color_.a * alpha));
    ctx.stroke(p);
  }
}

}  // namespace views
