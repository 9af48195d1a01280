/*
 * Keeps a tree of layers, their properties and their drawn bitmaps, and records changes so that a
 * renderer can tell what has altered. Setters store into state_ and report through didChange()
 * when an action may follow, or straight through noteChange(). Layout and drawing are only marked
 * at first; layoutIfNeeded() and displayIfNeeded() do the pending work later, parents before
 * sublayers. Ownership runs downwards, while the stamping link upwards is a raw pointer that must
 * be cleared whenever a layer is let go. The change counters are plain globals, so everything here
 * must stay on one thread.
 */
#include "platform/views/layer.h"

#include <algorithm>
#include <cmath>

#include "platform/views/render.h"
#include "platform/views/render_cache.h"

namespace views {
namespace {
std::uint64_t gChangeCount = 0;
// Starts at 1 while a layer's stamp starts at 0, so the first change to a new layer is not
// mistaken for one already stamped.
std::uint64_t gChangePeriod = 1;
}  // namespace

std::uint64_t Layer::changeCount() {
  return gChangeCount;
}

void Layer::noteChange() {
  ++gChangeCount;
  // A layer stamped in this period has every layer above it stamped too (each new link to a
  // layer above stamps from there up), so the walk ends at the first one already stamped.
  for (Layer* l = this; l != nullptr && l->changeStamp_ != gChangePeriod; l = l->stampParent_)
    l->changeStamp_ = gChangePeriod;
}

std::uint64_t Layer::beginChangePeriod() {
  // Returns the raised value: if it is 5, layers changed from now on get stamp 5 and untouched
  // ones stay at 4 or less.
  return ++gChangePeriod;
}

Layer::Layer() = default;
Layer::~Layer() {
  // Sublayers and the mask may live on through other owners, and their raw stamping link would
  // then point at a destroyed layer.
  for (auto& s : sublayers_) {
    s->superlayer_.reset();
    s->stampParent_ = nullptr;
  }
  if (mask_) mask_->stampParent_ = nullptr;
}

LayerRenderCache& Layer::renderCache() const {
  if (!cache_) cache_ = std::make_unique<LayerRenderCache>();
  return *cache_;
}

bool Layer::hasRenderCacheBacking() const {
  return cache_ && cache_->backing;
}

// ---- geometry ----

Rect Layer::frame() const {
  const Size& s = state_.bounds.size;
  // The rectangle is laid around the anchor point, so the transform turns and scales about it.
  // Size 100 by 40, anchor (0.5, 0.5) and position (200, 100) give a frame at (150, 80). The
  // bounds' origin plays no part.
  Rect local{-state_.anchorPoint.x * s.width, -state_.anchorPoint.y * s.height, s.width, s.height};
  Rect r = state_.transform.isIdentity() ? local : state_.transform.apply(local);
  return r.offsetBy(state_.position.x, state_.position.y);
}

void Layer::setFrame(const Rect& f) {
  Rect fr = f.standardized();
  setPosition(
      {fr.x() + state_.anchorPoint.x * fr.width(), fr.y() + state_.anchorPoint.y * fr.height()});
  // The origin is kept, so setting a frame does not undo a scroll.
  setBounds({state_.bounds.origin, fr.size});
}

void Layer::setBounds(const Rect& b) {
  if (b == state_.bounds) return;
  Rect old = state_.bounds;
  state_.bounds = b;
  // A moved origin alone, as in a scroll, asks for neither layout nor drawing. A layer whose last
  // drawing pass produced nothing is not marked on resize either, which spares plain layers a
  // pass.
  if (!(old.size == b.size)) {
    setNeedsLayout();
    if (!(cache_ && cache_->drawsNothing)) needsDisplay_ = true;
  }
  didChange("bounds", old);
}

void Layer::setPosition(Point p) {
  assign(state_.position, p, "position");
}

void Layer::setAnchorPoint(Point a) {
  assign(state_.anchorPoint, a, "anchorPoint");
}

void Layer::setTransform(const AffineTransform& t) {
  assign(state_.transform, t, "transform");
}

// ---- appearance ----

void Layer::setBackgroundColor(const Color& c) {
  assign(state_.backgroundColor, c, "backgroundColor");
}
void Layer::setOpacity(double o) {
  assign(state_.opacity, o, "opacity");
}
void Layer::setHidden(bool h) {
  // Stored without assign(), so no action is looked up and setting the same value again still
  // counts as a change.
  state_.hidden = h;
  noteChange();
}
void Layer::setCornerRadius(double r) {
  assign(state_.cornerRadius, r, "cornerRadius");
}
void Layer::setMaskedCorners(int c) {
  state_.maskedCorners = c;
  noteChange();
}
void Layer::setMasksToBounds(bool m) {
  state_.masksToBounds = m;
  noteChange();
}
void Layer::setBorderWidth(double w) {
  assign(state_.borderWidth, w, "borderWidth");
}
void Layer::setBorderColor(const Color& c) {
  assign(state_.borderColor, c, "borderColor");
}
void Layer::setShadowColor(const Color& c) {
  assign(state_.shadowColor, c, "shadowColor");
}
void Layer::setShadowOpacity(double o) {
  assign(state_.shadowOpacity, o, "shadowOpacity");
}
void Layer::setShadowRadius(double r) {
  assign(state_.shadowRadius, r, "shadowRadius");
}
void Layer::setShadowOffset(Size o) {
  assign(state_.shadowOffset, o, "shadowOffset");
}
void Layer::setShadowPath(std::optional<Path> p) {
  state_.shadowPath = std::move(p);
  noteChange();
}
void Layer::setContents(ImageRef image) {
  state_.contents = std::move(image);
  noteChange();
}
void Layer::setContentsGravity(ContentsGravity g) {
  state_.contentsGravity = g;
  noteChange();
}

void Layer::setMask(std::shared_ptr<Layer> mask) {
  if (mask_) {
    mask_->isMask_ = false;
    mask_->stampParent_ = nullptr;
  }
  mask_ = std::move(mask);
  if (mask_) {
    // Must come before the link is set below, because removal clears stampParent_. The old mask is
    // released first, so passing the same mask again also ends up linked.
    mask_->removeFromSuperlayer();
    mask_->isMask_ = true;
    mask_->stampParent_ = this;
  }
  noteChange();
}

// ---- tree ----

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
  insertSublayer(std::move(layer), sublayers_.size());
}

