// Long random sequences of additions, removals and suggestions, checked after every step
// against what any correct solver must give: finite values, every required constraint met, and
// for each priority the same total error as a fresh solver given the same constraints (the
// lexicographic optimum is unique in those totals even where the values themselves tie).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "platform/views/solver/solver.h"

namespace views::solver {
namespace {

constexpr double kTolerance = 1e-6;

double violation(const Constraint& c) {
  double v = c.expression().value();
  switch (c.relation()) {
    case Relation::equal:
      return std::fabs(v);
    case Relation::lessOrEqual:
      return std::max(0.0, v);
    case Relation::greaterOrEqual:
      return std::max(0.0, -v);
  }
  return 0;
}

// Total error per breakable priority, highest first.
std::map<double, double, std::greater<>> errorsByPriority(const std::vector<Constraint>& held) {
  std::map<double, double, std::greater<>> out;
  for (const Constraint& c : held) {
    if (!c.isRequired()) out[c.priority()] += violation(c);
  }
  return out;
}

struct Edit {
  Variable variable;
  double priority;
  double value;
};

class RandomRun {
 public:
  // `scale` multiplies every constant: 1 for small layouts, 200 for coordinates around 10,000
  // points, where rounding has the most room to pile up.
  RandomRun(unsigned seed, double scale) : rng_(seed), scale_(scale) {
    for (int i = 0; i < 6; ++i) vars_.emplace_back("v" + std::to_string(i));
  }

  void run(int steps) {
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE(step);
      int op = pick(0, 99);
      if (op < 55 || held_.empty()) {
        add();
      } else if (op < 80) {
        remove();
      } else {
        edit();
      }
      check();
      if (::testing::Test::HasFatalFailure()) return;
    }
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  Constraint randomConstraint() {
    static const double kCoefficients[] = {-2, -1, -0.5, 0.5, 1, 1, 2, 3};
    static const double kPriorities[] = {1000, 1000, 1000, 999, 998, 750, 251, 250, 1};
    Expression e(pick(-60, 60) * scale_);
    int terms = pick(1, 3);
    for (int i = 0; i < terms; ++i) {
      e = e + kCoefficients[pick(0, 7)] * vars_[static_cast<std::size_t>(pick(0, 5))];
    }
    auto relation = static_cast<Relation>(pick(0, 2));
    return Constraint(e, relation, kPriorities[pick(0, 8)]);
  }

  void add() {
    Constraint c = randomConstraint();
    solver_.updateVariables();
    std::vector<double> before = values();
    Status s = solver_.addConstraint(c);
    if (s == Status::ok) {
      held_.push_back(c);
      return;
    }
    ASSERT_EQ(s, Status::unsatisfiable) << toString(c);
    ASSERT_TRUE(c.isRequired()) << "a breakable constraint can always be added";
    solver_.updateVariables();
    ASSERT_EQ(values(), before) << "a refusal must not move anything";
    // It must really contradict the required ones.
    Solver fresh;
    for (const Constraint& h : held_) {
      if (h.isRequired()) {
        ASSERT_EQ(fresh.addConstraint(h), Status::ok);
      }
    }
    EXPECT_EQ(fresh.addConstraint(c), Status::unsatisfiable) << toString(c);
    ++refusals_;
  }

  void remove() {
    auto i = static_cast<std::size_t>(pick(0, static_cast<int>(held_.size()) - 1));
    ASSERT_EQ(solver_.removeConstraint(held_[i]), Status::ok);
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
  }

  void edit() {
    const Variable& v = vars_[static_cast<std::size_t>(pick(0, 5))];
    auto it = std::find_if(edits_.begin(), edits_.end(),
                           [&](const Edit& e) { return e.variable.sameAs(v); });
    if (it == edits_.end()) {
      static const double kEditPriorities[] = {999, 750, 500, 250};
      double p = kEditPriorities[pick(0, 3)];
      solver_.updateVariables();
      ASSERT_EQ(solver_.addEditVariable(v, p), Status::ok);
      edits_.push_back(Edit{v, p, v.value()});
    } else if (pick(0, 4) == 0) {
      ASSERT_EQ(solver_.removeEditVariable(v), Status::ok);
      edits_.erase(it);
    } else {
      double value = pick(-200, 200) / 2.0 * scale_;
      ASSERT_EQ(solver_.suggestValue(v, value), Status::ok);
      it->value = value;
    }
  }

  std::vector<double> values() const {
    std::vector<double> out;
    for (const Variable& v : vars_) out.push_back(v.value());
    return out;
  }

  std::vector<Constraint> withEdits() const {
    std::vector<Constraint> all = held_;
    for (const Edit& e : edits_) all.push_back((e.variable == e.value) | e.priority);
    return all;
  }

  void check() {
    std::vector<Constraint> all = withEdits();
    solver_.updateVariables();
    for (const Variable& v : vars_) ASSERT_TRUE(std::isfinite(v.value())) << v.name();
    for (const Constraint& c : held_) {
      if (c.isRequired()) {
        ASSERT_LT(violation(c), kTolerance * scale_) << toString(c);
      }
    }
    auto incremental = errorsByPriority(all);

    Solver fresh;
    for (const Constraint& c : all) ASSERT_EQ(fresh.addConstraint(c), Status::ok) << toString(c);
    fresh.updateVariables();
    auto expected = errorsByPriority(all);
    ASSERT_EQ(incremental.size(), expected.size());
    for (auto [priority, error] : expected) {
      ASSERT_NEAR(incremental[priority], error, kTolerance * scale_) << "priority " << priority;
    }
  }

  std::mt19937 rng_;
  double scale_;
  std::vector<Variable> vars_;
  std::vector<Constraint> held_;
  std::vector<Edit> edits_;
  Solver solver_;

 public:
  int refusals_ = 0;
};

TEST(SolverRandomTest, IncrementalChangesMatchAFreshSolveAtEveryStep) {
  int refusals = 0;
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(seed);
    RandomRun run(seed, seed % 2 ? 1.0 : 200.0);
    run.run(300);
    if (HasFatalFailure()) return;
    refusals += run.refusals_;
  }
  EXPECT_GT(refusals, 0) << "the sequences must exercise refused constraints too";
}

}  // namespace
}  // namespace views::solver
