#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/views/layout_engine.h"
#include "platform/views/view.h"

namespace views {
namespace {

const char* attributeName(LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::left:
      return "left";
    case LayoutAttribute::right:
      return "right";
    case LayoutAttribute::top:
      return "top";
    case LayoutAttribute::bottom:
      return "bottom";
    case LayoutAttribute::leading:
      return "leading";
    case LayoutAttribute::trailing:
      return "trailing";
    case LayoutAttribute::width:
      return "width";
    case LayoutAttribute::height:
      return "height";
    case LayoutAttribute::centerX:
      return "centerX";
    case LayoutAttribute::centerY:
      return "centerY";
    case LayoutAttribute::firstBaseline:
      return "firstBaseline";
    case LayoutAttribute::lastBaseline:
      return "lastBaseline";
  }
  return "?";
}

// The view a layout item belongs to: itself, or the owner of a guide.
std::shared_ptr<View> viewOf(const std::shared_ptr<LayoutItem>& item) {
  if (!item) return nullptr;
  if (auto v = std::dynamic_pointer_cast<View>(item)) return v;
  if (auto g = std::dynamic_pointer_cast<LayoutGuide>(item)) return g->owningView();
  return nullptr;
}

std::shared_ptr<View> commonAncestor(const std::shared_ptr<View>& a,
                                     const std::shared_ptr<View>& b) {
  if (!b) return a;
  if (!a) return b;
  for (std::shared_ptr<View> x = a; x; x = x->superview())
    if (b->isDescendantOf(x.get())) return x;
  return nullptr;
}

void markParentsForLayout(LayoutConstraint& c) {
  for (const auto& item : {c.firstItem(), c.secondItem()}) {
    if (!item) continue;
    if (auto p = item->layoutParent()) p->setNeedsLayout();
    if (auto v = std::dynamic_pointer_cast<View>(item)) v->setNeedsLayout();
  }
}

bool near(const Rect& a, const Rect& b) {
  return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9 &&
         std::abs(a.width() - b.width()) < 1e-9 && std::abs(a.height() - b.height()) < 1e-9;
}

}  // namespace

// ---- items and guides ----

LayoutItem::LayoutItem() = default;

LayoutItem::~LayoutItem() {
  if (!node_) return;
  LayoutEngine& e = LayoutEngine::shared();
  e.forget(*this);
}

LayoutNode& LayoutItem::node() {
  if (!node_) node_ = std::make_unique<LayoutNode>();
  return *node_;
}

std::optional<Rect> LayoutItem::solvedFrame() const {
  if (!node_ || !node_->registered) return std::nullopt;
  double px = 0, py = 0;
  if (auto p = layoutParent(); p && p->hasNode()) {
    px = p->node().left.value();
    py = p->node().top.value();
  }
  return Rect{node_->left.value() - px, node_->top.value() - py, node_->width.value(),
              node_->height.value()};
}

Rect LayoutGuide::layoutFrame() const {
  if (auto fixed = fixedLayoutFrame()) return *fixed;
  return solvedFrame().value_or(Rect{});
}

std::optional<Rect> LayoutGuide::fixedLayoutFrame() const {
  auto owner = owner_.lock();
  if (!owner || kind_ == Kind::free) return std::nullopt;
  EdgeInsets in = kind_ == Kind::safeArea ? owner->safeAreaInsets() : owner->layoutMargins();
  if (kind_ == Kind::margins) {
    EdgeInsets safe = owner->safeAreaInsets();
    in = {in.top + safe.top, in.left + safe.left, in.bottom + safe.bottom, in.right + safe.right};
  }
  return owner->bounds().inset(in);
}

std::string LayoutGuide::layoutName() const {
  auto owner = owner_.lock();
  std::string base = owner ? owner->layoutName() : std::string("?");
  switch (kind_) {
    case Kind::safeArea:
      return base + ".safeArea";
    case Kind::margins:
      return base + ".margins";
    case Kind::free:
      break;
  }
  return base + ".guide" + (identifier.empty() ? "" : "(" + identifier + ")");
}

// ---- anchors ----