void Layer::insertSublayer(std::shared_ptr<Layer> layer, std::size_t index) {
  // Putting a layer inside itself or its own sublayers would make a cycle of owners that is never
  // freed and walks that never end.
  if (!layer || layer.get() == this || layer->isAncestorOf(this)) return;
  std::shared_ptr<Layer> keep = layer;  // it may be one of ours being moved
  if (layer->superlayer().get() == this) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
    std::size_t from = static_cast<std::size_t>(it - sublayers_.begin());
    sublayers_.erase(it);
    // The index counts positions before the move: taking B from A, B, C, D to index 3 leaves A, C,
    // D and inserts at 2, giving A, C, B, D.
    if (index > from) --index;
  } else {
    layer->removeFromSuperlayer();
  }
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->superlayer_ = weak_from_this();
  keep->stampParent_ = this;
  setNeedsLayout();
  // The layer stamped as moved (it now draws above or below other sublayers), and this one
  // from here up.
  keep->changeStamp_ = gChangePeriod;
  // Starts from this layer, not the moved one: that one is already stamped, so a walk from it
  // would stop at once and leave this layer unstamped.
  noteChange();
}

void Layer::insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(),
                         [&](const auto& s) { return s.get() == sibling; });
  // With an unknown sibling the layer goes on top here, and to the bottom in insertSublayerBelow.
  if (it == sublayers_.end()) {
    addSublayer(std::move(layer));
    return;
  }
  insertSublayer(std::move(layer), static_cast<std::size_t>(it - sublayers_.begin()) + 1);
}

void Layer::insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(),
                         [&](const auto& s) { return s.get() == sibling; });
  std::size_t index =
      it == sublayers_.end() ? 0 : static_cast<std::size_t>(it - sublayers_.begin());
  insertSublayer(std::move(layer), index);
}

void Layer::removeFromSuperlayer() {
  std::shared_ptr<Layer> parent = superlayer_.lock();
  superlayer_.reset();
  stampParent_ = nullptr;
  if (!parent) return;
  // The change is noted on the parent because this layer's own link upwards is already cut.
  parent->noteChange();
  auto it = std::find_if(parent->sublayers_.begin(), parent->sublayers_.end(),
                         [&](const auto& s) { return s.get() == this; });
  if (it != parent->sublayers_.end()) parent->sublayers_.erase(it);  // may destroy *this last
}

bool Layer::isAncestorOf(const Layer* other) const {
  for (const Layer* l = other; l != nullptr; l = l->superlayer_.lock().get())
    if (l == this) return true;
  return false;
}

// ---- display and layout ----

void Layer::setNeedsDisplay() {
  needsDisplay_ = true;
  noteChange();
  if (cache_) cache_->drawsNothing = false;
}

void Layer::drawInContext(gfx::GraphicsContext& ctx) {
  if (auto d = delegate()) d->drawLayer(*this, ctx);
}

