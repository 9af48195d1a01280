#include "platform/views/layer.h"

#include <algorithm>
#include <cmath>

#include "platform/views/render.h"
#include "platform/views/render_cache.h"

// A layer's properties by key, and the actions and animations that run on them.

namespace views {
namespace {

template <class T>
const T* as(const AnimValue& v) {
  return std::get_if<T>(&v);
}

}  // namespace

// ---- key-value ----

std::optional<AnimValue> Layer::valueForKey(std::string_view k) const {
  const LayerState& s = state_;
  if (k == "position") return s.position;
  if (k == "position.x") return s.position.x;
  if (k == "position.y") return s.position.y;
  if (k == "bounds") return s.bounds;
  if (k == "bounds.size") return s.bounds.size;
  if (k == "bounds.size.width") return s.bounds.size.width;
  if (k == "bounds.size.height") return s.bounds.size.height;
  if (k == "bounds.origin") return s.bounds.origin;
  if (k == "anchorPoint") return s.anchorPoint;
  if (k == "transform") return s.transform;
  if (k.starts_with("transform.")) {
    TransformParts p = decompose(s.transform);
    std::string_view sub = k.substr(10);
    if (sub == "rotation" || sub == "rotation.z") return p.rotation;
    if (sub == "scale") return (p.scaleX + p.scaleY) / 2;
    if (sub == "scale.x") return p.scaleX;
    if (sub == "scale.y") return p.scaleY;
    if (sub == "translation.x") return p.tx;
    if (sub == "translation.y") return p.ty;
    if (sub == "translation") return Size{p.tx, p.ty};
    return std::nullopt;
  }
  if (k == "opacity") return s.opacity;
  if (k == "backgroundColor") return s.backgroundColor;
  if (k == "cornerRadius") return s.cornerRadius;
  if (k == "borderWidth") return s.borderWidth;
  if (k == "borderColor") return s.borderColor;
  if (k == "shadowColor") return s.shadowColor;
  if (k == "shadowOpacity") return s.shadowOpacity;
  if (k == "shadowRadius") return s.shadowRadius;
  if (k == "shadowOffset") return s.shadowOffset;
  if (k == "shadowPath" && s.shadowPath) return *s.shadowPath;
  return std::nullopt;
}

bool Layer::applyValueForKey(std::string_view k, const AnimValue& v) {
  noteChange();
  LayerState& s = state_;
  auto num = as<double>(v);
  auto pt = as<Point>(v);
  if (k == "position" && pt) return s.position = *pt, true;
  if (k == "position.x" && num) return s.position.x = *num, true;
  if (k == "position.y" && num) return s.position.y = *num, true;
  if (k == "bounds") {
    if (auto r = as<Rect>(v)) return s.bounds = *r, true;
    return false;
  }
  if (k == "bounds.size") {
    if (auto z = as<Size>(v)) return s.bounds.size = *z, true;
    return false;
  }
  if (k == "bounds.size.width" && num) return s.bounds.size.width = *num, true;
  if (k == "bounds.size.height" && num) return s.bounds.size.height = *num, true;
  if (k == "bounds.origin" && pt) return s.bounds.origin = *pt, true;
  if (k == "anchorPoint" && pt) return s.anchorPoint = *pt, true;
  if (k == "transform") {
    if (auto t = as<AffineTransform>(v)) return s.transform = *t, true;
    return false;
  }
  if (k.starts_with("transform.")) {
    TransformParts p = decompose(s.transform);
    std::string_view sub = k.substr(10);
    if (sub == "translation") {
      auto z = as<Size>(v);
      if (!z) return false;
      p.tx = z->width, p.ty = z->height;
    } else {
      if (!num) return false;
      if (sub == "rotation" || sub == "rotation.z")
        p.rotation = *num;
      else if (sub == "scale")
        p.scaleX = p.scaleY = *num;
      else if (sub == "scale.x")
        p.scaleX = *num;
      else if (sub == "scale.y")
        p.scaleY = *num;
      else if (sub == "translation.x")
        p.tx = *num;
      else if (sub == "translation.y")
        p.ty = *num;
      else
        return false;
    }
    s.transform = compose(p);
    return true;
  }
  if (k == "opacity" && num) return s.opacity = *num, true;
  if (k == "cornerRadius" && num) return s.cornerRadius = *num, true;
  if (k == "borderWidth" && num) return s.borderWidth = *num, true;
  if (k == "shadowOpacity" && num) return s.shadowOpacity = *num, true;
  if (k == "shadowRadius" && num) return s.shadowRadius = *num, true;
  if (auto c = as<Color>(v)) {
    if (k == "backgroundColor") return s.backgroundColor = *c, true;
    if (k == "borderColor") return s.borderColor = *c, true;
    if (k == "shadowColor") return s.shadowColor = *c, true;
  }
  if (k == "shadowOffset") {
    if (auto z = as<Size>(v)) return s.shadowOffset = *z, true;
  }
  if (k == "shadowPath") {
    if (auto p = as<Path>(v)) return s.shadowPath = *p, true;
  }
  return false;
}

bool Layer::setValueForKey(std::string_view key, const AnimValue& value) {
  std::optional<AnimValue> old = valueForKey(key);
  if (!applyValueForKey(key, value)) return false;
  if (key.starts_with("bounds")) setNeedsLayout();
  if (old) didChange(key, *old);
  return true;
}

// ---- actions and animations ----

void Layer::didChange(std::string_view key, const AnimValue& oldValue) {
  noteChange();
  std::shared_ptr<Animation> action;
  bool decided = false;
  if (auto d = delegate()) {
    if (auto r = d->actionForLayer(*this, key)) {
      action = *r;
      decided = true;
    }
  }
  if (!decided) {
    bool inTree = !superlayer_.expired() || isMask_;
    if (!inTree || Transaction::disableActions()) return;
    auto basic = BasicAnimation::make(std::string(key));
    basic->duration = Transaction::animationDuration();
    basic->timingFunction = Transaction::animationTimingFunction();
    action = basic;
  }
  if (!action) return;
  if (auto* prop = dynamic_cast<BasicAnimation*>(action.get())) {
    if (prop->keyPath.empty()) prop->keyPath = std::string(key);
    if (!prop->fromValue && !prop->byValue) {
      // Start from what is on screen now, so a change in mid-flight does not jump.
      std::optional<AnimValue> shown;
      for (const Running& r : animations_) {
        auto* p = dynamic_cast<PropertyAnimation*>(r.animation.get());
        if (p != nullptr && p->keyPath == key) {
          // What the running animation shows against the value it was heading for.
          std::optional<AnimValue> now = valueForKey(key);
          applyValueForKey(key, oldValue);
          shown = presentation()->valueForKey(key);
          if (now) applyValueForKey(key, *now);
          break;
        }
      }
      prop->fromValue = shown.value_or(oldValue);
    }
  }
  addAnimation(action, std::string(key));
}

void Layer::addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key) {
  if (!animation) return;
  std::shared_ptr<Animation> a = animation->copy();
  double now = mediaTime();
  if (a->beginTime == 0) a->beginTime = now;
  if (auto g = Transaction::currentGroup()) a->groups.push_back(g);
  for (auto& g : a->groups) ++g->pending;
  for (std::size_t i = 0; i < animations_.size(); ++i) {
    if (animations_[i].key == key) {
      stopAnimation(key, false);
      break;
    }
  }
  if (dynamic_cast<Transition*>(a.get()) != nullptr)
    renderCache().transitionSnapshot = snapshotLayer(*this, lastRenderScale());
  Running run{key, a, nullptr};
  double active = a->activeDuration();
  double speed = a->speed != 0 ? std::abs(a->speed) : 1;
  if (std::isfinite(active)) {
    double end = a->beginTime + (active - a->timeOffset) / speed;
    std::weak_ptr<Layer> weak = weak_from_this();
    Animation* raw = a.get();
    run.timer = scheduleOnce(std::max(0.0, end - now), [weak, raw] {
      auto self = weak.lock();
      if (!self) return;
      for (std::size_t i = 0; i < self->animations_.size(); ++i) {
        if (self->animations_[i].animation.get() != raw) continue;
        std::shared_ptr<Animation> done = self->animations_[i].animation;
        self->noteChange();
        if (done->removedOnCompletion)
          self->animations_.erase(self->animations_.begin() + static_cast<std::ptrdiff_t>(i));
        else
          self->animations_[i].timer.reset();
        if (auto d = done->delegate.lock()) d->animationDidStop(*done, true);
        if (done->onStop) done->onStop(true);
        for (auto& g : done->groups) g->stopped(true);
        return;
      }
    });
  }
  animations_.push_back(std::move(run));
  noteChange();
  if (auto d = a->delegate.lock()) d->animationDidStart(*a);
}

