#pragma once

// Internal to the solver library: what a variable holds, and the door through which a solver
// writes values back and remembers which of its symbols stands for the variable.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/views/solver/constraint.h"

namespace views::solver {

struct Variable::Data {
  std::string name;
  double value = 0.0;
  // The solvers that know this variable and their symbol for it. Nearly always one, kept
  // inline, so that turning a term into a symbol costs no hash lookup.
  const void* owner = nullptr;
  std::uint32_t symbol = 0;
  std::vector<std::pair<const void*, std::uint32_t>> otherOwners;
};

struct VariableAccess {
  static void setValue(const Variable& v, double value) { v.data_->value = value; }

  static bool symbolIn(const Variable& v, const void* solver, std::uint32_t& symbol) {
    const Variable::Data& d = *v.data_;
    if (d.owner == solver) {
      symbol = d.symbol;
      return true;
    }
    for (const auto& [owner, s] : d.otherOwners) {
      if (owner == solver) {
        symbol = s;
        return true;
      }
    }
    return false;
  }

  static void remember(const Variable& v, const void* solver, std::uint32_t symbol) {
    Variable::Data& d = *v.data_;
    if (d.owner == nullptr) {
      d.owner = solver;
      d.symbol = symbol;
    } else {
      d.otherOwners.emplace_back(solver, symbol);
    }
  }

  static void forget(const Variable& v, const void* solver) {
    Variable::Data& d = *v.data_;
    if (d.owner == solver) {
      if (d.otherOwners.empty()) {
        d.owner = nullptr;
      } else {
        std::tie(d.owner, d.symbol) = d.otherOwners.back();
        d.otherOwners.pop_back();
      }
      return;
    }
    std::erase_if(d.otherOwners, [&](const auto& o) { return o.first == solver; });
  }
};

}  // namespace views::solver
