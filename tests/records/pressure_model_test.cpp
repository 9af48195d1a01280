/*
 * Checks how a pressure record picks its stage, and that the info it builds shows the looks of
 * that stage. The larger of the two values decides alone, each against its own thresholds, and a
 * tie goes by the systolic ones.
 */
#include "records/pressure_model.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/measure/scripted_random.h"

namespace {

using records::testing::ScriptedRandom;
using State = Tavrillon_StatusModel_HealthType_QX;

TEST(PressureModelTest, StageFollowsTheLargerValue) {
  struct Case {
    int sys;
    int dia;
    int stage;
  };
  // At 129/85 the stage is 1, although 85 as the larger value gives 2 at 80/85. At 80/80 the
  // systolic rule gives 0, where a diastolic 79 already gives 1.
  const Case cases[] = {
      {89, 60, 0},
      {90, 60, 1},
      {120, 80, 1},
      {129, 85, 1},
      {130, 85, 2},
      {139, 90, 2},
      {140, 90, 3},
      {180, 110, 3},
      {181, 100, 4},
      {200, 100, 4},
      {201, 100, 5},
      {80, 80, 0},
      // The diastolic value is the larger: its own thresholds apply.
      {50, 59, 0},
      {59, 60, 1},
      {70, 79, 1},
      {80, 85, 2},
      {85, 90, 3},
      {100, 120, 3},
      {100, 121, 4},
      {150, 200, 4},
      {150, 201, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sys) + "/" + std::to_string(c.dia));
    Tavrillon_PressureModel_QX record;
    record.qxs_sysValue = c.sys;
    record.qxs_diaValue = c.dia;
    EXPECT_EQ(record.pressureLevel(), c.stage);
    ScriptedRandom random;
    const auto& info = record.qxs_pressure_infoTuples(random);
    EXPECT_EQ(info.index, c.stage);
    EXPECT_EQ(info.title, levelTitles(State::Pressure)[static_cast<std::size_t>(c.stage)]);
  }
}

TEST(PressureModelTest, StageLooksMatchTheirTitles) {
  Tavrillon_PressureModel_QX record;
  // Only the systolic value is set; at 201 it is past the 200 limit and gives the last stage, 5.
  record.qxs_sysValue = 201;
  ScriptedRandom random({1});
  const auto& info = record.qxs_pressure_infoTuples(random);
  EXPECT_EQ(info.title, "Hypertensive");
  EXPECT_EQ(info.icon, "\U0001F321\uFE0F");
  EXPECT_EQ(info.color, (records::LevelColor{255, 84, 95}));
  EXPECT_EQ(info.idea_string, adviceTexts(State::Pressure)[5][1]);
}

}  // namespace