namespace {
std::shared_ptr<LayoutConstraint> relate(const LayoutAnchor& a, LayoutRelation r,
                                         std::optional<LayoutAnchor> b, double m, double c) {
  return LayoutConstraint::make(a, r, std::move(b), m, c);
}
}  // namespace

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualTo(const LayoutAnchor& o,
                                                                  double c) const {
  return relate(*this, LayoutRelation::equal, o, 1, c);
}
std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintGreaterThanOrEqualTo(
    const LayoutAnchor& o, double c) const {
  return relate(*this, LayoutRelation::greaterOrEqual, o, 1, c);
}
std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintLessThanOrEqualTo(const LayoutAnchor& o,
                                                                            double c) const {
  return relate(*this, LayoutRelation::lessOrEqual, o, 1, c);
}
std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualTo(const LayoutAnchor& o, double m,
                                                                  double c) const {
  return relate(*this, LayoutRelation::equal, o, m, c);
}
std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintGreaterThanOrEqualTo(
    const LayoutAnchor& o, double m, double c) const {
  return relate(*this, LayoutRelation::greaterOrEqual, o, m, c);
}
std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintLessThanOrEqualTo(const LayoutAnchor& o,
                                                                            double m,
                                                                            double c) const {
  return relate(*this, LayoutRelation::lessOrEqual, o, m, c);
}
std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualToConstant(double c) const {
  return relate(*this, LayoutRelation::equal, std::nullopt, 1, c);
}
std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintGreaterThanOrEqualToConstant(
    double c) const {
  return relate(*this, LayoutRelation::greaterOrEqual, std::nullopt, 1, c);
}
std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintLessThanOrEqualToConstant(
    double c) const {
  return relate(*this, LayoutRelation::lessOrEqual, std::nullopt, 1, c);
}

// ---- constraints ----

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(const LayoutAnchor& first,
                                                         LayoutRelation relation,
                                                         std::optional<LayoutAnchor> second,
                                                         double multiplier, double constant) {
  auto c = std::make_shared<LayoutConstraint>(PassKey{});
  c->first_ = first;
  c->second_ = std::move(second);
  c->relation_ = relation;
  c->multiplier_ = multiplier;
  c->constant_ = constant;
  return c;
}

LayoutConstraint::LayoutConstraint(PassKey) {}

LayoutConstraint::~LayoutConstraint() {
  if (active_ && held_ && held_->solverConstraint) {
    LayoutEngine& e = LayoutEngine::shared();
    e.remove(*held_->solverConstraint);
    e.markDirty();
  }
}

LayoutConstraint::Held& LayoutConstraint::held() {
  if (!held_) held_ = std::make_unique<Held>();
  return *held_;
}

void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& cs) {
  for (const auto& c : cs)
    if (c) c->setActive(true);
}
void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& cs) {
  for (const auto& c : cs)
    if (c) c->setActive(false);
}

void LayoutConstraint::setActive(bool active) {
  if (active == active_) return;
  if (active)
    LayoutEngine::shared().activate(*this);
  else
    LayoutEngine::shared().deactivate(*this);
}

void LayoutConstraint::setConstant(double c) {
  if (c == constant_) return;
  constant_ = c;
  if (active_) LayoutEngine::shared().readd(*this);
}

void LayoutConstraint::setPriority(double p) {
  if (p == priority_) return;
  priority_ = p;
  if (active_) LayoutEngine::shared().readd(*this);
}

std::string LayoutConstraint::describe() const {
  auto name = [](const LayoutAnchor& a) {
    auto item = a.item.lock();
    return (item ? item->layoutName() : std::string("(gone)")) + "." + attributeName(a.attribute);
  };
  const char* rel = relation_ == LayoutRelation::equal         ? "=="
                    : relation_ == LayoutRelation::lessOrEqual ? "<="
                                                               : ">=";
  std::string out = "<";
  out += name(first_);
  out += " ";
  out += rel;
  out += " ";
  char buf[64];
  if (second_) {
    out += name(*second_);
    if (multiplier_ != 1) {
      std::snprintf(buf, sizeof buf, " * %g", multiplier_);
      out += buf;
    }
    if (constant_ != 0) {
      std::snprintf(buf, sizeof buf, " %c %g", constant_ < 0 ? '-' : '+', std::abs(constant_));
      out += buf;
    }
  } else {
    std::snprintf(buf, sizeof buf, "%g", constant_);
    out += buf;
  }
  if (priority_ < priority::required) {
    std::snprintf(buf, sizeof buf, " @%g", priority_);
    out += buf;
  }
  if (!identifier.empty()) out += " '" + identifier + "'";
  return out + ">";
}

