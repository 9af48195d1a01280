#include "platform/views/solver/solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace views::solver {
namespace {

constexpr double kSolveTolerance = 1e-9;

// The four variables a view lays out by.
struct Box {
  explicit Box(const std::string& name = "box")
      : left(name + ".left"),
        top(name + ".top"),
        width(name + ".width"),
        height(name + ".height") {}

  Expression right() const { return left + width; }
  Expression centerX() const { return left + width / 2; }
  Expression centerY() const { return top + height / 2; }

  Variable left, top, width, height;
};

void addAll(Solver& s, const std::vector<Constraint>& constraints) {
  for (const Constraint& c : constraints) ASSERT_EQ(s.addConstraint(c), Status::ok) << toString(c);
}

std::vector<double> valuesOf(const std::vector<Variable>& vars) {
  std::vector<double> out;
  for (const Variable& v : vars) out.push_back(v.value());
  return out;
}

// The example at the top of solver.h.
TEST(SolverTest, BreakablePreferredWidthGivesWayToARequiredMaximum) {
  Variable left("left"), width("width");
  Solver s;
  ASSERT_EQ(s.addConstraint(left == 20), Status::ok);
  ASSERT_EQ(s.addConstraint((width == 300) | 250.0), Status::ok);
  ASSERT_EQ(s.addConstraint(left + width <= 200), Status::ok);
  s.updateVariables();
  EXPECT_DOUBLE_EQ(left.value(), 20);
  EXPECT_DOUBLE_EQ(width.value(), 180);
}

TEST(SolverTest, ChainOfEqualWidthViewsFillsLeadingToTrailing) {
  struct Case {
    int count;
    double lead, spacing, trail, parentWidth;
  };
  const Case cases[] = {
      {1, 0, 8, 0, 375},
      {2, 16, 8, 16, 375},
      {5, 20, 10, 20, 414},
      {12, 8, 4, 8, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Box parent("parent");
    std::vector<Box> boxes(static_cast<std::size_t>(c.count));
    std::vector<Constraint> cs = {parent.left == 0, parent.width == c.parentWidth};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      cs.push_back(i == 0 ? boxes[i].left == parent.left + c.lead
                          : boxes[i].left == boxes[i - 1].right() + c.spacing);
      if (i > 0) cs.push_back(boxes[i].width == boxes[0].width);
    }
    cs.push_back(boxes.back().right() == parent.right() - c.trail);
    Solver s;
    addAll(s, cs);
    s.updateVariables();
    double width = (c.parentWidth - c.lead - c.trail - (c.count - 1) * c.spacing) / c.count;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_NEAR(boxes[i].width.value(), width, kSolveTolerance);
      EXPECT_NEAR(boxes[i].left.value(), c.lead + static_cast<double>(i) * (width + c.spacing),
                  kSolveTolerance);
    }
  }
}

TEST(SolverTest, CentringWithOffsetAndMultiplier) {
  struct Case {
    double parentLeft, parentWidth, childWidth, multiplier, offset;
  };
  const Case cases[] = {
      {0, 375, 100, 1, 0},
      {20, 300, 50, 1, -10},
      {0, 400, 80, 0.5, 0},
      {100, 200, 300, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parentWidth);
    Box parent("parent"), child("child");
    Solver s;
    addAll(s,
           {parent.left == c.parentLeft, parent.width == c.parentWidth, child.width == c.childWidth,
            child.centerX() == c.multiplier * parent.centerX() + c.offset, parent.top == 0,
            parent.height == 2 * c.parentWidth, child.height == child.width,
            child.centerY() == parent.centerY()});
    s.updateVariables();
    double centre = c.multiplier * (c.parentLeft + c.parentWidth / 2) + c.offset;
    EXPECT_NEAR(child.left.value(), centre - c.childWidth / 2, kSolveTolerance);
    EXPECT_NEAR(child.top.value(), c.parentWidth - c.childWidth / 2, kSolveTolerance);
  }
}

