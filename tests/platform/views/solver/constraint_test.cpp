#include "platform/views/solver/constraint.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace views::solver {
namespace {

struct Vars {
  Variable a{"a"}, b{"b"}, w{"w"}, x{"x"}, y{"y"};
};

std::map<std::string, double> termsByName(const Expression& e) {
  std::map<std::string, double> out;
  for (const Term& t : e.terms) out[t.variable.name()] += t.coefficient;
  return out;
}

TEST(ConstraintTest, OperatorsNormaliseToExpressionRelationZero) {
  Vars v;
  struct Case {
    const char* what;
    Constraint c;
    std::map<std::string, double> terms;
    double constant;
    Relation relation;
  };
  const Case cases[] = {
      {"x == y + 8", v.x == v.y + 8, {{"x", 1}, {"y", -1}}, -8, Relation::equal},
      {"w >= 100", v.w >= 100, {{"w", 1}}, -100, Relation::greaterOrEqual},
      {"100 <= w", 100 <= v.w, {{"w", -1}}, 100, Relation::lessOrEqual},
      {"2 * w <= a - b",
       2 * v.w <= v.a - v.b,
       {{"w", 2}, {"a", -1}, {"b", 1}},
       0,
       Relation::lessOrEqual},
      {"x + x == 10", v.x + v.x == 10, {{"x", 2}}, -10, Relation::equal},
      {"x - x + 5 >= 0", v.x - v.x + 5 >= 0, {}, 5, Relation::greaterOrEqual},
      {"(a + b) / 2 == x",
       (v.a + v.b) / 2 == v.x,
       {{"a", 0.5}, {"b", 0.5}, {"x", -1}},
       0,
       Relation::equal},
      {"-(x - 3) == w * 3", -(v.x - 3) == v.w * 3, {{"x", -1}, {"w", -3}}, 3, Relation::equal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(termsByName(c.c.expression()), c.terms);
    EXPECT_EQ(c.c.expression().terms.size(), c.terms.size()) << "terms of one variable merge";
    EXPECT_DOUBLE_EQ(c.c.expression().constant, c.constant);
    EXPECT_EQ(c.c.relation(), c.relation);
    EXPECT_TRUE(c.c.isRequired());
  }
}

TEST(ConstraintTest, PriorityMakesANewConstraintAndCopiesShareIdentity) {
  Vars v;
  Constraint required = v.w >= 100;
  Constraint copy = required;
  Constraint breakable = required | 750.0;
  EXPECT_TRUE(copy == required);
  EXPECT_FALSE(breakable == required);
  EXPECT_DOUBLE_EQ(required.priority(), kRequired);
  EXPECT_DOUBLE_EQ(breakable.priority(), 750);
  EXPECT_FALSE(breakable.isRequired());
  EXPECT_EQ(termsByName(breakable.expression()), termsByName(required.expression()));
  EXPECT_DOUBLE_EQ(Constraint(v.w - 1, Relation::equal, 250).priority(), 250);
}

TEST(ConstraintTest, ExpressionValueUsesCurrentValues) {
  Vars v;  // every value starts at 0
  EXPECT_DOUBLE_EQ((2 * v.x + v.y - 8).value(), -8);
}

TEST(ConstraintTest, ToStringNamesTermsRelationAndPriority) {
  Vars v;
  EXPECT_EQ(toString((2 * v.x + v.y - 8 >= 0) | 750.0), "2 * x + y - 8 >= 0 @750");
  EXPECT_EQ(toString(v.x == v.y + 8), "x - y - 8 == 0 @1000");
  EXPECT_EQ(toString(-v.w <= 0.5), "-w - 0.5 <= 0 @1000");
  EXPECT_EQ(toString(v.x - v.x == 3), "-3 == 0 @1000");
  EXPECT_EQ(toString(Variable() == 1).substr(0, 1), "v");
}

}  // namespace
}  // namespace views::solver
