#include "platform/views/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/views/gesture_recognizer.h"
#include "platform/views/layout_engine.h"

namespace views {
namespace {

ContentsGravity gravityFor(ContentMode m) {
  switch (m) {
    case ContentMode::scaleToFill:
    case ContentMode::redraw:
      return ContentsGravity::resize;
    case ContentMode::scaleAspectFit:
      return ContentsGravity::resizeAspect;
    case ContentMode::scaleAspectFill:
      return ContentsGravity::resizeAspectFill;
    case ContentMode::center:
      return ContentsGravity::center;
    case ContentMode::top:
      return ContentsGravity::top;
    case ContentMode::bottom:
      return ContentsGravity::bottom;
    case ContentMode::left:
      return ContentsGravity::left;
    case ContentMode::right:
      return ContentsGravity::right;
    case ContentMode::topLeft:
      return ContentsGravity::topLeft;
    case ContentMode::topRight:
      return ContentsGravity::topRight;
    case ContentMode::bottomLeft:
      return ContentsGravity::bottomLeft;
    case ContentMode::bottomRight:
      return ContentsGravity::bottomRight;
  }
  return ContentsGravity::resize;
}

}  // namespace

std::shared_ptr<View> View::make(const Rect& frame) {
  return std::make_shared<View>(frame);
}

View::View(const Rect& frame, std::shared_ptr<Layer> layer)
    : layer_(layer ? std::move(layer) : Layer::make()) {
  layer_->setFrame(frame);
}

View::~View() {
  for (auto& s : subviews_) s->superview_.reset();
  if (hasNode()) LayoutEngine::shared().forget(*this);
  if (isFirstResponder()) resignFirstResponder();
}

void View::bindLayer() {
  if (layerBound_) return;
  // Not yet owned by a shared_ptr (still in a constructor): bind on a later use.
  if (weak_from_this().expired()) return;
  layerBound_ = true;
  std::shared_ptr<View> me = std::static_pointer_cast<View>(shared_from_this());
  layer_->setDelegate(std::static_pointer_cast<LayerDelegate>(me));
}

Layer& View::layer() {
  bindLayer();
  return *layer_;
}
const Layer& View::layer() const {
  return *layer_;
}
std::shared_ptr<Layer> View::layerPtr() {
  bindLayer();
  return layer_;
}

std::string View::description() const {
  Rect f = frame();
  char buf[160];
  std::snprintf(buf, sizeof buf, "<%s: frame = (%g %g; %g %g)", className(), f.x(), f.y(),
                f.width(), f.height());
  std::string out = buf;
  if (tag_ != 0) out += "; tag = " + std::to_string(tag_);
  if (!accessibilityIdentifier_.empty()) out += "; identifier = '" + accessibilityIdentifier_ + "'";
  if (isHidden()) out += "; hidden";
  return out + ">";
}

std::string View::layoutName() const {
  std::string n = className();
  if (!accessibilityIdentifier_.empty()) return n + "('" + accessibilityIdentifier_ + "')";
  if (tag_ != 0) return n + "(tag " + std::to_string(tag_) + ")";
  char buf[32];
  std::snprintf(buf, sizeof buf, "(%p)", static_cast<const void*>(this));
  return n + buf;
}

// ---- geometry ----

Rect View::frame() const {
  return layer_->frame();
}

void View::setFrame(const Rect& f) {
  bindLayer();
  Size old = layer_->bounds().size;
  layer_->setFrame(f);
  bool resized = !(old == layer_->bounds().size);
  if (resized) {
    if (contentMode_ == ContentMode::redraw) layer_->setNeedsDisplay();
    boundsSizeDidChange();
  }
  if (feedsLayout()) {
    LayoutEngine::shared().markDirty();
    if (auto s = superview()) s->setNeedsLayout();
    if (resized) setNeedsLayout();
  }
}

bool View::feedsLayout() {
  if (!hasNode() || !node().registered) return false;
  // Frames placed by the constraints feed nothing back, unless a guide follows the bounds.
  if (translates_) return true;
  for (const auto& g : {safeAreaGuide_, marginsGuide_})
    if (g && g->hasNode() && g->node().registered) return true;
  return false;
}

Rect View::bounds() const {
  return layer_->bounds();
}

void View::setBounds(const Rect& b) {
  bindLayer();
  Size old = layer_->bounds().size;
  layer_->setBounds(b);
  bool resized = !(old == b.size);
  if (resized) {
    if (contentMode_ == ContentMode::redraw) layer_->setNeedsDisplay();
    boundsSizeDidChange();
  }
  if (feedsLayout()) {
    LayoutEngine::shared().markDirty();
    if (resized)
      if (auto s = superview()) s->setNeedsLayout();
  }
}

Point View::center() const {
  return frame().center();
}

void View::setCenter(Point c) {
  // The centre is the layer's position with the default anchor point.
  Rect f = frame();
  Point a = layer_->anchorPoint();
  bindLayer();
  layer_->setPosition({c.x + (a.x - 0.5) * f.width(), c.y + (a.y - 0.5) * f.height()});
  if (feedsLayout()) {
    LayoutEngine::shared().markDirty();
    if (auto s = superview()) s->setNeedsLayout();
  }
}

AffineTransform View::transform() const {
  return layer_->transform();
}
void View::setTransform(const AffineTransform& t) {
  layer().setTransform(t);
}

// ---- appearance ----

void View::setBackgroundColor(std::optional<Color> c) {
  background_ = c;
  layer().setBackgroundColor(c.value_or(Color::clear()));
}
double View::alpha() const {
  return layer_->opacity();
}
void View::setAlpha(double a) {
  layer().setOpacity(std::clamp(a, 0.0, 1.0));
}
bool View::isHidden() const {
  return layer_->isHidden();
}
void View::setHidden(bool h) {
  layer().setHidden(h);
}
bool View::clipsToBounds() const {
  return layer_->masksToBounds();
}
void View::setClipsToBounds(bool c) {
  layer().setMasksToBounds(c);
}

Color View::tintColor() const {
  if (tint_) return *tint_;
  if (auto s = superview()) return s->tintColor();
  return Color::systemBlue();
}

void View::setTintColor(std::optional<Color> c) {
  tint_ = c;
  tintChanged();
}

void View::tintChanged() {
  tintColorDidChange();
  if (layer_->contents()) layer_->setNeedsDisplay();
  for (auto& s : subviews_)
    if (!s->tint_) s->tintChanged();
}

void View::setContentMode(ContentMode m) {
  contentMode_ = m;
  layer().setContentsGravity(gravityFor(m));
}

std::optional<Color> View::contentsTintColor() const {
  return tintColor();
}

std::shared_ptr<View> View::viewWithTag(int tag) {
  if (tag_ == tag) return self();
  for (auto& s : subviews_)
    if (auto found = s->viewWithTag(tag)) return found;
  return nullptr;
}

// ---- tree ----

void View::addSubview(const std::shared_ptr<View>& v) {
  insertAt(v, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& v, std::size_t index) {
  insertAt(v, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& v, const View* sibling) {
  auto it =
      std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
  if (it == subviews_.end()) {
    addSubview(v);
    return;
  }
  std::size_t index = static_cast<std::size_t>(it - subviews_.begin()) + 1;
  if (v->superview().get() == this) {
    auto cur = std::find(subviews_.begin(), subviews_.end(), v);
    if (static_cast<std::size_t>(cur - subviews_.begin()) < index) --index;
  }
  insertAt(v, index);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& v, const View* sibling) {
  auto it =
      std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
  std::size_t index = it == subviews_.end() ? 0 : static_cast<std::size_t>(it - subviews_.begin());
  if (v->superview().get() == this) {
    auto cur = std::find(subviews_.begin(), subviews_.end(), v);
    if (static_cast<std::size_t>(cur - subviews_.begin()) < index) --index;
  }
  insertAt(v, index);
}

void View::insertAt(const std::shared_ptr<View>& v, std::size_t index) {
  if (!v || v.get() == this || isDescendantOf(v.get())) return;
  bindLayer();
  v->bindLayer();
  std::shared_ptr<View> keep = v;
  bool moving = v->superview().get() == this;
  if (moving) {
    subviews_.erase(std::find(subviews_.begin(), subviews_.end(), v));
  } else {
    v->willMoveToSuperview(this);
    v->detachFromSuperview();
  }
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->superview_ = weakSelf();
  // Keep the layer order in step: just above the layer of the subview below it; the first
  // subview's layer goes just below the one above it, and the only one's above every plain layer
  // added before it (a drawing layer stays beneath the labels laid over it).
  if (subviews_.size() == 1) {
    layer_->addSublayer(keep->layer_);
  } else if (index == 0) {
    const auto& subs = layer_->sublayers();
    auto it = std::find(subs.begin(), subs.end(), subviews_[1]->layer_);
    layer_->insertSublayer(keep->layer_, it == subs.end() ? subs.size()
                                                          : static_cast<std::size_t>(it - subs.begin()));
  } else {
    layer_->insertSublayerAbove(keep->layer_, subviews_[index - 1]->layer_.get());
  }
  setNeedsLayout();
  if (!moving) {
    if (keep->hasNode() && keep->node().registered) LayoutEngine::shared().markDirty();
    keep->didMoveToSuperview();
    didAddSubview(keep.get());
    if (!keep->tint_) keep->tintChanged();
  }
}

void View::detachFromSuperview() {
  auto parent = superview();
  if (!parent) return;
  parent->willRemoveSubview(this);
  std::shared_ptr<View> keep = self();
  // Constraints between this subtree and the views outside it go with the move.
  std::vector<std::shared_ptr<LayoutConstraint>> cut;
  for (std::shared_ptr<View> a = parent; a; a = a->superview()) {
    for (const auto& c : a->held_) {
      auto v1 = std::dynamic_pointer_cast<View>(c->firstItem());
      auto v2 = std::dynamic_pointer_cast<View>(c->secondItem());
      if (!v1) {
        if (auto g = std::dynamic_pointer_cast<LayoutGuide>(c->firstItem())) v1 = g->owningView();
      }
      if (!v2) {
        if (auto g = std::dynamic_pointer_cast<LayoutGuide>(c->secondItem())) v2 = g->owningView();
      }
      bool in1 = v1 && v1->isDescendantOf(this), in2 = v2 && v2->isDescendantOf(this);
      if (in1 != in2 && v1 && v2) cut.push_back(c);
    }
  }
  for (auto& c : cut) c->setActive(false);
  auto& subs = parent->subviews_;
  subs.erase(std::find(subs.begin(), subs.end(), keep));
  superview_.reset();
  layer_->removeFromSuperlayer();
  parent->setNeedsLayout();
  if (hasNode() && node().registered) LayoutEngine::shared().markDirty();
}

void View::removeFromSuperview() {
  if (!superview()) return;
  std::shared_ptr<View> keep = self();
  willMoveToSuperview(nullptr);
  detachFromSuperview();
  didMoveToSuperview();
}

void View::bringSubviewToFront(const View* v) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == v; });
  if (it == subviews_.end()) return;
  std::shared_ptr<View> keep = *it;
  subviews_.erase(it);
  subviews_.push_back(keep);
  layer_->addSublayer(keep->layer_);
}