TEST(SolverTest, MinAndMaxWidthsAgainstAPreferredWidth) {
  struct Bound {
    double value;
    double priority;  // 0: absent
  };
  struct Case {
    const char* what;
    double preferred, preferredPriority;
    Bound min, max;
    double expected;
  };
  const Case cases[] = {
      {"inside both bounds", 150, 750, {100, 1000}, {200, 1000}, 150},
      {"required minimum", 50, 750, {100, 1000}, {0, 0}, 100},
      {"required maximum", 300, 750, {0, 0}, {200, 1000}, 200},
      {"minimum below the preferred priority", 50, 750, {100, 500}, {0, 0}, 50},
      {"minimum just above the preferred priority", 50, 750, {100, 751}, {0, 0}, 100},
      {"preferred 999 over maximum 998", 300, 999, {0, 0}, {200, 998}, 300},
      {"crossed bounds: required minimum wins", 150, 250, {120, 1000}, {100, 999}, 120},
      {"crossed bounds: higher maximum wins", 150, 250, {120, 900}, {100, 999}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Variable w("w");
    Solver s;
    ASSERT_EQ(s.addConstraint((w == c.preferred) | c.preferredPriority), Status::ok);
    if (c.min.priority > 0) {
      ASSERT_EQ(s.addConstraint((w >= c.min.value) | c.min.priority), Status::ok);
    }
    if (c.max.priority > 0) {
      ASSERT_EQ(s.addConstraint((w <= c.max.value) | c.max.priority), Status::ok);
    }
    s.updateVariables();
    EXPECT_NEAR(w.value(), c.expected, kSolveTolerance);
  }
}

// Two labels side by side filling a container, each with an intrinsic width held by a
// hugging pair (<= at low priority) and a compression pair (>= at high priority).
TEST(SolverTest, HuggingAndCompressionDecideWhichLabelGivesWay) {
  struct Case {
    const char* what;
    double container;
    double hugA, hugB, resistA, resistB;
    double expectedA, expectedB;
  };
  // Intrinsic widths 100 and 80, spacing 8: together they need 188.
  const Case cases[] = {
      {"exact fit", 188, 250, 251, 750, 751, 100, 80},
      {"lower hugging stretches (a)", 300, 250, 251, 750, 750, 212, 80},
      {"lower hugging stretches (b)", 300, 251, 250, 750, 750, 100, 192},
      {"lower compression shrinks (a)", 150, 250, 250, 750, 751, 62, 80},
      {"lower compression shrinks (b)", 150, 250, 250, 999, 998, 100, 42},
      {"the lower compression gives way down to zero", 60, 250, 250, 750, 751, 0, 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Box container("container"), a("a"), b("b");
    Solver s;
    addAll(s, {container.left == 0, container.width == c.container, a.left == container.left,
               b.left == a.right() + 8, b.right() == container.right(), a.width >= 0, b.width >= 0,
               (a.width <= 100) | c.hugA, (a.width >= 100) | c.resistA, (b.width <= 80) | c.hugB,
               (b.width >= 80) | c.resistB});
    s.updateVariables();
    EXPECT_NEAR(a.width.value(), c.expectedA, kSolveTolerance);
    EXPECT_NEAR(b.width.value(), c.expectedB, kSolveTolerance);
  }
}

TEST(SolverTest, HigherPriorityNeverTradedForLowerOnes) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> pulls;  // (target, priority) on x
    double expected;
  };
  const Case cases[] = {
      {"999 against three 998s", {{100, 999}, {0, 998}, {0, 998}, {0, 998}}, 100},
      {"251 against ten 250s around 10,000 points",
       {{10000, 251},
        {10250, 250},
        {10250, 250},
        {10250, 250},
        {10250, 250},
        {10250, 250},
        {10250, 250},
        {10250, 250},
        {10250, 250},
        {10250, 250},
        {10250, 250}},
       10000},
      {"251 against a 250 a hundredth of a point away", {{10000.01, 251}, {10000, 250}}, 10000.01},
      {"equal priorities settle on the median", {{10, 500}, {20, 500}, {60, 500}}, 20},
      {"equal priorities: the larger group wins", {{5, 500}, {5, 500}, {40, 500}}, 5},
      {"the lowest priority only breaks ties", {{30, 500}, {10, 500}, {12, kLowestPriority}}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Variable x("x");
    Solver s;
    for (auto [target, priority] : c.pulls) {
      ASSERT_EQ(s.addConstraint((x == target) | priority), Status::ok);
    }
    s.updateVariables();
    EXPECT_NEAR(x.value(), c.expected, kSolveTolerance);
  }
}

TEST(SolverTest, AnUnsatisfiedHigherPriorityStillOutranksLowerOnes) {
  // x cannot reach 100; the 999 keeps it as close as possible and the 998 gets nothing.
  Variable x("x"), y("y");
  Solver s;
  addAll(s, {x <= 50, (x == 100) | 999.0, (x == 0) | 998.0, (x + y == 70) | 998.0});
  s.updateVariables();
  EXPECT_NEAR(x.value(), 50, kSolveTolerance);
  EXPECT_NEAR(y.value(), 20, kSolveTolerance) << "the free variable still serves the 998";
}

TEST(SolverTest, EqualPrioritiesTradeOffByTotalError) {
  // a + b must be 100; pulling a to 100 twice outweighs pulling b to 100 once.
  Variable a("a"), b("b");
  Solver s;
  addAll(s, {a + b == 100, a >= 0, b >= 0, (a == 100) | 500.0, (a == 100) | 500.0,
             (b == 100) | 500.0});
  s.updateVariables();
  EXPECT_NEAR(a.value(), 100, kSolveTolerance);
  EXPECT_NEAR(b.value(), 0, kSolveTolerance);
}

// A 100-point view dragged by its left edge inside a 375-point parent, with a sibling attached
// to its right edge and a weak wish to sit at 20.
struct DragFixture {
  Box parent{"parent"}, view{"view"}, sibling{"sibling"};
  Solver solver;

  DragFixture() {
    addAll(solver, {parent.left == 0, parent.width == 375, view.width == 100,
                    view.left >= parent.left, view.right() <= parent.right(),
                    sibling.left == view.right() + 8, (view.left == 20) | 250.0});
  }
};

TEST(SolverTest, DraggingThroughAnEditVariableRespectsRequiredBounds) {
  DragFixture f;
  ASSERT_EQ(f.solver.addEditVariable(f.view.left, 999), Status::ok);
  struct Step {
    double suggested, expected;
  };
  const Step steps[] = {{10, 10}, {200, 200}, {300, 275}, {-50, 0}, {120, 120}, {120, 120}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.suggested);
    ASSERT_EQ(f.solver.suggestValue(f.view.left, step.suggested), Status::ok);
    f.solver.updateVariables();
    EXPECT_NEAR(f.view.left.value(), step.expected, kSolveTolerance);
    EXPECT_NEAR(f.sibling.left.value(), step.expected + 108, kSolveTolerance);
  }
  ASSERT_EQ(f.solver.removeEditVariable(f.view.left), Status::ok);
  f.solver.updateVariables();
  EXPECT_NEAR(f.view.left.value(), 20, kSolveTolerance) << "the weak wish takes over again";
}