void Layer::stopAnimation(const std::string& key, bool finished) {
  for (std::size_t i = 0; i < animations_.size(); ++i) {
    if (animations_[i].key != key) continue;
    Running run = std::move(animations_[i]);
    animations_.erase(animations_.begin() + static_cast<std::ptrdiff_t>(i));
    noteChange();
    run.timer.reset();
    // An animation kept after its end (not removed on completion) already reported its stop.
    double end = run.animation->beginTime +
                 run.animation->activeDuration() / std::max(1e-9, std::abs(run.animation->speed));
    if (run.animation->removedOnCompletion || mediaTime() < end) {
      if (auto d = run.animation->delegate.lock()) d->animationDidStop(*run.animation, finished);
      if (run.animation->onStop) run.animation->onStop(finished);
      for (auto& g : run.animation->groups) g->stopped(finished);
    }
    return;
  }
}

std::shared_ptr<Animation> Layer::animation(const std::string& key) const {
  for (const Running& r : animations_)
    if (r.key == key) return r.animation;
  return nullptr;
}

void Layer::removeAnimation(const std::string& key) {
  stopAnimation(key, false);
}

void Layer::removeAllAnimations() {
  std::vector<std::string> keys = animationKeys();
  for (const std::string& k : keys) stopAnimation(k, false);
}

bool Layer::hasRunningAnimations() const {
  // A finite animation has its end timer until it ends; an endless one never ends.
  for (const Running& r : animations_)
    if (r.timer || !std::isfinite(r.animation->activeDuration())) return true;
  return false;
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  for (const Running& r : animations_) keys.push_back(r.key);
  return keys;
}

std::shared_ptr<Layer> Layer::cloneProperties() const {
  auto c = std::make_shared<Layer>();
  copyBaseStateTo(*c);
  return c;
}

std::shared_ptr<const Layer> Layer::presentation() const {
  if (animations_.empty()) return shared_from_this();
  std::shared_ptr<Layer> c = cloneProperties();
  double now = mediaTime();
  for (const Running& r : animations_) {
    auto* prop = dynamic_cast<PropertyAnimation*>(r.animation.get());
    if (prop == nullptr) continue;
    std::optional<double> progress = prop->progressAt(now);
    if (!progress) continue;
    std::optional<AnimValue> base = c->valueForKey(prop->keyPath);
    if (!base) continue;
    std::optional<AnimValue> v = prop->valueAt(*progress, *base);
    if (!v) continue;
    if (prop->additive) {
      if (auto sum = addValues(*base, *v)) v = sum;
    }
    c->applyValueForKey(prop->keyPath, *v);
  }
  return c;
}
}  // namespace views
