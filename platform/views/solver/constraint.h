#pragma once

// The vocabulary of the layout solver: variables, linear expressions over them, and constraints
// that relate an expression to zero with a priority.
//
//   Variable left("button.left"), width("button.width");
//   Constraint c = left + width == parentRight - 16;          // required (priority 1000)
//   Constraint d = (width >= 44) | 750.0;                     // breakable
//
// `==`, `<=` and `>=` between expressions build constraints; they never compare. Use
// `Variable::sameAs` to ask whether two handles name the same variable.

#include <memory>
#include <string>
#include <vector>

namespace views::solver {

// The strongest priority: the solver either satisfies such a constraint exactly or refuses it.
inline constexpr double kRequired = 1000.0;

// Strictly below every priority anyone writes by hand, still a valid priority. A constraint
// lowered to it only acts on whatever freedom every other constraint leaves.
inline constexpr double kLowestPriority = 2.2250738585072014e-308;  // the smallest normal double

// A handle to one unknown. Copies share the same identity and value; the value is the one
// written by the last `Solver::updateVariables` of a solver that knows the variable (0 before).
class Variable {
 public:
  Variable();
  explicit Variable(std::string name);

  const std::string& name() const;
  double value() const;

  bool sameAs(const Variable& other) const { return data_ == other.data_; }
  // Stable for the variable's lifetime; usable as a key.
  const void* id() const { return data_.get(); }

 private:
  friend struct VariableAccess;
  struct Data;
  std::shared_ptr<Data> data_;
};

struct Term {
  Term(Variable v, double c = 1.0) : variable(std::move(v)), coefficient(c) {}  // NOLINT

  Variable variable;
  double coefficient;
};

// constant + sum(coefficient * variable).
struct Expression {
  Expression(double c = 0.0) : constant(c) {}        // NOLINT: `x + 10` relies on it
  Expression(const Variable& v) : terms{Term(v)} {}  // NOLINT
  Expression(const Term& t) : terms{t} {}            // NOLINT
  Expression(std::vector<Term> t, double c) : terms(std::move(t)), constant(c) {}

  // With the variables' current values.
  double value() const;

  std::vector<Term> terms;
  double constant = 0.0;
};

enum class Relation { equal, lessOrEqual, greaterOrEqual };

// `expression relation 0` at a priority in (0, 1000]; 1000 is required. A constraint is an
// immutable value with an identity: copies are the same constraint to a solver, while
// `withPriority` and `|` make a new one.
class Constraint {
 public:
  // Terms naming the same variable are merged and zero terms dropped.
  Constraint(const Expression& expression, Relation relation, double priority = kRequired);

  const Expression& expression() const;
  Relation relation() const;
  double priority() const;
  bool isRequired() const { return priority() >= kRequired; }

  Constraint withPriority(double priority) const;

  const void* id() const { return data_.get(); }
  friend bool operator==(const Constraint& a, const Constraint& b) { return a.data_ == b.data_; }

 private:
  struct Data;
  std::shared_ptr<const Data> data_;
};

Expression operator+(Expression a, const Expression& b);
Expression operator-(Expression a, const Expression& b);
Expression operator-(Expression a);
Expression operator*(Expression a, double k);
Expression operator*(double k, Expression a);
Expression operator/(Expression a, double k);

Constraint operator==(const Expression& a, const Expression& b);
Constraint operator<=(const Expression& a, const Expression& b);
Constraint operator>=(const Expression& a, const Expression& b);
// `(w >= 100) | 750.0`: the same relation at another priority.
Constraint operator|(const Constraint& c, double priority);

// "2 * left + width - 16 >= 0 @750", for logs. Unnamed variables print as "v" and their address.
std::string toString(const Constraint& c);

}  // namespace views::solver