TEST(SolverTest, EditStartsAtTheCurrentValueAndYieldsToHigherPriorities) {
  DragFixture f;
  f.solver.updateVariables();
  ASSERT_EQ(f.solver.addConstraint((f.view.left == 50) | 750.0), Status::ok);
  f.solver.updateVariables();
  ASSERT_NEAR(f.view.left.value(), 50, kSolveTolerance);

  ASSERT_EQ(f.solver.addEditVariable(f.view.left, 500), Status::ok);
  f.solver.updateVariables();
  EXPECT_NEAR(f.view.left.value(), 50, kSolveTolerance);
  ASSERT_EQ(f.solver.suggestValue(f.view.left, 200), Status::ok);
  f.solver.updateVariables();
  EXPECT_NEAR(f.view.left.value(), 50, kSolveTolerance) << "an edit at 500 cannot move a 750";
}

TEST(SolverTest, EditVariableErrors) {
  Variable x("x"), y("y");
  Solver s;
  ASSERT_EQ(s.addConstraint(x >= 0), Status::ok);
  EXPECT_EQ(s.addEditVariable(x, kRequired), Status::badPriority);
  EXPECT_EQ(s.addEditVariable(x, 0), Status::badPriority);
  EXPECT_EQ(s.suggestValue(x, 5), Status::unknown);
  EXPECT_EQ(s.removeEditVariable(x), Status::unknown);
  ASSERT_EQ(s.addEditVariable(x, 999), Status::ok);
  EXPECT_TRUE(s.hasEditVariable(x));
  EXPECT_FALSE(s.hasEditVariable(y));
  EXPECT_EQ(s.addEditVariable(x, 500), Status::duplicate);
  EXPECT_EQ(s.suggestValue(x, std::numeric_limits<double>::quiet_NaN()), Status::invalidNumber);
  EXPECT_EQ(s.suggestValue(x, std::numeric_limits<double>::infinity()), Status::invalidNumber);
  ASSERT_EQ(s.suggestValue(x, 7), Status::ok);
  s.updateVariables();
  EXPECT_NEAR(x.value(), 7, kSolveTolerance);
  ASSERT_EQ(s.removeEditVariable(x), Status::ok);
  EXPECT_FALSE(s.hasEditVariable(x));
}