// ---- the engine ----

LayoutEngine& LayoutEngine::shared() {
  static LayoutEngine engine;
  return engine;
}

void LayoutEngine::markDirty() {
  dirty = true;
}

solver::Expression LayoutEngine::expression(LayoutItem& item, LayoutAttribute a) {
  LayoutNode& n = item.node();
  using solver::Expression;
  switch (a) {
    case LayoutAttribute::left:
    case LayoutAttribute::leading:
      return Expression(n.left);
    case LayoutAttribute::right:
    case LayoutAttribute::trailing:
      return Expression(n.left) + n.width;
    case LayoutAttribute::top:
      return Expression(n.top);
    case LayoutAttribute::bottom:
      return Expression(n.top) + n.height;
    case LayoutAttribute::width:
      return Expression(n.width);
    case LayoutAttribute::height:
      return Expression(n.height);
    case LayoutAttribute::centerX:
      return Expression(n.left) + Expression(n.width) * 0.5;
    case LayoutAttribute::centerY:
      return Expression(n.top) + Expression(n.height) * 0.5;
    case LayoutAttribute::firstBaseline:
      if (auto off = item.firstBaselineFromTop()) return Expression(n.top) + *off;
      return Expression(n.top) + n.height;
    case LayoutAttribute::lastBaseline:
      if (auto off = item.lastBaselineFromBottom()) return Expression(n.top) + n.height - *off;
      return Expression(n.top) + n.height;
  }
  return Expression(n.left);
}

solver::Expression LayoutEngine::expressionIn(LayoutItem& item, LayoutAttribute a, View* space) {
  solver::Expression e = expression(item, a);
  if (space == nullptr) return e;
  switch (a) {
    case LayoutAttribute::width:
    case LayoutAttribute::height:
      return e;
    case LayoutAttribute::left:
    case LayoutAttribute::leading:
    case LayoutAttribute::right:
    case LayoutAttribute::trailing:
    case LayoutAttribute::centerX:
      return e - space->node().left;
    default:
      return e - space->node().top;
  }
}

std::optional<solver::Constraint> LayoutEngine::build(LayoutConstraint& c) {
  auto first = c.firstItem();
  if (!first) return std::nullopt;
  auto second = c.secondItem();
  if (c.second_ && !second) return std::nullopt;
  std::shared_ptr<View> space = commonAncestor(viewOf(first), viewOf(second));
  if (space) registerItem(*space);
  solver::Expression lhs = expressionIn(*first, c.first_.attribute, space.get());
  solver::Expression rhs(c.constant_);
  if (c.second_)
    rhs = expressionIn(*second, c.second_->attribute, space.get()) * c.multiplier_ + c.constant_;
  double p = std::clamp(c.priority_, 1e-3, solver::kRequired);
  if (!std::isfinite(c.priority_)) p = solver::kRequired;
  switch (c.relation_) {
    case LayoutRelation::equal:
      return (lhs == rhs) | p;
    case LayoutRelation::lessOrEqual:
      return (lhs <= rhs) | p;
    case LayoutRelation::greaterOrEqual:
      return (lhs >= rhs) | p;
  }
  return std::nullopt;
}

void LayoutEngine::add(std::optional<solver::Constraint>& slot, const solver::Constraint& c,
                       const std::string& what) {
  solver::Placement placed =
      solver::addOrBreak(solver, c, [&](const solver::Constraint&, solver::Status status) {
        core::log("[Layout] Unable to simultaneously satisfy constraints (" +
                  std::string(solver::describe(status)) + "); breaking " + what);
      });
  slot = placed.held;
}

void LayoutEngine::remove(const solver::Constraint& c) {
  if (solver.hasConstraint(c)) (void)solver.removeConstraint(c);
}

void LayoutEngine::registerItem(LayoutItem& item) {
  LayoutNode& n = item.node();
  if (n.registered) return;
  n.registered = true;
  items.push_back(item.weak_from_this());
  dirty = true;
  if (auto p = item.layoutParent()) registerItem(*p);
}

