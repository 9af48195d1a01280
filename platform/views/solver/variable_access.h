#pragma once

// Internal to the solver library: what a variable holds, and the one door through which a solver
// writes values back.

#include <string>

#include "platform/views/solver/constraint.h"

namespace views::solver {

struct Variable::Data {
  std::string name;
  double value = 0.0;
};

struct VariableAccess {
  static void setValue(const Variable& v, double value) { v.data_->value = value; }
};

}  // namespace views::solver