// A base layout, extras that each move it, and every order of taking the extras away again.
TEST(SolverTest, RemovingConstraintsRestoresThePreviousSolution) {
  Box parent("parent"), a("a"), b("b");
  std::vector<Constraint> base = {parent.left == 0,
                                  parent.width == 320,
                                  a.left == parent.left + 10,
                                  b.left == a.right() + 10,
                                  b.right() <= parent.right() - 10,
                                  (a.width == 120) | 750.0,
                                  (b.width == 120) | 750.0,
                                  a.width >= 40,
                                  (b.width >= 200) | 500.0};
  std::vector<Constraint> extras = {(a.width == 250) | 999.0, b.width <= 60,
                                    (a.left + a.width == b.left - 30) | 800.0,
                                    (b.width == 10) | 250.0};
  const std::vector<Variable> watched = {a.left, a.width, b.left, b.width};

  std::vector<std::size_t> order = {0, 1, 2, 3};
  do {
    Solver s;
    addAll(s, base);
    s.updateVariables();
    std::vector<double> before = valuesOf(watched);
    addAll(s, extras);
    s.updateVariables();
    ASSERT_NE(valuesOf(watched), before) << "the extras must change something";
    for (std::size_t i : order) ASSERT_EQ(s.removeConstraint(extras[i]), Status::ok);
    s.updateVariables();
    std::vector<double> after = valuesOf(watched);
    for (std::size_t i = 0; i < watched.size(); ++i) {
      EXPECT_NEAR(after[i], before[i], kSolveTolerance) << watched[i].name();
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(SolverTest, RemovingEveryConstraintThenRebuildingGivesTheSameLayout) {
  Box parent("parent"), a("a");
  std::vector<Constraint> cs = {parent.left == 0, parent.width == 200,
                                a.centerX() == parent.centerX(), (a.width == 300) | 750.0,
                                a.width <= parent.width - 40};
  Solver s;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    addAll(s, cs);
    s.updateVariables();
    EXPECT_NEAR(a.left.value(), 20, kSolveTolerance);
    EXPECT_NEAR(a.width.value(), 160, kSolveTolerance);
    for (const Constraint& c : cs) ASSERT_EQ(s.removeConstraint(c), Status::ok);
    EXPECT_FALSE(s.hasConstraint(cs[0]));
  }
}

TEST(SolverTest, AVariableNoLongerConstrainedKeepsItsLastValue) {
  Variable x("x"), y("y");
  Solver s;
  Constraint cx = x == 42;
  Constraint cy = y == x + 1;
  addAll(s, {cx, cy});
  s.updateVariables();
  EXPECT_EQ(s.removeConstraint(y == x + 1), Status::unknown) << "an equal but distinct object";
  ASSERT_EQ(s.removeConstraint(cy), Status::ok);
  s.updateVariables();
  EXPECT_EQ(y.value(), 43);
  EXPECT_EQ(x.value(), 42);
}

// Sets of required constraints whose last one contradicts the others.
struct UnsatisfiableCase {
  const char* what;
  std::vector<Constraint> held;
  Constraint contradiction;
  std::vector<Variable> watched;
  std::vector<double> expected;  // the watched values, before and after the refusal
};

std::vector<UnsatisfiableCase> unsatisfiableCases() {
  Variable x("x"), a("a"), b("b");
  return {
      {"two equalities", {x == 10}, x == 20, {x}, {10}},
      {"an equality through a chain", {a == 0, b == a + 10}, b == 5, {a, b}, {0, 10}},
      {"crossed inequalities", {x >= 10, (x == 30) | 250.0}, x <= 5, {x}, {30}},
      {"a sum beyond its bound",
       {a >= 0, b >= 0, a + b <= 10, (a == 4) | 500.0, (b == 3) | 500.0},
       a >= 20,
       {a, b},
       {4, 3}},
      {"inequalities with breakable company",
       {a >= 0, b >= a + 50, b <= 100, (a == 80) | 999.0, (b == 60) | 250.0},
       a >= 60,
       {a, b},
       {50, 100}},
  };
}

TEST(SolverTest, UnsatisfiableRequiredConstraintLeavesTheSolverUnchanged) {
  for (const UnsatisfiableCase& c : unsatisfiableCases()) {
    SCOPED_TRACE(c.what);
    Solver s;
    addAll(s, c.held);
    s.updateVariables();
    ASSERT_EQ(valuesOf(c.watched), c.expected);
    EXPECT_EQ(s.addConstraint(c.contradiction), Status::unsatisfiable);
    EXPECT_FALSE(s.hasConstraint(c.contradiction));
    s.updateVariables();
    EXPECT_EQ(valuesOf(c.watched), c.expected) << "values must be untouched, bit for bit";
    for (const Constraint& h : c.held) EXPECT_TRUE(s.hasConstraint(h));

    // The solver goes on exactly like one that never saw the contradiction.
    Solver fresh;
    addAll(fresh, c.held);
    Constraint probe = (c.watched[0] == -1000) | 100.0;
    ASSERT_EQ(s.addConstraint(probe), Status::ok);
    ASSERT_EQ(fresh.addConstraint(probe), Status::ok);
    s.updateVariables();
    std::vector<double> incremental = valuesOf(c.watched);
    fresh.updateVariables();
    for (std::size_t i = 0; i < c.watched.size(); ++i) {
      EXPECT_NEAR(incremental[i], c.watched[i].value(), kSolveTolerance) << c.watched[i].name();
    }
  }
}

TEST(SolverTest, AddOrBreakReportsAndHoldsTheContradictionAtTheLowestPriority) {
  for (const UnsatisfiableCase& c : unsatisfiableCases()) {
    SCOPED_TRACE(c.what);
    Solver s;
    addAll(s, c.held);
    std::vector<std::string> reports;
    Placement p = addOrBreak(s, c.contradiction, [&](const Constraint& bad, Status status) {
      reports.push_back(toString(bad) + ": " + std::string(describe(status)));
    });
    EXPECT_EQ(p.status, Status::unsatisfiable);
    ASSERT_TRUE(p.held.has_value());
    EXPECT_TRUE(p.broken);
    EXPECT_DOUBLE_EQ(p.held->priority(), kLowestPriority);
    EXPECT_TRUE(s.hasConstraint(*p.held));
    EXPECT_FALSE(s.hasConstraint(c.contradiction));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0],
              toString(c.contradiction) + ": " + std::string(describe(Status::unsatisfiable)));
    s.updateVariables();
    EXPECT_EQ(valuesOf(c.watched), c.expected) << "a broken constraint gives way to all others";
  }
}

