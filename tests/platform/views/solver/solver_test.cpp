#include "platform/views/solver/solver.h"

#include <gtest/gtest.h>

namespace views::solver {
namespace {

TEST(Smoke, Basic) {
  Variable left("left"), width("width");
  Solver s;
  ASSERT_EQ(s.addConstraint(left == 20), Status::ok);
  ASSERT_EQ(s.addConstraint((width == 300) | 250.0), Status::ok);
  ASSERT_EQ(s.addConstraint(left + width <= 200), Status::ok);
  s.updateVariables();
  EXPECT_DOUBLE_EQ(left.value(), 20);
  EXPECT_DOUBLE_EQ(width.value(), 180);
}

}  // namespace
}  // namespace views::solver