void LayoutEngine::forget(LayoutItem& item) {
  LayoutNode& n = item.node();
  std::vector<std::weak_ptr<LayoutConstraint>> named = std::move(n.constraints);
  for (auto& w : named) {
    if (auto c = w.lock()) {
      if (c->held_ && c->held_->solverConstraint) remove(*c->held_->solverConstraint);
      if (c->held_) c->held_->solverConstraint.reset();
      c->active_ = false;
      if (auto holder = c->held_ ? c->held_->holder.lock() : nullptr) {
        std::erase_if(holder->held_, [&](const auto& x) { return x.get() == c.get(); });
      }
    }
  }
  for (const auto& p : n.pins) remove(p);
  for (const auto& p : n.intrinsic) remove(p);
  n.pins.clear();
  n.intrinsic.clear();
  if (n.registered) dirty = true;
  n.registered = false;
  std::erase_if(items, [&](const std::weak_ptr<LayoutItem>& w) {
    return w.expired() || w.lock().get() == &item;
  });
}

void LayoutEngine::activate(LayoutConstraint& c) {
  auto first = c.firstItem();
  auto second = c.secondItem();
  if (!first || (c.second_ && !second)) {
    core::log("[Layout] A constraint names a view that no longer exists: " + c.describe());
    return;
  }
  if (c.second_ && c.first_.isDimension() != c.second_->isDimension()) {
    core::log("[Layout] A constraint relates a size to a position: " + c.describe());
    return;
  }
  auto v1 = viewOf(first), v2 = viewOf(second);
  auto holder = commonAncestor(v1, v2);
  if (!holder) {
    core::log("[Layout] A constraint relates views without a common ancestor: " + c.describe());
    return;
  }
  registerItem(*first);
  if (second) registerItem(*second);
  LayoutConstraint::Held& h = c.held();
  std::optional<solver::Constraint> built = build(c);
  if (!built) return;
  add(h.solverConstraint, *built, c.describe());
  c.broken_ = h.solverConstraint && !(*h.solverConstraint == *built);
  c.active_ = true;
  h.holder = holder;
  holder->held_.push_back(c.shared_from_this());
  first->node().constraints.push_back(c.weak_from_this());
  if (second && second != first) second->node().constraints.push_back(c.weak_from_this());
  dirty = true;
  markParentsForLayout(c);
}

void LayoutEngine::deactivate(LayoutConstraint& c) {
  if (!c.active_) return;
  std::shared_ptr<LayoutConstraint> keep = c.shared_from_this();
  c.active_ = false;
  c.broken_ = false;
  LayoutConstraint::Held& h = c.held();
  if (h.solverConstraint) remove(*h.solverConstraint);
  h.solverConstraint.reset();
  for (const auto& item : {c.firstItem(), c.secondItem()}) {
    if (!item || !item->hasNode()) continue;
    std::erase_if(item->node().constraints,
                  [&](const auto& w) { return w.expired() || w.lock().get() == &c; });
  }
  if (auto holder = h.holder.lock())
    std::erase_if(holder->held_, [&](const auto& x) { return x.get() == &c; });
  h.holder.reset();
  dirty = true;
  markParentsForLayout(c);
}

void LayoutEngine::readd(LayoutConstraint& c) {
  LayoutConstraint::Held& h = c.held();
  if (h.solverConstraint) remove(*h.solverConstraint);
  h.solverConstraint.reset();
  std::optional<solver::Constraint> built = build(c);
  if (built) add(h.solverConstraint, *built, c.describe());
  c.broken_ = built && h.solverConstraint && !(*h.solverConstraint == *built);
  dirty = true;
  markParentsForLayout(c);
}