TEST(SolverTest, ABrokenConstraintTakesOverWhenItsRivalGoes) {
  Variable x("x");
  Solver s;
  Constraint rival = x == 10;
  ASSERT_EQ(s.addConstraint(rival), Status::ok);
  Placement p = addOrBreak(s, x == 20);
  ASSERT_TRUE(p.broken);
  ASSERT_EQ(s.removeConstraint(rival), Status::ok);
  s.updateVariables();
  EXPECT_NEAR(x.value(), 20, kSolveTolerance);
}

TEST(SolverTest, AddOrBreakPassesOtherOutcomesThrough) {
  Variable x("x");
  Solver s;
  Constraint c = x >= 3;
  int reports = 0;
  auto count = [&](const Constraint&, Status) { ++reports; };

  Placement ok = addOrBreak(s, c, count);
  EXPECT_EQ(ok.status, Status::ok);
  EXPECT_TRUE(ok.held && *ok.held == c);
  EXPECT_FALSE(ok.broken);
  EXPECT_EQ(reports, 0);

  Placement again = addOrBreak(s, c, count);
  EXPECT_EQ(again.status, Status::duplicate);
  EXPECT_TRUE(again.held && *again.held == c) << "the solver still holds it";
  EXPECT_EQ(reports, 1);

  Placement bad = addOrBreak(s, (x == 1) | 0.0, count);
  EXPECT_EQ(bad.status, Status::badPriority);
  EXPECT_FALSE(bad.held.has_value());
  EXPECT_EQ(reports, 2);
}

