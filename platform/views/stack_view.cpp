#include "platform/views/stack_view.h"

#include <algorithm>

namespace views {

std::shared_ptr<StackView> StackView::make(std::vector<std::shared_ptr<View>> arranged,
                                           const Arrangement& arrangement) {
  auto stack = std::make_shared<StackView>();
  stack->axis_ = arrangement.axis;
  stack->spacing_ = arrangement.spacing;
  stack->alignment_ = arrangement.alignment;
  stack->distribution_ = arrangement.distribution;
  for (const auto& view : arranged) stack->arrange(view, stack->arranged_.size());
  stack->rearrange();
  return stack;
}

std::shared_ptr<StackView> StackView::make(std::vector<std::shared_ptr<View>> arranged) {
  return make(std::move(arranged), Arrangement{});
}

StackView::StackView(const Rect& frame) : View(frame) {}

void StackView::addArrangedSubview(const std::shared_ptr<View>& view) {
  insertArrangedSubview(view, arranged_.size());
}

void StackView::insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index) {
  arrange(view, index);
  rearrange();
}

void StackView::arrange(const std::shared_ptr<View>& view, std::size_t index) {
  if (!view || view.get() == this) return;
  const auto known = std::find(arranged_.begin(), arranged_.end(), view);
  if (known != arranged_.end()) arranged_.erase(known);
  index = std::min(index, arranged_.size());
  arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(index), view);
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  if (view->superview().get() != this) addSubview(view);
}

void StackView::removeArrangedSubview(const View* view) {
  const auto at = std::find_if(arranged_.begin(), arranged_.end(),
                               [view](const auto& v) { return v.get() == view; });
  if (at == arranged_.end()) return;
  arranged_.erase(at);
  rearrange();
}

void StackView::willRemoveSubview(View* subview) {
  // A view taken out of the stack is no longer arranged; its constraints go with it.
  const auto at = std::find_if(arranged_.begin(), arranged_.end(),
                               [subview](const auto& v) { return v.get() == subview; });
  if (at == arranged_.end()) return;
  arranged_.erase(at);
  rearrange();
}

void StackView::setAxis(LayoutAxis axis) {
  if (axis == axis_) return;
  axis_ = axis;
  rearrange();
}

void StackView::setSpacing(double spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  rearrange();
}

void StackView::setAlignment(Alignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  rearrange();
}

void StackView::setDistribution(Distribution distribution) {
  if (distribution == distribution_) return;
  distribution_ = distribution;
  rearrange();
}

void StackView::rearrange() {
  LayoutConstraint::deactivate(made_);
  made_.clear();
  if (arranged_.empty()) return;

  const bool horizontal = axis_ == LayoutAxis::horizontal;
  auto start = [horizontal](View& v) { return horizontal ? v.leadingAnchor() : v.topAnchor(); };
  auto end = [horizontal](View& v) { return horizontal ? v.trailingAnchor() : v.bottomAnchor(); };
  auto length = [horizontal](View& v) { return horizontal ? v.widthAnchor() : v.heightAnchor(); };
  auto crossStart = [horizontal](View& v) {
    return horizontal ? v.topAnchor() : v.leadingAnchor();
  };
  auto crossEnd = [horizontal](View& v) {
    return horizontal ? v.bottomAnchor() : v.trailingAnchor();
  };
  auto crossCenter = [horizontal](View& v) {
    return horizontal ? v.centerYAnchor() : v.centerXAnchor();
  };

  View* previous = nullptr;
  for (const auto& item : arranged_) {
    View& v = *item;
    made_.push_back(previous ? start(v).constraintEqualTo(end(*previous), spacing_)
                             : start(v).constraintEqualTo(start(*this)));
    if (alignment_ == Alignment::fill) {
      made_.push_back(crossStart(v).constraintEqualTo(crossStart(*this)));
      made_.push_back(crossEnd(v).constraintEqualTo(crossEnd(*this)));
    } else {
      made_.push_back(crossCenter(v).constraintEqualTo(crossCenter(*this)));
      made_.push_back(crossStart(v).constraintGreaterThanOrEqualTo(crossStart(*this)));
      made_.push_back(crossEnd(v).constraintLessThanOrEqualTo(crossEnd(*this)));
    }
    if (distribution_ == Distribution::fillEqually && previous) {
      made_.push_back(length(v).constraintEqualTo(length(*arranged_.front())));
    }
    previous = &v;
  }
  made_.push_back(end(*previous).constraintEqualTo(end(*this)));
  if (alignment_ == Alignment::center) {
    // Centred views leave the stack's cross length open; at the lowest priority it takes the
    // tallest (or widest) of them when its owner does not size it.
    auto hug = (horizontal ? heightAnchor() : widthAnchor()).constraintEqualToConstant(0);
    hug->setPriority(priority::fittingSizeLevel);
    made_.push_back(hug);
  }
  LayoutConstraint::activate(made_);
  setNeedsLayout();
}

}  // namespace views
