/*
 * Checks how sums map to result texts and how a random draw maps to an advice. The band tests do
 * not compare every text: a helper scans the sums upwards and numbers the texts in the order they
 * appear, and the cases then state the expected number on both sides of each boundary. The advice
 * test feeds scripted draws and reads back the limits that were asked for.
 */
#include "selftests/test_result_texts.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/measure/scripted_random.h"

namespace {

// Which band of its test a sum falls in, counted from 0; -1 for the empty text.
int bandOf(Tavrillon_TestType type, int sum) {
  const std::string_view text = testResultText(type, sum);
  if (text.empty()) return -1;
  // The band texts of one test differ, so the first sum giving this text names its band.
  std::vector<std::string_view> seen;
  // The scan starts below zero so that the lowest band comes first, and stops at the first empty
  // text, just past the last band. Elderly_people shows the effect: its texts change at 11 and 21
  // and end at 31, so three are collected and a sum of 21 gives band 2.
  for (int s = -10; s <= 1000; ++s) {
    const auto t = testResultText(type, s);
    if (t.empty()) break;
    // Comparing with the last text alone is enough, because equal texts come in one unbroken run.
    // The views are kept across later calls, which requires texts that outlive the call returning
    // them.
    if (seen.empty() || seen.back() != t) seen.push_back(t);
  }
  for (std::size_t i = 0; i < seen.size(); ++i)
    if (seen[i] == text) return static_cast<int>(i);
  // The sum has a text that the scan never met. The value differs from -1 so that a failure tells
  // this apart from a sum without text.
  return -2;
}

TEST(TestResultTexts, BandsChangeExactlyAtTheirBoundaries) {
  using T = Tavrillon_TestType;
  struct Case {
    T type;
    int sum;
    int band;
  };
  // Boundaries come in pairs, the last sum of one band and the first of the next, so a bound moved
  // by one fails. Over 80, the Depression bounds 40, 48 and 56 are 0.5, 0.6 and 0.7.
  const Case cases[] = {
      // The depression self-assessment compares its sum over 80.
      {T::Depression, 39, 0},
      {T::Depression, 40, 1},
      {T::Depression, 47, 1},
      {T::Depression, 48, 2},
      {T::Depression, 55, 2},
      {T::Depression, 56, 3},
      {T::Depression, 80, 3},
      {T::Elderly_people, 10, 0},
      {T::Elderly_people, 11, 1},
      {T::Elderly_people, 20, 1},
      {T::Elderly_people, 21, 2},
      {T::Elderly_people, 30, 2},
      {T::Insomnia_diagnosis, 3, 0},
      {T::Insomnia_diagnosis, 4, 1},
      {T::Insomnia_diagnosis, 6, 1},
      {T::Insomnia_diagnosis, 7, 2},
      {T::PST_Psychological_pressure, 47, 0},
      {T::PST_Psychological_pressure, 48, 1},
      {T::PST_Psychological_pressure, 59, 1},
      {T::PST_Psychological_pressure, 60, 2},
      {T::PST_Psychological_pressure, 70, 2},
      {T::PST_Psychological_pressure, 71, 3},
      {T::PST_Psychological_pressure, 81, 3},
      {T::PST_Psychological_pressure, 82, 4},
      {T::PST_Psychological_pressure, 92, 4},
      {T::PST_Psychological_pressure, 93, 5},
      {T::PST_Psychological_pressure, 200, 5},
      {T::Psychological_pressure, 5, 0},
      {T::Psychological_pressure, 6, 1},
      {T::Psychological_pressure, 10, 1},
      {T::Psychological_pressure, 11, 2},
      {T::Psychological_pressure, 15, 2},
      {T::Psychological_pressure, 16, 3},
      {T::Anxiety, 49, 0},
      {T::Anxiety, 50, 1},
      {T::Anxiety, 59, 1},
      {T::Anxiety, 60, 2},
      {T::Anxiety, 69, 2},
      {T::Anxiety, 70, 3},
      {T::Social_fear, 20, 0},
      {T::Social_fear, 21, 1},
      {T::Social_fear, 30, 1},
      {T::Social_fear, 31, 2},
      {T::Social_fear, 50, 2},
      {T::Social_fear, 51, 3},
      {T::Social_fear, 75, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bandOf(c.type, c.sum), c.band) << number(c.type) << " at " << c.sum;
  // Band numbers show where the text changes but not what it says, so one literal ties the lowest
  // band to its wording.
  EXPECT_EQ(testResultText(T::Depression, 39),
            "Your current mental state is good, please continue to maintain an optimistic "
            "mentality to face life");
}

// The sums 31 and 76 directly follow the last ones that still have a text, 30 and 75; others lie
// far outside. For heart_age even a sum its answers can reach, such as 10, gives none.
TEST(TestResultTexts, ASumAboveTheLastBoundAndHeartAgeGiveNoText) {
  using T = Tavrillon_TestType;
  const std::pair<T, int> above[] = {{T::Depression, 8000},
                                     {T::Elderly_people, 31},
                                     {T::Insomnia_diagnosis, 100},
                                     {T::PST_Psychological_pressure, 1000},
                                     {T::Psychological_pressure, 21},
                                     {T::Anxiety, 100},
                                     {T::Social_fear, 76},
                                     {T::heart_age, 10}};
  for (const auto& [type, sum] : above) EXPECT_EQ(testResultText(type, sum), "") << number(type);
}

TEST(TestResultTexts, EveryAdviceCanComeUpAndHeartAgeDrawsNothing) {
  for (auto type : kAllTestTypes) {
    SCOPED_TRACE(number(type));
    const auto advices = testAdvices(type);
    if (type == Tavrillon_TestType::heart_age) {
      EXPECT_TRUE(advices.empty());
      records::testing::ScriptedRandom random;
      EXPECT_EQ(pickTestAdvice(type, random), "");
      EXPECT_TRUE(random.bounds.empty());
      EXPECT_EQ(testAdviceTitle(type), "");
      continue;
    }
    std::deque<int> draws;
    // One draw per advice, 0 up to the last index, so the picks must cover the whole list.
    for (int i = 0; i < static_cast<int>(advices.size()); ++i) draws.push_back(i);
    records::testing::ScriptedRandom random(draws);
    std::set<std::string_view> picked;
    for (std::size_t i = 0; i < advices.size(); ++i) picked.insert(pickTestAdvice(type, random));
    EXPECT_EQ(picked.size(), advices.size());
    // Every pick asks for one number, limited by the number of advices: with three advices the
    // recorded limits are 3, 3, 3. A wrong limit would leave some advice out or run past the list.
    EXPECT_EQ(random.bounds, std::vector<int>(advices.size(), static_cast<int>(advices.size())));
    EXPECT_FALSE(testAdviceTitle(type).empty());
  }
}

}  // namespace
