/*
 * Pins the numbers and texts of three enums, so that reordering or renaming an entry fails a test.
 * States are checked in both directions between enum and text, card kinds between enum and number,
 * result kinds from enum to number alone. Each expectation is written out by hand instead of being
 * computed from the enums.
 */
#include "basics/health_vocabulary.h"

#include <string>
#include <unordered_set>

#include <gtest/gtest.h>

namespace {

using State = Tavrillon_StatusModel_HealthType_QX;
using Cell = Tavrillon_HealthCellType;
using Result = Tavrillon_HealthResultType;

TEST(HealthVocabulary, StatesHaveTheirRawValuesInOrderAndReadBackExactly) {
  struct Case {
    State state;
    int order;
    const char* raw;
  };
  const Case cases[] = {
      {State::Resting, 0, "Resting"},   {State::Exercise, 1, "Exercise"},
      {State::Stress, 2, "Stress"},     {State::HRV, 3, "HRV"},
      {State::Pressure, 4, "Pressure"}, {State::Sugar, 5, "Sugar"},
      {State::BMI, 6, "BMI"},
  };
  // Ties the table to the list of all states: a state added there fails here until it gets a row.
  ASSERT_EQ(std::size(cases), kTavrillon_StatusModel_HealthType_QX_allCases.size());
  for (const auto& c : cases) {
    EXPECT_EQ(rawValue(c.state), c.raw);
    EXPECT_EQ(static_cast<int>(c.state), c.order);
    EXPECT_EQ(statusModelHealthTypeFromRawValue(c.raw), c.state) << c.raw;
  }
}

TEST(HealthVocabulary, OtherTextsMatchNoState) {
  // Near misses in letter case and in leading or trailing spaces, plus the empty text: the lookup
  // neither folds case nor trims.
  for (const char* text : {"exercise", "RESTING", "hrv", "Bmi", "", " Stress", "Sugar "}) {
    EXPECT_FALSE(statusModelHealthTypeFromRawValue(text)) << '"' << text << '"';
  }
}

TEST(HealthVocabulary, CardKindsHaveTheirFixedNumbers) {
  struct Case {
    Cell cell;
    int number;
  };
  // Number 10 is left out on purpose: food is 9 and topic is 11. Closing the gap would shift the
  // kinds from topic on.
  const Case cases[] = {
      {Cell::qxs_home_heart, 0},
      {Cell::qxs_home_pressure, 1},
      {Cell::qxs_home_apple_health, 2},
      {Cell::qxs_home_steps, 3},
      {Cell::qxs_home_sleep, 4},
      {Cell::qxs_home_sugar, 5},
      {Cell::qxs_home_bmi, 6},
      {Cell::qxs_home_stress, 7},
      {Cell::qxs_home_hrv, 8},
      {Cell::qxs_home_food, 9},
      {Cell::qxs_home_topic, 11},
      {Cell::qxs_result_heart_top, 12},
      {Cell::qxs_result_heart_ekg, 13},
      {Cell::qxs_result_heart_hrv, 14},
      {Cell::qxs_result_heart_stress, 15},
      {Cell::qxs_result_heart_score, 16},
      {Cell::qxs_result_trend, 17},
      {Cell::qxs_result_compare, 18},
      {Cell::qxs_result_Age, 19},
      {Cell::qxs_result_pressure_top, 20},
      {Cell::qxs_result_sugar_top, 21},
      {Cell::qxs_result_bmi_top, 22},
      {Cell::qxs_result_hrv_top, 23},
      {Cell::qxs_result_stress_top, 24},
  };
  std::unordered_set<Cell> distinct;
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(c.cell), c.number);
    EXPECT_EQ(healthCellTypeFromNumber(c.number), c.cell) << c.number;
    distinct.insert(c.cell);
  }
  // Numbers 0 to 24 without 10 make 24 kinds; a row entered twice would leave the set smaller.
  EXPECT_EQ(distinct.size(), 24u);
  // One below the range, the gap, one above the range, and the largest value an unsigned byte
  // holds.
  for (int number : {-1, 10, 25, 255}) EXPECT_FALSE(healthCellTypeFromNumber(number)) << number;
}

TEST(HealthVocabulary, ResultKindsKeepTheirOrder) {
  const Result order[] = {Result::heart,    Result::heartAge, Result::stress, Result::hrv,
                          Result::pressure, Result::sugar,    Result::bmi};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(static_cast<int>(order[i]), i);
  // Checked at compile time: each enum takes one byte, so a wider underlying type doesn't build.
  static_assert(sizeof(State) == 1 && sizeof(Cell) == 1 && sizeof(Result) == 1);
}

}  // namespace
