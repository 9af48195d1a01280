#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/layout_item.h"

namespace views {

// `first relation second * multiplier + constant`, or `first relation constant` without a second
// item, at a priority. Inactive until activated; activation holds it on the nearest common
// ancestor view of its items. Changing the constant or priority of an active constraint takes
// effect at the next layout pass. An unsatisfiable required constraint is logged and kept at
// the lowest priority instead of being enforced.
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
 public:
  static std::shared_ptr<LayoutConstraint> make(const LayoutAnchor& first, LayoutRelation relation,
                                                std::optional<LayoutAnchor> second,
                                                double multiplier = 1, double constant = 0);
  ~LayoutConstraint();

  static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
  static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

  bool isActive() const { return active_; }
  void setActive(bool active);
  double constant() const { return constant_; }
  void setConstant(double constant);
  double priority() const { return priority_; }
  void setPriority(double priority);
  double multiplier() const { return multiplier_; }
  LayoutRelation relation() const { return relation_; }
  const LayoutAnchor& firstAnchor() const { return first_; }
  const std::optional<LayoutAnchor>& secondAnchor() const { return second_; }
  std::shared_ptr<LayoutItem> firstItem() const { return first_.item.lock(); }
  std::shared_ptr<LayoutItem> secondItem() const {
    return second_ ? second_->item.lock() : nullptr;
  }
  // True when the solver could not satisfy it as required and holds it at the lowest priority.
  bool isBroken() const { return broken_; }
  std::string identifier;

  // "<view.width == label.width * 0.5 + 12 @750>", for logs.
  std::string describe() const;

  // Internal to the layout engine.
  struct Held;
  Held& held();

  struct PassKey {};
  explicit LayoutConstraint(PassKey);

 private:
  friend struct LayoutEngine;
  LayoutAnchor first_;
  std::optional<LayoutAnchor> second_;
  LayoutRelation relation_ = LayoutRelation::equal;
  double multiplier_ = 1;
  double constant_ = 0;
  double priority_ = priority::required;
  bool active_ = false;
  bool broken_ = false;
  std::unique_ptr<Held> held_;
};

class ConstraintMaker;

// One line of the fluent builder: `make.top.equalTo(other->bottomAnchor()).offset(12)`.
class ConstraintDescription {
 public:
  ConstraintDescription& offset(double amount);
  // Edges move inwards (left/top add, right/bottom subtract); sizes shrink by twice the amount.
  ConstraintDescription& inset(double amount);
  ConstraintDescription& inset(const EdgeInsets& insets);
  ConstraintDescription& multipliedBy(double factor);
  ConstraintDescription& dividedBy(double divisor);
  ConstraintDescription& priority(double priority);
  ConstraintDescription& labeled(std::string label);

 private:
  friend class ConstraintMaker;
  friend class MakerAttribute;
  enum class Target { none, anchor, item, superview, constant, size, point };
  std::vector<LayoutAttribute> attributes_;
  LayoutRelation relation_ = LayoutRelation::equal;
  Target target_ = Target::none;
  std::optional<LayoutAnchor> anchor_;
  std::weak_ptr<LayoutItem> item_;
  double constant_ = 0;
  Size size_;
  Point point_;
  double offset_ = 0;
  std::optional<EdgeInsets> inset_;
  double multiplier_ = 1;
  double priority_ = priority::required;
  std::string label_;
};

// `make.top`, `make.edges`, ...: picks attributes, then a relation and a target.
class MakerAttribute {
 public:
  MakerAttribute(ConstraintMaker* maker, std::vector<LayoutAttribute> attributes)
      : maker_(maker), attributes_(std::move(attributes)) {}

  ConstraintDescription& equalTo(const LayoutAnchor& anchor);
  // The same attributes of another view or guide.
  ConstraintDescription& equalTo(const std::shared_ptr<LayoutItem>& item);
  ConstraintDescription& equalTo(double constant);
  ConstraintDescription& equalTo(Size size);
  ConstraintDescription& equalToSuperview();
  ConstraintDescription& lessThanOrEqualTo(const LayoutAnchor& anchor);
  ConstraintDescription& lessThanOrEqualTo(const std::shared_ptr<LayoutItem>& item);
  ConstraintDescription& lessThanOrEqualTo(double constant);
  ConstraintDescription& lessThanOrEqualToSuperview();
  ConstraintDescription& greaterThanOrEqualTo(const LayoutAnchor& anchor);
  ConstraintDescription& greaterThanOrEqualTo(const std::shared_ptr<LayoutItem>& item);
  ConstraintDescription& greaterThanOrEqualTo(double constant);
  ConstraintDescription& greaterThanOrEqualToSuperview();

 private:
  ConstraintDescription& add(LayoutRelation relation);
  ConstraintMaker* maker_;
  std::vector<LayoutAttribute> attributes_;
};

class ConstraintMaker {
 public:
  explicit ConstraintMaker(LayoutItem& item);
  ConstraintMaker(const ConstraintMaker&) = delete;
  ConstraintMaker& operator=(const ConstraintMaker&) = delete;

  MakerAttribute left{this, {LayoutAttribute::left}};
  MakerAttribute right{this, {LayoutAttribute::right}};
  MakerAttribute top{this, {LayoutAttribute::top}};
  MakerAttribute bottom{this, {LayoutAttribute::bottom}};
  MakerAttribute leading{this, {LayoutAttribute::leading}};
  MakerAttribute trailing{this, {LayoutAttribute::trailing}};
  MakerAttribute width{this, {LayoutAttribute::width}};
  MakerAttribute height{this, {LayoutAttribute::height}};
  MakerAttribute centerX{this, {LayoutAttribute::centerX}};
  MakerAttribute centerY{this, {LayoutAttribute::centerY}};
  MakerAttribute firstBaseline{this, {LayoutAttribute::firstBaseline}};
  MakerAttribute lastBaseline{this, {LayoutAttribute::lastBaseline}};
  MakerAttribute edges{this,
                       {LayoutAttribute::top, LayoutAttribute::left, LayoutAttribute::bottom,
                        LayoutAttribute::right}};
  MakerAttribute horizontalEdges{this, {LayoutAttribute::left, LayoutAttribute::right}};
  MakerAttribute verticalEdges{this, {LayoutAttribute::top, LayoutAttribute::bottom}};
  MakerAttribute size{this, {LayoutAttribute::width, LayoutAttribute::height}};
  MakerAttribute center{this, {LayoutAttribute::centerX, LayoutAttribute::centerY}};

  // Builds the described constraints (inactive).
  std::vector<std::shared_ptr<LayoutConstraint>> build();

 private:
  friend class MakerAttribute;
  LayoutItem& item_;
  std::vector<std::unique_ptr<ConstraintDescription>> descriptions_;
};

}  // namespace views