void LayoutEngine::refresh(LayoutItem& item) {
  LayoutNode& n = item.node();
  std::shared_ptr<View> parent = item.layoutParent();
  if (parent) registerItem(*parent);
  std::optional<Rect> fixed = item.fixedLayoutFrame();
  if (fixed) {
    if (!n.pinned || n.pinnedFrame != fixed || n.pinnedParent != parent.get()) {
      for (const auto& p : n.pins) remove(p);
      n.pins.clear();
      using solver::Expression;
      Expression px(0.0), py(0.0);
      if (parent) {
        px = Expression(parent->node().left);
        py = Expression(parent->node().top);
      }
      solver::Constraint eqs[4] = {Expression(n.left) == px + fixed->x(),
                                   Expression(n.top) == py + fixed->y(),
                                   Expression(n.width) == Expression(fixed->width()),
                                   Expression(n.height) == Expression(fixed->height())};
      for (const auto& e : eqs) {
        std::optional<solver::Constraint> held;
        add(held, e, "the fixed frame of " + item.layoutName());
        if (held) n.pins.push_back(*held);
      }
      n.pinned = true;
      n.pinnedFrame = fixed;
      n.pinnedParent = parent.get();
    }
    if (!n.intrinsic.empty()) {
      for (const auto& p : n.intrinsic) remove(p);
      n.intrinsic.clear();
      n.intrinsicDirty = true;
    }
    return;
  }
  if (n.pinned) {
    for (const auto& p : n.pins) remove(p);
    n.pins.clear();
    n.pinned = false;
    n.pinnedFrame.reset();
  }
  View* view = dynamic_cast<View*>(&item);
  if (view == nullptr || !n.intrinsicDirty) return;
  n.intrinsicDirty = false;
  for (const auto& p : n.intrinsic) remove(p);
  n.intrinsic.clear();
  Size s = view->intrinsicContentSize();
  auto addPair = [&](const solver::Variable& v, double value, LayoutAxis axis) {
    if (value < 0) return;
    using solver::Expression;
    double hug = std::clamp(view->contentHuggingPriority(axis), 1e-3, 1000.0);
    double comp = std::clamp(view->contentCompressionResistancePriority(axis), 1e-3, 1000.0);
    for (const auto& c : {(Expression(v) <= Expression(value)) | hug,
                          (Expression(v) >= Expression(value)) | comp}) {
      std::optional<solver::Constraint> held;
      add(held, c, "the intrinsic size of " + item.layoutName());
      if (held) n.intrinsic.push_back(*held);
    }
  };
  addPair(n.width, s.width, LayoutAxis::horizontal);
  addPair(n.height, s.height, LayoutAxis::vertical);
}

void LayoutEngine::updateIfNeeded() {
  if (!dirty || updating > 0) return;
  ++updating;
  for (int pass = 0; pass < 4 && dirty; ++pass) {
    dirty = false;
    std::erase_if(items, [](const std::weak_ptr<LayoutItem>& w) { return w.expired(); });
    for (std::size_t i = 0; i < items.size(); ++i)
      if (auto item = items[i].lock()) refresh(*item);
    solver.updateVariables();
    std::vector<std::weak_ptr<LayoutItem>> snapshot = items;
    for (const auto& w : snapshot) {
      auto item = w.lock();
      auto* view = dynamic_cast<View*>(item.get());
      if (view == nullptr || view->translatesAutoresizingMaskIntoConstraints() ||
          !view->superview())
        continue;
      std::optional<Rect> f = item->solvedFrame();
      if (f && !near(*f, view->frame())) view->setFrame(*f);
    }
  }
  --updating;
}

// ---- the fluent builder ----

ConstraintDescription& ConstraintDescription::offset(double amount) {
  offset_ += amount;
  return *this;
}
ConstraintDescription& ConstraintDescription::inset(double amount) {
  inset_ = EdgeInsets::all(amount);
  return *this;
}
ConstraintDescription& ConstraintDescription::inset(const EdgeInsets& insets) {
  inset_ = insets;
  return *this;
}
ConstraintDescription& ConstraintDescription::multipliedBy(double factor) {
  multiplier_ = factor;
  return *this;
}
ConstraintDescription& ConstraintDescription::dividedBy(double divisor) {
  multiplier_ = divisor != 0 ? 1 / divisor : 1;
  return *this;
}
ConstraintDescription& ConstraintDescription::priority(double p) {
  priority_ = p;
  return *this;
}
ConstraintDescription& ConstraintDescription::labeled(std::string label) {
  label_ = std::move(label);
  return *this;
}

ConstraintMaker::ConstraintMaker(LayoutItem& item) : item_(item) {}

ConstraintDescription& MakerAttribute::add(LayoutRelation relation) {
  auto d = std::make_unique<ConstraintDescription>();
  d->attributes_ = attributes_;
  d->relation_ = relation;
  maker_->descriptions_.push_back(std::move(d));
  return *maker_->descriptions_.back();
}

