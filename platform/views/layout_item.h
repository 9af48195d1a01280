#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/types.h"

namespace views {

class View;
class LayoutConstraint;
struct LayoutNode;

enum class LayoutAttribute {
  left,
  right,
  top,
  bottom,
  leading,
  trailing,
  width,
  height,
  centerX,
  centerY,
  firstBaseline,
  lastBaseline,
};

enum class LayoutRelation { equal, lessOrEqual, greaterOrEqual };
enum class LayoutAxis { horizontal, vertical };

// Priorities as on the phone: 1000 is required.
namespace priority {
inline constexpr double required = 1000;
inline constexpr double high = 750;
inline constexpr double dragThatCanResizeScene = 510;
inline constexpr double low = 250;
inline constexpr double fittingSizeLevel = 50;
}  // namespace priority

class LayoutItem;

// One attribute of a view or guide, from which constraints are made.
struct LayoutAnchor {
  std::weak_ptr<LayoutItem> item;
  LayoutAttribute attribute = LayoutAttribute::left;

  bool isDimension() const {
    return attribute == LayoutAttribute::width || attribute == LayoutAttribute::height;
  }

  // Inactive constraints: `this == other * multiplier + constant` and the inequalities.
  std::shared_ptr<LayoutConstraint> constraintEqualTo(const LayoutAnchor& other,
                                                      double constant = 0) const;
  std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqualTo(const LayoutAnchor& other,
                                                                   double constant = 0) const;
  std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualTo(const LayoutAnchor& other,
                                                                double constant = 0) const;
  // Dimensions only.
  std::shared_ptr<LayoutConstraint> constraintEqualTo(const LayoutAnchor& other, double multiplier,
                                                      double constant) const;
  std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqualTo(const LayoutAnchor& other,
                                                                   double multiplier,
                                                                   double constant) const;
  std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualTo(const LayoutAnchor& other,
                                                                double multiplier,
                                                                double constant) const;
  std::shared_ptr<LayoutConstraint> constraintEqualToConstant(double constant) const;
  std::shared_ptr<LayoutConstraint> constraintGreaterThanOrEqualToConstant(double constant) const;
  std::shared_ptr<LayoutConstraint> constraintLessThanOrEqualToConstant(double constant) const;
};

// Anything constraints can relate: views and layout guides.
class LayoutItem : public std::enable_shared_from_this<LayoutItem> {
 public:
  LayoutItem();
  virtual ~LayoutItem();
  LayoutItem(const LayoutItem&) = delete;
  LayoutItem& operator=(const LayoutItem&) = delete;

  LayoutAnchor leftAnchor() { return anchor(LayoutAttribute::left); }
  LayoutAnchor rightAnchor() { return anchor(LayoutAttribute::right); }
  LayoutAnchor topAnchor() { return anchor(LayoutAttribute::top); }
  LayoutAnchor bottomAnchor() { return anchor(LayoutAttribute::bottom); }
  LayoutAnchor leadingAnchor() { return anchor(LayoutAttribute::leading); }
  LayoutAnchor trailingAnchor() { return anchor(LayoutAttribute::trailing); }
  LayoutAnchor widthAnchor() { return anchor(LayoutAttribute::width); }
  LayoutAnchor heightAnchor() { return anchor(LayoutAttribute::height); }
  LayoutAnchor centerXAnchor() { return anchor(LayoutAttribute::centerX); }
  LayoutAnchor centerYAnchor() { return anchor(LayoutAttribute::centerY); }
  LayoutAnchor firstBaselineAnchor() { return anchor(LayoutAttribute::firstBaseline); }
  LayoutAnchor lastBaselineAnchor() { return anchor(LayoutAttribute::lastBaseline); }
  LayoutAnchor anchor(LayoutAttribute attribute) { return {weak_from_this(), attribute}; }

  // The view whose space this item's own frame is measured in: the superview for a view, the
  // owning view for a guide.
  virtual std::shared_ptr<View> layoutParent() const = 0;
  // When the item's frame is fixed from outside (frame-based views, guides that follow their
  // view), that frame in the parent's bounds space; nullopt when constraints decide it.
  virtual std::optional<Rect> fixedLayoutFrame() const = 0;
  // The item's frame as solved by the constraints, in the parent's bounds space.
  std::optional<Rect> solvedFrame() const;
  // Where baselines sit, for views with text: distances from the top (first) and from the
  // bottom (last) when the text fills the item's height; nullopt uses the bottom edge.
  virtual std::optional<double> firstBaselineFromTop() const { return std::nullopt; }
  virtual std::optional<double> lastBaselineFromBottom() const { return std::nullopt; }
  virtual std::string layoutName() const { return "item"; }

  // Internal to the layout engine.
  LayoutNode& node();
  bool hasNode() const { return node_ != nullptr; }

 private:
  std::unique_ptr<LayoutNode> node_;
};

// A rectangle for constraints without a view of its own. A guide of a view's safe area or
// margins follows that view; a guide added with addLayoutGuide is placed by constraints.
class LayoutGuide : public LayoutItem {
 public:
  enum class Kind { free, safeArea, margins };
  static std::shared_ptr<LayoutGuide> make() { return std::make_shared<LayoutGuide>(); }

  std::shared_ptr<View> owningView() const { return owner_.lock(); }
  // The solved frame in the owning view's bounds space (fixed guides: their rectangle).
  Rect layoutFrame() const;
  std::string identifier;

  std::shared_ptr<View> layoutParent() const override { return owner_.lock(); }
  std::optional<Rect> fixedLayoutFrame() const override;
  std::string layoutName() const override;

  // Set by the view that owns it.
  std::weak_ptr<View> owner_;
  Kind kind_ = Kind::free;
};

}  // namespace views
