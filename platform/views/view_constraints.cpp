#include "platform/views/view.h"

#include <algorithm>

#include "platform/views/layout_engine.h"

// A view's constraints, its safe area and margins, and its layout guides.

namespace views {

// ---- constraints ----

void View::setTranslatesAutoresizingMaskIntoConstraints(bool t) {
  if (t == translates_) return;
  translates_ = t;
  if (hasNode() && node().registered) {
    node().intrinsicDirty = true;
    LayoutEngine::shared().markDirty();
    if (auto s = superview()) s->setNeedsLayout();
  }
}

std::optional<Rect> View::fixedLayoutFrame() const {
  if (!translates_) return std::nullopt;
  return frame();
}

std::vector<std::shared_ptr<LayoutConstraint>> View::constraints() const {
  return held_;
}

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& c) {
  if (c) c->setActive(true);
}
void View::addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs) {
  LayoutConstraint::activate(cs);
}
void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& c) {
  if (c) c->setActive(false);
}
void View::removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs) {
  LayoutConstraint::deactivate(cs);
}

double View::contentHuggingPriority(LayoutAxis a) const {
  return hugging_[a == LayoutAxis::vertical];
}
void View::setContentHuggingPriority(double p, LayoutAxis a) {
  hugging_[a == LayoutAxis::vertical] = p;
  invalidateIntrinsicContentSize();
}
double View::contentCompressionResistancePriority(LayoutAxis a) const {
  return compression_[a == LayoutAxis::vertical];
}
void View::setContentCompressionResistancePriority(double p, LayoutAxis a) {
  compression_[a == LayoutAxis::vertical] = p;
  invalidateIntrinsicContentSize();
}

void View::makeConstraints(const std::function<void(ConstraintMaker&)>& block) {
  setTranslatesAutoresizingMaskIntoConstraints(false);
  ConstraintMaker maker(*this);
  block(maker);
  for (auto& c : maker.build()) {
    c->setActive(true);
    if (c->isActive()) made_.push_back(c);
  }
}

void View::removeMadeConstraints() {
  std::vector<std::weak_ptr<LayoutConstraint>> made = std::move(made_);
  made_.clear();
  for (auto& w : made)
    if (auto c = w.lock()) c->setActive(false);
}

void View::remakeConstraints(const std::function<void(ConstraintMaker&)>& block) {
  removeMadeConstraints();
  makeConstraints(block);
}

void View::updateConstraints(const std::function<void(ConstraintMaker&)>& block) {
  setTranslatesAutoresizingMaskIntoConstraints(false);
  ConstraintMaker maker(*this);
  block(maker);
  for (auto& c : maker.build()) {
    std::shared_ptr<LayoutConstraint> match;
    for (auto& w : made_) {
      auto old = w.lock();
      if (!old || !old->isActive()) continue;
      if (old->firstAnchor().attribute != c->firstAnchor().attribute) continue;
      if (old->relation() != c->relation()) continue;
      const auto& a = old->secondAnchor();
      const auto& b = c->secondAnchor();
      if (a.has_value() != b.has_value()) continue;
      if (a && (a->attribute != b->attribute || a->item.lock() != b->item.lock())) continue;
      match = old;
      break;
    }
    if (match) {
      match->setConstant(c->constant());
      match->setPriority(c->priority());
    } else {
      c->setActive(true);
      if (c->isActive()) made_.push_back(c);
    }
  }
}

std::vector<std::shared_ptr<LayoutConstraint>> View::madeConstraints() const {
  std::vector<std::shared_ptr<LayoutConstraint>> out;
  for (auto& w : made_)
    if (auto c = w.lock(); c && c->isActive()) out.push_back(c);
  return out;
}

// ---- safe area and guides ----

EdgeInsets View::safeAreaInsets() const {
  if (!superview_.expired()) {
    auto s = superview();
    EdgeInsets in = s->safeAreaInsets();
    if (in.isZero()) return safeArea_;
    Rect f = frame();
    Rect sb = s->bounds();
    EdgeInsets mine{std::max(0.0, in.top - (f.minY() - sb.minY())),
                    std::max(0.0, in.left - (f.minX() - sb.minX())),
                    std::max(0.0, in.bottom - (sb.maxY() - f.maxY())),
                    std::max(0.0, in.right - (sb.maxX() - f.maxX()))};
    return {std::max(mine.top, safeArea_.top), std::max(mine.left, safeArea_.left),
            std::max(mine.bottom, safeArea_.bottom), std::max(mine.right, safeArea_.right)};
  }
  return safeArea_;
}

void View::setSafeAreaInsets(const EdgeInsets& insets) {
  if (insets == safeArea_) return;
  safeArea_ = insets;
  LayoutEngine::shared().markDirty();
  setNeedsLayout();
  safeAreaInsetsDidChange();
}

void View::setLayoutMargins(const EdgeInsets& m) {
  margins_ = m;
  LayoutEngine::shared().markDirty();
  setNeedsLayout();
}

std::shared_ptr<LayoutGuide> View::safeAreaLayoutGuide() {
  if (!safeAreaGuide_) {
    safeAreaGuide_ = LayoutGuide::make();
    safeAreaGuide_->owner_ = weakSelf();
    safeAreaGuide_->kind_ = LayoutGuide::Kind::safeArea;
  }
  return safeAreaGuide_;
}

std::shared_ptr<LayoutGuide> View::layoutMarginsGuide() {
  if (!marginsGuide_) {
    marginsGuide_ = LayoutGuide::make();
    marginsGuide_->owner_ = weakSelf();
    marginsGuide_->kind_ = LayoutGuide::Kind::margins;
  }
  return marginsGuide_;
}

void View::addLayoutGuide(const std::shared_ptr<LayoutGuide>& g) {
  if (!g) return;
  g->owner_ = weakSelf();
  g->kind_ = LayoutGuide::Kind::free;
  guides_.push_back(g);
}

void View::removeLayoutGuide(const LayoutGuide* g) {
  std::erase_if(guides_, [&](auto& x) { return x.get() == g; });
}

}  // namespace views
