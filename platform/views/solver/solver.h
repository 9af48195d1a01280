#pragma once

// An incremental solver for systems of linear constraints with priorities, for view layout.
//
//   Solver s;
//   s.addConstraint(left == 20);
//   s.addConstraint((width == 300) | 250.0);
//   s.addConstraint(left + width <= 200);
//   s.updateVariables();                       // left.value() == 20, width.value() == 180
//
// Required constraints (priority 1000) hold exactly. The others are satisfied as well as the
// required ones allow, strictly by priority: no amount of satisfaction at lower priorities is
// ever bought with a violation at a higher one, so a single 999 wins against any number of
// 998s. Constraints of one priority share the remaining freedom by the sum of their errors
// (each error measured in the units of its expression).
//
// Edit variables drive a value from outside (dragging): `addEditVariable(x, 999)` and then
// `suggestValue(x, v)` as often as needed; each suggestion re-solves incrementally.
//
// Nothing throws (short of running out of memory). Every change reports a Status; a refused
// change leaves the solver exactly as it was, values included.
//
// Numbers: coefficients below 1e-8 count as zero, and constants, coefficients and suggested
// values must stay within 1e9. Not thread-safe: a solver, and every solver sharing variables
// with it, belongs to one thread. A moved-from solver may only be destroyed or assigned to.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/views/solver/constraint.h"

namespace views::solver {

enum class Status {
  ok,
  duplicate,      // the constraint (or edit variable) is already in the solver
  unknown,        // the constraint (or edit variable) is not in the solver
  unsatisfiable,  // a required constraint contradicts the required ones already held
  badPriority,    // constraints need (0, 1000]; edit variables need (0, 1000)
  invalidNumber,  // a coefficient, constant or suggested value is not finite or beyond 1e9
  internal,       // a numerical breakdown exact arithmetic never reaches: the change is held,
                  // the values may be off until the next change
};

std::string_view describe(Status status);

class Solver {
 public:
  Solver();
  ~Solver();
  Solver(Solver&&) noexcept;
  Solver& operator=(Solver&&) noexcept;
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  [[nodiscard]] Status addConstraint(const Constraint& constraint);
  [[nodiscard]] Status removeConstraint(const Constraint& constraint);
  bool hasConstraint(const Constraint& constraint) const;

  // Holds `variable` at its current value with `priority` until `suggestValue` moves it.
  [[nodiscard]] Status addEditVariable(const Variable& variable, double priority);
  [[nodiscard]] Status removeEditVariable(const Variable& variable);
  bool hasEditVariable(const Variable& variable) const;
  [[nodiscard]] Status suggestValue(const Variable& variable, double value);

  // Writes the current solution into every variable the solver knows. A variable that nothing
  // pins down reads 0.
  void updateVariables();

  // Forgets every constraint and edit variable; variables keep their last values.
  void reset();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// What `addOrBreak` did: the status of the first attempt and the constraint the solver now
// holds for it (the original, its lowest-priority copy, or nothing).
struct Placement {
  Status status = Status::ok;
  std::optional<Constraint> held;
  bool broken = false;  // held is the lowest-priority copy
};

using ConstraintReport = std::function<void(const Constraint& constraint, Status status)>;

// Adds `constraint`; if the solver refuses it as unsatisfiable, reports it through `report`
// and adds the same relation at kLowestPriority instead, so that layout carries on with that
// one constraint broken. Other refusals are reported and nothing is added.
Placement addOrBreak(Solver& solver, const Constraint& constraint,
                     const ConstraintReport& report = {});

}  // namespace views::solver
