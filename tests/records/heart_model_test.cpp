/*
 * Each test fills a heart record's fields directly, then checks what the record derives from them:
 * a level with its texts and colour, interval spreads, an HRV value or an energy share.
 * ScriptedRandom hands out the listed draws in order and keeps the bound of each request in
 * bounds, so a test can check both the result and whether a draw took place. A record keeps the
 * level info it first builds, which is why each case starts with a new record.
 */
#include "records/heart_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "tests/measure/scripted_random.h"

namespace {

using records::LevelColor;
using records::SeededRandomSource;
using records::testing::ScriptedRandom;
using State = Tavrillon_StatusModel_HealthType_QX;

const LevelColor kBlue{62, 116, 254};
const LevelColor kGreen{0, 180, 42};
const LevelColor kRed{255, 84, 95};

struct HeartCase {
  State state;
  int bpm;
  int index;
  const char* title;
  const char* icon;
  LevelColor color;
};

// Both ends of the middle level belong to it: at rest 60 and 100 are Normal while 59 and 101 are
// not, and in exercise the same holds for 120 and 150.
TEST(HeartModelTest, HeartLevelFollowsTheStateThresholds) {
  const HeartCase cases[] = {
      {State::Resting, 59, 0, "Slow", "\u2755", kBlue},
      {State::Resting, 60, 1, "Normal", "\U0001F4A1", kGreen},
      {State::Resting, 100, 1, "Normal", "\U0001F4A1", kGreen},
      {State::Resting, 101, 2, "Fast", "\u26A1\uFE0F", kRed},
      {State::Exercise, 119, 0, "Warm up", "\u2755", kBlue},
      {State::Exercise, 120, 1, "Aerobic", "\U0001F4A1", kGreen},
      {State::Exercise, 150, 1, "Aerobic", "\U0001F4A1", kGreen},
      {State::Exercise, 151, 2, "Anaerobic", "\u26A1\uFE0F", kRed},
      // Other states have no bpm rule: level 0 of their own tables, whatever the bpm.
      {State::Stress, 72, 0, "High", "\u26A1\uFE0F", kRed},
      {State::Stress, 180, 0, "High", "\u26A1\uFE0F", kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(rawValue(c.state)) + " " + std::to_string(c.bpm));
    Tavrillon_HeartModel_QX record;
    record.qxs_state = c.state;
    record.qxs_heart_value = c.bpm;
    EXPECT_EQ(record.heartLevel(c.bpm), c.index);
    ScriptedRandom random;
    const auto& info = record.qxs_heart_infoTuples(random);
    EXPECT_EQ(info.index, c.index);
    EXPECT_EQ(info.title, c.title);
    EXPECT_EQ(info.icon, c.icon);
    EXPECT_EQ(info.color, c.color);
  }
}

struct ValueCase {
  double value;
  int index;
  const char* title;
  LevelColor color;
};

// The index rises with the value while the stress falls. The half steps show that the value is
// compared as a double, since cutting 20.5 to 20 would give High.
TEST(HeartModelTest, StressLevelIsHighUpTo20AndLowAbove50) {
  const ValueCase cases[] = {
      {0, 0, "High", kRed},      {20, 0, "High", kRed},   {20.5, 1, "Medium", kGreen},
      {50, 1, "Medium", kGreen}, {50.5, 2, "Low", kBlue}, {99, 2, "Low", kBlue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Tavrillon_HeartModel_QX record;
    record.qxs_stress_value = c.value;
    ScriptedRandom random;
    const auto& info = record.qxs_heart_stress_infoTuples(random);
    EXPECT_EQ(info.index, c.index);
    EXPECT_EQ(info.title, c.title);
    EXPECT_EQ(info.color, c.color);
  }
}

TEST(HeartModelTest, HrvLevelIsLowUpTo20AndHighAbove50) {
  const ValueCase cases[] = {
      {20, 0, "Low", kRed},    {21, 1, "Medium", kGreen}, {50, 1, "Medium", kGreen},
      {51, 2, "High", kGreen}, {0, 0, "Low", kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Tavrillon_HeartModel_QX record;
    record.qxs_hrv_value = static_cast<int>(c.value);
    ScriptedRandom random;
    const auto& info = record.qxs_heart_hrv_infoTuples(random);
    EXPECT_EQ(info.index, c.index);
    EXPECT_EQ(info.title, c.title);
    EXPECT_EQ(info.color, c.color);
  }
}

TEST(HeartModelTest, LevelInfosReadTheStoredValuesNotTheFallbacks) {
  Tavrillon_HeartModel_QX record;
  record.qxs_heart_values = {60, 61};  // would give an HRV fallback above 0
  ScriptedRandom random;
  EXPECT_EQ(record.qxs_heart_hrv_infoTuples(random).index, 0);
  // hrv would push 61 up to 66 in the list itself, so the unchanged list shows that building the
  // info did not go through it.
  EXPECT_EQ(record.qxs_heart_values, (std::vector<int>{60, 61}));
}

TEST(HeartModelTest, AdviceIsDrawnOnceAndKeptByTheRecord) {
  Tavrillon_HeartModel_QX record;
  record.qxs_heart_value = 72;
  ScriptedRandom random({2, 0});
  const std::string first = record.qxs_heart_infoTuples(random).idea_string;
  EXPECT_EQ(first, adviceTexts(State::Resting)[1][2]);
  EXPECT_EQ(random.bounds, std::vector<int>{3});
  // A second read draws nothing and keeps the text, even after the value changes.
  record.qxs_heart_value = 40;
  EXPECT_EQ(record.qxs_heart_infoTuples(random).idea_string, first);
  // 40 bpm alone would be level 0, so index 1 shows that the whole info is kept, not just its
  // text.
  EXPECT_EQ(record.qxs_heart_infoTuples(random).index, 1);
  EXPECT_EQ(random.bounds.size(), 1u);

  // A new object of the same reading draws again and may get another text.
  Tavrillon_HeartModel_QX again;
  again.qxs_heart_value = 72;
  EXPECT_EQ(again.qxs_heart_infoTuples(random).idea_string, adviceTexts(State::Resting)[1][0]);
}

// sdnn divides by the number of intervals: 800, 900 and 850 have squared deviations adding up to
// 5000, and the root of 5000 / 3 is 40.82. rmssd works on neighbouring differences, here 100 and
// -50, so the root of 12500 / 2 is 79.06, cut to 79. The five-interval row has a root of 39.87 and
// expects 39, so the result is cut, not rounded.
TEST(HeartModelTest, SdnnAndRmssdOfFixedIntervals) {
  struct Case {
    std::vector<double> times;
    double sdnn;
    int rmssd;
  };
  const Case cases[] = {
      {{800, 900}, 50.0, 100},
      {{800, 900, 850}, 40.824829046386, 79},
      {{812.5, 790.0, 845.25, 801.0, 830.0}, 19.821705274774, 39},
      {{800}, 0, 0},
      {{}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.times.size());
    Tavrillon_HeartModel_QX record;
    record.qxs_heart_times = c.times;
    EXPECT_NEAR(record.sdnn(), c.sdnn, 1e-9);
    EXPECT_EQ(record.rmssd(), c.rmssd);
  }
}

TEST(HeartModelTest, StoredSdnnAndRmssdWinOverTheIntervals) {
  Tavrillon_HeartModel_QX record;
  record.qxs_heart_times = {800, 900};
  record.qxs_sdnn_value = 42;
  record.qxs_rmssd_value = 31;
  EXPECT_EQ(record.sdnn(), 42.0);
  EXPECT_EQ(record.rmssd(), 31);
}

TEST(HeartModelTest, IntervalsTooLargeToSquareGiveZeroNotAnOverflowedInteger) {
  Tavrillon_HeartModel_QX record;
  record.qxs_heart_times = {-1e200, 1e200, -1e200};
  EXPECT_EQ(record.rmssd(), 0);
  EXPECT_EQ(record.sdnn(), 0);
  // Large but squarable: the root is still far beyond any integer.
  record.qxs_heart_times = {0, 1e150};
  EXPECT_EQ(record.rmssd(), 0);
}

// Values are pushed up by 5 from left to right, each compared with the neighbour already moved: 72
// is 2 above 70 and becomes 77, then 80 is only 3 above 77 and becomes 85.
TEST(HeartModelTest, HrvSpreadsCloseNeighboursAndKeepsTheSpreadList) {
  Tavrillon_HeartModel_QX record;
  record.qxs_heart_values = {70, 72, 80};
  // The spread intervals give a mean square far above 100: the stand-in 4 + 96 = 100 applies.
  ScriptedRandom random({96});
  EXPECT_EQ(record.hrv(random), 10);
  EXPECT_EQ(record.qxs_heart_values, (std::vector<int>{70, 77, 85}));
  EXPECT_EQ(random.bounds, std::vector<int>{100});
}

TEST(HeartModelTest, HrvFromCloseIntervalsNeedsNoRandomness) {
  Tavrillon_HeartModel_QX record;
  // 300 ms against 291.26 ms: a mean square of 76.35, root 8.74.
  record.qxs_heart_values = {200, 206};
  ScriptedRandom random;
  EXPECT_EQ(record.hrv(random), 8);
  EXPECT_TRUE(random.bounds.empty());
  EXPECT_EQ(record.qxs_heart_values, (std::vector<int>{200, 206}));
}

// Without two values there is no pair of neighbours to compare, so the result is 15 plus a draw
// below 35: 15 + 34 = 49.
TEST(HeartModelTest, HrvWithTooFewValuesIsARandomStandInAndLeavesTheList) {
  for (const std::vector<int>& values : {std::vector<int>{}, std::vector<int>{70}}) {
    Tavrillon_HeartModel_QX record;
    record.qxs_heart_values = values;
    ScriptedRandom random({34});
    EXPECT_EQ(record.hrv(random), 49);
    EXPECT_EQ(random.bounds, std::vector<int>{35});
    EXPECT_EQ(record.qxs_heart_values, values);
  }
}

TEST(HeartModelTest, HrvStandInFromASeededSourceIsRepeatableAndInRange) {
  std::set<int> seen;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    SeededRandomSource a(seed);
    SeededRandomSource b(seed);
    Tavrillon_HeartModel_QX first;
    Tavrillon_HeartModel_QX second;
    const int value = first.hrv(a);
    EXPECT_EQ(second.hrv(b), value);
    EXPECT_GE(value, 15);
    EXPECT_LE(value, 49);
    seen.insert(value);
  }
  EXPECT_GT(seen.size(), 20u);  // the seed really moves the draw
}

TEST(HeartModelTest, StoredHrvIsReturnedAndTheListLeftAlone) {
  Tavrillon_HeartModel_QX record;
  record.qxs_hrv_value = 37;
  record.qxs_heart_values = {70, 72, 80};
  ScriptedRandom random;
  EXPECT_EQ(record.hrv(random), 37);
  EXPECT_EQ(record.qxs_heart_values, (std::vector<int>{70, 72, 80}));
  EXPECT_TRUE(random.bounds.empty());
}

TEST(HeartModelTest, HrvOfUnusableBpmValuesFallsBackInsteadOfConvertingGarbage) {
  struct Case {
    std::vector<int> values;
    std::vector<int> spread;
  };
  // In the first row the middle 0 becomes 5, and the last 0 is then 5 away from it and stays.
  const Case cases[] = {
      // A zero bpm has no beat interval.
      {{0, 0, 0}, {0, 5, 0}},
      {{72, 0}, {72, 0}},
      // Pushing the top value apart must not overflow.
      {{INT_MAX - 1, INT_MAX}, {INT_MAX - 1, INT_MAX}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values.front());
    Tavrillon_HeartModel_QX record;
    record.qxs_heart_values = c.values;
    ScriptedRandom random({0});
    const int value = record.hrv(random);
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 10);
    EXPECT_EQ(record.qxs_heart_values, c.spread);
  }
}

// The result is (maximum - mean) / (maximum - minimum): for 60, 60 and 90 the mean is 70, giving
// 20 / 30. Equal values make that range 0, and both they and an empty list give 0 instead of a
// division by zero.
TEST(HeartModelTest, EnergyPercentIsWhereTheMeanSitsBelowTheMaximum) {
  struct Case {
    std::vector<int> values;
    double energy;
  };
  const Case cases[] = {
      {{60, 70, 80}, 0.5},
      {{60, 60, 90}, 2.0 / 3.0},
      {{80, 60, 60, 60}, 0.75},
      {{72, 72}, 0},
      {{}, 0},
  };
  for (const auto& c : cases) {
    Tavrillon_HeartModel_QX record;
    record.qxs_heart_values = c.values;
    EXPECT_NEAR(record.energyPercent(), c.energy, 1e-12);
  }
}

TEST(HeartModelTest, NewRecordTakesTheClockTimeInWholeSecondsAndItsDateOnce) {
  // The clock has to be set before the record is built, because the record reads it then. The
  // fraction .75 is dropped; rounding would give a second more.
  core::VirtualClockScope scope(core::Date{1704067200.75});
  Tavrillon_HeartModel_QX record;
  EXPECT_EQ(record.qxs_time, 1704067200);
  EXPECT_EQ(record.qxs_date(), core::Date{1704067200});
  // The date was worked out by the first qxs_date call and is kept, so a later change of qxs_time
  // no longer reaches it.
  record.qxs_time = 1;
  EXPECT_EQ(record.qxs_date(), core::Date{1704067200});
}

}  // namespace
