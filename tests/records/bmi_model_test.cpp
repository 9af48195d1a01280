#include "records/bmi_model.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/measure/scripted_random.h"

namespace {

using records::testing::ScriptedRandom;

TEST(BMIModelTest, ValueDropsDigitsBeyondTheFirstDecimalAndLevelFollowsIt) {
  struct Case {
    double weight;
    double height;
    double bmi;
    int level;
    const char* title;
  };
  const Case cases[] = {
      {70, 175, 22.8, 1, "Normal"},  // 22.857 is never rounded up to 22.9
      {56.6, 175, 18.4, 0, "Thin"},    {18.5, 100, 18.5, 1, "Normal"},
      {23.99, 100, 23.9, 1, "Normal"}, {24, 100, 24.0, 2, "Overweight"},
      {28, 100, 28.0, 3, "Obesity"},   {120, 170, 41.5, 3, "Obesity"},
      {70, 0, 0, 0, "Thin"},           {0, 175, 0, 0, "Thin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.weight) + " kg " + std::to_string(c.height) + " cm");
    Tavrillon_BMIModel_QX record;
    record.qxs_weight = c.weight;
    record.qxs_height = c.height;
    EXPECT_DOUBLE_EQ(record.bmiValue(), c.bmi);
    EXPECT_EQ(record.bmiLevel(), c.level);
    ScriptedRandom random;
    EXPECT_EQ(record.qxs_bmi_infoTuples(random).title, c.title);
  }
}

TEST(BMIModelTest, AnUnusableQuotientGivesTheZeroFallback) {
  Tavrillon_BMIModel_QX record;
  record.qxs_weight = std::numeric_limits<double>::infinity();
  EXPECT_EQ(record.bmiValue(), 0);
  EXPECT_EQ(record.bmiLevel(), 0);
  record.qxs_weight = 70;
  record.qxs_height = 1e-160;  // the square of the height underflows to zero
  EXPECT_EQ(record.bmiValue(), 0);
  EXPECT_EQ(record.bmiLevel(), 0);
}

}  // namespace
