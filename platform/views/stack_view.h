#pragma once

#include <memory>
#include <vector>

#include "platform/views/layout_constraint.h"
#include "platform/views/view.h"

namespace views {

// Lines its arranged subviews up along one axis with constraints, as the phone's stack view
// does: each follows the one before at `spacing`, the first and the last touch the stack's ends,
// and across the axis they either fill the stack or are centred in it (a centred view still keeps
// within the stack, so an unsized stack grows to its tallest view). With `fill` the views keep
// their own lengths along the axis (their intrinsic sizes and the priorities they carry decide
// who gives); with `fillEqually` all get the same length. The stack itself is placed by its
// owner; arranged subviews are not to be given constraints to the stack or to each other.
//
// Give the stack its arrangement when making it, or change it before constraining the stack and
// its views: a required constraint that contradicts the arrangement of that moment is broken for
// good, as the layout engine holds a broken constraint at the lowest priority from then on.
class StackView : public View {
 public:
  enum class Alignment { fill, center };
  enum class Distribution { fill, fillEqually };

  struct Arrangement {
    LayoutAxis axis = LayoutAxis::horizontal;
    double spacing = 0;
    Alignment alignment = Alignment::fill;
    Distribution distribution = Distribution::fill;
  };

  // A stack of `arranged`, constrained once, in the given arrangement.
  static std::shared_ptr<StackView> make(std::vector<std::shared_ptr<View>> arranged,
                                         const Arrangement& arrangement);
  static std::shared_ptr<StackView> make(std::vector<std::shared_ptr<View>> arranged = {});
  explicit StackView(const Rect& frame = {});
  const char* className() const override { return "StackView"; }

  const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
  // Also adds the view as a subview (last, or at `index` of the arranged views, clamped).
  void addArrangedSubview(const std::shared_ptr<View>& view);
  void insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index);
  // Stops arranging the view; it stays a subview, as on the phone.
  void removeArrangedSubview(const View* view);

  LayoutAxis axis() const { return axis_; }
  void setAxis(LayoutAxis axis);
  double spacing() const { return spacing_; }
  void setSpacing(double spacing);
  Alignment alignment() const { return alignment_; }
  void setAlignment(Alignment alignment);
  Distribution distribution() const { return distribution_; }
  void setDistribution(Distribution distribution);

  void willRemoveSubview(View* subview) override;

 private:
  // Replaces every constraint the stack made with those of the current settings.
  void rearrange();
  // Adds the view without rearranging.
  void arrange(const std::shared_ptr<View>& view, std::size_t index);

  std::vector<std::shared_ptr<View>> arranged_;
  std::vector<std::shared_ptr<LayoutConstraint>> made_;
  LayoutAxis axis_ = LayoutAxis::horizontal;
  double spacing_ = 0;
  Alignment alignment_ = Alignment::fill;
  Distribution distribution_ = Distribution::fill;
};

}  // namespace views
