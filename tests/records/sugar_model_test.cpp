/*
 * Checks that a sugar value gives the right level number, and that the level details looked up for
 * the same record agree with it in index, title and color.
 */
#include "records/sugar_model.h"

#include <gtest/gtest.h>

#include "tests/measure/scripted_random.h"

namespace {

using records::LevelColor;
using records::testing::ScriptedRandom;

TEST(SugarModelTest, LevelThresholdsInMillimolesPerLitre) {
  struct Case {
    double value;
    int level;
    const char* title;
    LevelColor color;
  };
  // The values sit on both sides of each step. 4.0 and 7.0 already belong to the higher level,
  // whereas 5.0 still belongs to the lower one and 5.1 is the first value tested above it.
  const Case cases[] = {
      {3.9, 0, "Hypoglycemia", {62, 116, 254}},
      {4.0, 1, "Normal", {0, 180, 42}},
      {5.0, 1, "Normal", {0, 180, 42}},
      {5.1, 2, "Pre-diabets", {255, 125, 0}},
      {6.9, 2, "Pre-diabets", {255, 125, 0}},
      {7.0, 3, "Diabetes", {255, 84, 95}},
      {34.9, 3, "Diabetes", {255, 84, 95}},
      // Far above the diabetic threshold is still diabetic, never shown as low.
      {35.0, 3, "Diabetes", {255, 84, 95}},
      {80.0, 3, "Diabetes", {255, 84, 95}},
      {0.0, 0, "Hypoglycemia", {62, 116, 254}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Tavrillon_SugarModel_QX record;
    record.qxs_value = c.value;
    EXPECT_EQ(record.sugarLevel(), c.level);
    ScriptedRandom random;
    const auto& info = record.qxs_sugar_infoTuples(random);
    EXPECT_EQ(info.index, c.level);
    EXPECT_EQ(info.title, c.title);
    EXPECT_EQ(info.color, c.color);
  }
}

}  // namespace