void Layer::displayIfNeeded(double scale) {
  LayerRenderCache& cache = renderCache();
  Size size = state_.bounds.size;
  // Redraws when marked, or when the bitmap was made for another scale or size; the second test is
  // skipped for a layer known to draw nothing.
  bool stale = needsDisplay_ || (!cache.drawsNothing &&
                                 (cache.backingScale != scale || !(cache.backingSize == size)));
  if (stale) {
    noteChange();
    // Cleared before drawing, so a setNeedsDisplay() made while drawing stays pending for the next
    // pass.
    needsDisplay_ = false;
    cache.backingScale = scale;
    cache.backingSize = size;
    if (size.width <= 0 || size.height <= 0) {
      cache.backing.reset();
    } else {
      cairo_t* made = nullptr;
      // The bitmap and cairo context are made only when the drawing code asks for them. If it
      // never does, made stays null and the layer ends up without a backing store.
      gfx::GraphicsContext ctx([&]() -> cairo_t* {
        if (!cache.backing) cache.backing = std::make_unique<gfx::Bitmap>();
        // A new surface is clear already: clearing it again would touch every fresh page twice.
        if (!cache.backing->resize(size, scale)) cache.backing->clear();
        made = cairo_create(cache.backing->surface());
        // Drawing code works in bounds coordinates: at scale 2 with the bounds' origin at (0, 30),
        // the point (10, 40) lands on pixel (20, 20).
        cairo_scale(made, scale, scale);
        cairo_translate(made, -state_.bounds.x(), -state_.bounds.y());
        return made;
      });
      {
        gfx::GraphicsContext::CurrentScope scope(&ctx);
        drawInContext(ctx);
      }
      if (made != nullptr) {
        cairo_destroy(made);
        cache.drawsNothing = false;
      } else {
        cache.backing.reset();
        cache.drawsNothing = true;
      }
    }
  }
  // Drawing may change the tree (a drawing pass that rebuilds sublayers), so walk a copy.
  std::vector<std::shared_ptr<Layer>> subs = sublayers_;
  for (const auto& s : subs) s->displayIfNeeded(scale);
  if (mask_) mask_->displayIfNeeded(scale);
}

void Layer::setNeedsLayout() {
  needsLayout_ = true;
}

void Layer::layoutSublayers() {
  if (auto d = delegate()) d->layoutSublayersOfLayer(*this);
}

void Layer::layoutIfNeeded() {
  if (needsLayout_) {
    // Cleared first, so a mark set during layout survives to the next pass. The sublayers are
    // copied afterwards, so ones added by the layout are visited in this pass.
    needsLayout_ = false;
    layoutSublayers();
  }
  std::vector<std::shared_ptr<Layer>> subs = sublayers_;
  for (const auto& s : subs) s->layoutIfNeeded();
}

// ---- coordinates ----

AffineTransform Layer::transformToSuperlayer() const {
  const Size& s = state_.bounds.size;
  // Moves the anchor point to zero, applies the transform there, then moves to the position. With
  // bounds (0, 30, 100, 40), a centred anchor and position (200, 100), the point (0, 30) goes to
  // (-50, -20) and then to (150, 80). Subtracting the bounds' origin is what makes a scroll shift
  // the sublayers.
  AffineTransform m =
      AffineTransform::translation(-state_.bounds.x() - state_.anchorPoint.x * s.width,
                                   -state_.bounds.y() - state_.anchorPoint.y * s.height);
  if (!state_.transform.isIdentity()) m = m.concatenating(state_.transform);
  return m.concatenating(AffineTransform::translation(state_.position.x, state_.position.y));
}

namespace {
AffineTransform toRoot(const Layer* l) {
  AffineTransform m;
  // The root's own step is included, so the result is in the space the root is placed in.
  for (; l != nullptr; l = l->superlayer().get()) m = m.concatenating(l->transformToSuperlayer());
  return m;
}
}  // namespace

Point Layer::convertPoint(Point p, const Layer* to) const {
  Point abs = toRoot(this).apply(p);
  // Goes up to the root's outer space and down again, which needs every transform above the target
  // to be invertible; a scale of 0 is not.
  return to == nullptr ? abs : toRoot(to).inverted().apply(abs);
}

Point Layer::convertPointFrom(Point p, const Layer* from) const {
  Point abs = from == nullptr ? p : toRoot(from).apply(p);
  return toRoot(this).inverted().apply(abs);
}

Rect Layer::convertRect(const Rect& r, const Layer* to) const {
  AffineTransform m = toRoot(this);
  // Both ways are joined into one matrix so the rectangle is mapped once; under rotation, mapping
  // it twice could enlarge it.
  if (to != nullptr) m = m.concatenating(toRoot(to).inverted());
  return m.apply(r);
}

std::optional<Path> Layer::shadowShape() const {
  // Only background, border and contents count towards the outline; what was drawn into the
  // backing store is not looked at.
  if (state_.backgroundColor.isClear() && state_.borderWidth <= 0 && !state_.contents)
    return std::nullopt;
  return Path::roundedRect(state_.bounds, state_.cornerRadius, state_.maskedCorners);
}

}  // namespace views