void View::sendSubviewToBack(const View* v) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == v; });
  if (it == subviews_.end()) return;
  std::shared_ptr<View> keep = *it;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), keep);
  layer_->insertSublayer(keep->layer_, 0);
}

bool View::isDescendantOf(const View* v) const {
  for (const View* x = this; x != nullptr; x = x->superview_.lock().get())
    if (x == v) return true;
  return false;
}

std::shared_ptr<View> View::rootView() {
  std::shared_ptr<View> v = self();
  while (auto s = v->superview()) v = s;
  return v;
}

// ---- layout ----

void View::layoutSubviews() {}

void View::setNeedsLayout() {
  layer_->setNeedsLayout();
}
bool View::needsLayout() const {
  return layer_->needsLayout();
}

void View::layoutIfNeeded() {
  bindLayer();
  // Start from the outermost ancestor with pending layout, so constraints see settled frames.
  View* start = this;
  for (View* v = superview().get(); v != nullptr; v = v->superview().get())
    if (v->needsLayout()) start = v;
  LayoutEngine::shared().updateIfNeeded();
  start->layer().layoutIfNeeded();
}

void View::layoutSublayersOfLayer(Layer&) {
  LayoutEngine::shared().updateIfNeeded();
  layoutSubviews();
}

Size View::sizeThatFits(Size) const {
  return bounds().size;
}