TEST(SolverTest, DuplicateConstraintIsRefusedAndLeavesOneCopy) {
  Variable x("x");
  Solver s;
  Constraint c = (x == 10) | 500.0;
  Constraint sameObject = c;
  ASSERT_EQ(s.addConstraint(c), Status::ok);
  EXPECT_EQ(s.addConstraint(sameObject), Status::duplicate);
  ASSERT_EQ(s.addConstraint((x == 40) | 500.0), Status::ok);
  ASSERT_EQ(s.addConstraint((x == 40) | 500.0), Status::ok) << "an equal but distinct one counts";
  s.updateVariables();
  EXPECT_NEAR(x.value(), 40, kSolveTolerance) << "10 was held once against two 40s";
  ASSERT_EQ(s.removeConstraint(c), Status::ok);
  EXPECT_EQ(s.removeConstraint(c), Status::unknown);
  EXPECT_FALSE(s.hasConstraint(sameObject));
}

TEST(SolverTest, RefusesBadPrioritiesAndNumbers) {
  Variable x("x");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Constraint c;
    Status expected;
  };
  const Case cases[] = {
      {"zero priority", (x == 1) | 0.0, Status::badPriority},
      {"negative priority", (x == 1) | -5.0, Status::badPriority},
      {"above required", (x == 1) | 1000.5, Status::badPriority},
      {"NaN priority", (x == 1) | nan, Status::badPriority},
      {"infinite constant", x == inf, Status::invalidNumber},
      {"NaN constant", x >= nan, Status::invalidNumber},
      {"huge constant", x <= 2e9, Status::invalidNumber},
      {"NaN coefficient", nan * x == 1, Status::invalidNumber},
      {"required is fine", (x == 1) | 1000.0, Status::ok},
  };
  Solver s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(s.addConstraint(c.c), c.expected);
    EXPECT_EQ(s.hasConstraint(c.c), c.expected == Status::ok);
  }
  s.updateVariables();
  EXPECT_EQ(x.value(), 1);
}

TEST(SolverTest, RedundantRequiredConstraintsAreAccepted) {
  Variable x("x"), y("y");
  Solver s;
  addAll(s, {x == 10, x == 10, y == x + 5, y - x == 5, x >= 5, x <= 10, x - x == 0});
  s.updateVariables();
  EXPECT_NEAR(x.value(), 10, kSolveTolerance);
  EXPECT_NEAR(y.value(), 15, kSolveTolerance);
  EXPECT_EQ(s.addConstraint(x - x == 1), Status::unsatisfiable);
}

