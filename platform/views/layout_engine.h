#pragma once

// Internal to the view kit: the constraint engine between views and the solver.

#include <memory>
#include <optional>
#include <vector>

#include "platform/views/layout_constraint.h"
#include "platform/views/solver/solver.h"

namespace views {

struct LayoutNode {
  solver::Variable left, top, width, height;
  bool registered = false;
  // Fixed frames become required equalities relative to the parent.
  std::vector<solver::Constraint> pins;
  std::optional<Rect> pinnedFrame;
  const void* pinnedParent = nullptr;
  bool pinned = false;
  // Intrinsic size as hugging and compression-resistance inequalities.
  std::vector<solver::Constraint> intrinsic;
  bool intrinsicDirty = true;
  // Active constraints that name this item.
  std::vector<std::weak_ptr<LayoutConstraint>> constraints;
};

struct LayoutConstraint::Held {
  std::optional<solver::Constraint> solverConstraint;
  std::weak_ptr<View> holder;
  // The baseline offsets the expression was built with, to notice a change of font.
  double firstOffset = 0, secondOffset = 0;
};

// One engine for every view tree of the process (views are main-thread objects; trees never
// share constraints).
struct LayoutEngine {
  static LayoutEngine& shared();

  solver::Solver solver;
  std::vector<std::weak_ptr<LayoutItem>> items;
  bool dirty = false;
  int updating = 0;

  void registerItem(LayoutItem& item);
  void forget(LayoutItem& item);
  void activate(LayoutConstraint& c);
  void deactivate(LayoutConstraint& c);
  void readd(LayoutConstraint& c);
  void markDirty();
  // Re-pins changed fixed frames, refreshes intrinsic sizes, solves, and gives every
  // constraint-placed view its solved frame.
  void updateIfNeeded();

  solver::Expression expression(LayoutItem& item, LayoutAttribute attribute);
  // The same attribute measured in the bounds space of `space` (positions relative to its own
  // top-left, so `centerX == superview.centerX * 0.5` lands at a quarter of the superview).
  solver::Expression expressionIn(LayoutItem& item, LayoutAttribute attribute, View* space);
  std::optional<solver::Constraint> build(LayoutConstraint& c);
  void add(std::optional<solver::Constraint>& slot, const solver::Constraint& c,
           const std::string& what);
  void remove(const solver::Constraint& c);

 private:
  void refresh(LayoutItem& item);
};

}  // namespace views