void View::sizeToFit() {
  Size s = sizeThatFits(bounds().size);
  Rect f = frame();
  setFrame({f.origin, s});
}

void View::invalidateIntrinsicContentSize() {
  if (!hasNode() || !node().registered) return;
  node().intrinsicDirty = true;
  LayoutEngine::shared().markDirty();
  setNeedsLayout();
  if (auto s = superview()) s->setNeedsLayout();
}

// ---- drawing ----

void View::setNeedsDisplay() {
  layer_->setNeedsDisplay();
}

void View::drawLayer(Layer& layer, gfx::GraphicsContext& ctx) {
  draw(ctx, layer.bounds());
}

// ---- coordinates ----

Point View::convertPointTo(Point p, const View* to) const {
  return layer_->convertPoint(p, to != nullptr ? to->layer_.get() : nullptr);
}
Point View::convertPointFrom(Point p, const View* from) const {
  return layer_->convertPointFrom(p, from != nullptr ? from->layer_.get() : nullptr);
}
Rect View::convertRectTo(const Rect& r, const View* to) const {
  return layer_->convertRect(r, to != nullptr ? to->layer_.get() : nullptr);
}
Rect View::convertRectFrom(const Rect& r, const View* from) const {
  if (from == nullptr) {
    AffineTransform m;
    for (const Layer* l = layer_.get(); l != nullptr; l = l->superlayer().get())
      m = m.concatenating(l->transformToSuperlayer());
    return m.inverted().apply(r);
  }
  return from->convertRectTo(r, this);
}