// Each solver keeps its own symbol for a shared variable, whichever was first, and one going
// away leaves the others intact.
TEST(SolverTest, SolversSharingVariablesStayIndependent) {
  Variable x("x"), y("y");
  auto first = std::make_unique<Solver>();
  Solver second, third;
  ASSERT_EQ(first->addConstraint(x == 1), Status::ok);
  ASSERT_EQ(second.addConstraint(y == 2), Status::ok);
  ASSERT_EQ(second.addConstraint(x == y + 10), Status::ok);
  Constraint thirdX = x == 100;
  ASSERT_EQ(third.addConstraint(thirdX), Status::ok);
  ASSERT_EQ(third.addConstraint(y == x - 1), Status::ok);

  first->updateVariables();
  EXPECT_EQ(x.value(), 1);
  second.updateVariables();
  EXPECT_EQ(x.value(), 12);
  EXPECT_EQ(y.value(), 2);

  first.reset();  // x's first owner goes away
  ASSERT_EQ(third.removeConstraint(thirdX), Status::ok);
  ASSERT_EQ(third.addConstraint(x == 50), Status::ok);
  third.updateVariables();
  EXPECT_EQ(x.value(), 50);
  EXPECT_EQ(y.value(), 49);
  second.updateVariables();
  EXPECT_EQ(x.value(), 12);
  EXPECT_EQ(second.addConstraint(x == 13), Status::unsatisfiable);

  Solver fourth;  // takes the inline place that the first solver freed
  ASSERT_EQ(fourth.addConstraint(x == y * 2), Status::ok);
  ASSERT_EQ(fourth.addConstraint(y == 3), Status::ok);
  fourth.updateVariables();
  EXPECT_EQ(x.value(), 6);
  third.updateVariables();
  EXPECT_EQ(x.value(), 50);
}

// A long chain of offsets closed by a constraint that repeats it: the closing constant comes
// out of many roundings, which grow with the coordinates, yet a contradiction of a hundredth of
// a point must still be caught.
TEST(SolverTest, RedundancyAndContradictionAreToldApartAtLargeCoordinates) {
  for (double base : {0.0, 1e4, 1e6, 1e8}) {
    SCOPED_TRACE(base);
    for (int trial = 0; trial < 10; ++trial) {
      Solver s;
      std::vector<Variable> x(30);
      ASSERT_EQ(s.addConstraint(x[0] == base + 0.37 * trial), Status::ok);
      double sum = 0;
      for (std::size_t i = 1; i < x.size(); ++i) {
        double offset = 0.1 * static_cast<double>(i) + 0.0123 * trial + 7.77;
        sum += offset;
        ASSERT_EQ(s.addConstraint(x[i] == x[i - 1] + offset), Status::ok);
      }
      EXPECT_EQ(s.addConstraint(x.back() - x.front() == sum), Status::ok);
      EXPECT_EQ(s.addConstraint(x.back() - x.front() <= sum), Status::ok);
      EXPECT_EQ(s.addConstraint(x.back() - x.front() == sum + 0.01), Status::unsatisfiable);
      EXPECT_EQ(s.addConstraint(x.back() - x.front() >= sum + 0.01), Status::unsatisfiable);
    }
  }
}

TEST(SolverTest, ResetForgetsEverythingButValues) {
  Variable x("x");
  Solver s;
  Constraint c = x == 10;
  ASSERT_EQ(s.addConstraint(c), Status::ok);
  ASSERT_EQ(s.addEditVariable(x, 500), Status::ok);
  s.updateVariables();
  s.reset();
  EXPECT_FALSE(s.hasConstraint(c));
  EXPECT_FALSE(s.hasEditVariable(x));
  EXPECT_EQ(x.value(), 10);
  ASSERT_EQ(s.addConstraint(x == 20), Status::ok) << "no trace of the old x == 10";
  s.updateVariables();
  EXPECT_EQ(x.value(), 20);
}

}  // namespace
}  // namespace views::solver