#define TAV_MAKER_RELATION(NAME, REL)                                                    \
  ConstraintDescription& MakerAttribute::NAME(const LayoutAnchor& anchor) {              \
    ConstraintDescription& d = add(REL);                                                 \
    d.target_ = ConstraintDescription::Target::anchor;                                   \
    d.anchor_ = anchor;                                                                  \
    return d;                                                                            \
  }                                                                                      \
  ConstraintDescription& MakerAttribute::NAME(const std::shared_ptr<LayoutItem>& item) { \
    ConstraintDescription& d = add(REL);                                                 \
    d.target_ = ConstraintDescription::Target::item;                                     \
    d.item_ = item;                                                                      \
    return d;                                                                            \
  }                                                                                      \
  ConstraintDescription& MakerAttribute::NAME(double constant) {                         \
    ConstraintDescription& d = add(REL);                                                 \
    d.target_ = ConstraintDescription::Target::constant;                                 \
    d.constant_ = constant;                                                              \
    return d;                                                                            \
  }                                                                                      \
  ConstraintDescription& MakerAttribute::NAME##Superview() {                             \
    ConstraintDescription& d = add(REL);                                                 \
    d.target_ = ConstraintDescription::Target::superview;                                \
    return d;                                                                            \
  }

TAV_MAKER_RELATION(equalTo, LayoutRelation::equal)
TAV_MAKER_RELATION(lessThanOrEqualTo, LayoutRelation::lessOrEqual)
TAV_MAKER_RELATION(greaterThanOrEqualTo, LayoutRelation::greaterOrEqual)
#undef TAV_MAKER_RELATION

ConstraintDescription& MakerAttribute::equalTo(Size size) {
  ConstraintDescription& d = add(LayoutRelation::equal);
  d.target_ = ConstraintDescription::Target::size;
  d.size_ = size;
  return d;
}

std::vector<std::shared_ptr<LayoutConstraint>> ConstraintMaker::build() {
  std::vector<std::shared_ptr<LayoutConstraint>> out;
  auto self = item_.shared_from_this();
  for (const auto& d : descriptions_) {
    for (LayoutAttribute a : d->attributes_) {
      bool dimension = a == LayoutAttribute::width || a == LayoutAttribute::height;
      double inset = 0;
      if (d->inset_) {
        const EdgeInsets& in = *d->inset_;
        switch (a) {
          case LayoutAttribute::left:
          case LayoutAttribute::leading:
            inset = in.left;
            break;
          case LayoutAttribute::right:
          case LayoutAttribute::trailing:
            inset = -in.right;
            break;
          case LayoutAttribute::top:
            inset = in.top;
            break;
          case LayoutAttribute::bottom:
            inset = -in.bottom;
            break;
          case LayoutAttribute::width:
            inset = -(in.left + in.right);
            break;
          case LayoutAttribute::height:
            inset = -(in.top + in.bottom);
            break;
          default:
            break;
        }
      }
      double constant = d->offset_ + inset;
      std::optional<LayoutAnchor> second;
      using T = ConstraintDescription::Target;
      switch (d->target_) {
        case T::anchor:
          second = d->anchor_;
          break;
        case T::item:
          if (auto it = d->item_.lock()) second = it->anchor(a);
          break;
        case T::superview:
          if (auto p = item_.layoutParent()) second = p->anchor(a);
          break;
        case T::constant:
          if (dimension) {
            constant += d->constant_;
          } else if (auto p = item_.layoutParent()) {
            second = p->anchor(a);
            constant += d->constant_;
          }
          break;
        case T::size:
          constant += a == LayoutAttribute::width ? d->size_.width : d->size_.height;
          break;
        case T::point:
        case T::none:
          break;
      }
      if (d->target_ == T::superview && !second) {
        core::log("[Layout] equalToSuperview() on " + item_.layoutName() + " without a superview");
        continue;
      }
      auto c =
          LayoutConstraint::make(self->anchor(a), d->relation_, second, d->multiplier_, constant);
      c->setPriority(d->priority_);
      c->identifier = d->label_;
      out.push_back(std::move(c));
    }
  }
  return out;
}

}  // namespace views