// ---- hit testing ----

bool View::pointInside(Point p, const Event*) const {
  return bounds().contains(p);
}

std::shared_ptr<View> View::hitTest(Point p, const Event* event) {
  if (isHidden() || !userInteraction_ || alpha() < 0.01) return nullptr;
  if (!pointInside(p, event)) return nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    std::shared_ptr<View> sub = *it;
    Point q = sub->layer_->convertPointFrom(p, layer_.get());
    if (auto hit = sub->hitTest(q, event)) return hit;
  }
  return self();
}

Responder* View::nextResponder() const {
  if (auto o = nextOverride_.lock()) return o.get();
  return superview_.lock().get();
}

// ---- gestures ----

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& r) {
  if (!r) return;
  if (auto old = r->view(); old && old.get() != this) old->removeGestureRecognizer(r.get());
  if (std::find(recognizers_.begin(), recognizers_.end(), r) != recognizers_.end()) return;
  recognizers_.push_back(r);
  r->view_ = weakSelf();
}

void View::removeGestureRecognizer(const GestureRecognizer* r) {
  auto it =
      std::find_if(recognizers_.begin(), recognizers_.end(), [&](auto& x) { return x.get() == r; });
  if (it == recognizers_.end()) return;
  (*it)->view_.reset();
  recognizers_.erase(it);
}

}  // namespace views
