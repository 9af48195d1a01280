/*
 * Checks the fixed catalogue behind the self-tests: the questions and answers of each type, their
 * points, titles and numbers, and the presence of every text in the English strings table. Two
 * helpers add up points, one for the extreme sums of a type and one for giving the same answer
 * throughout. The expected values are written out here, so a change to the tables has to be made
 * in both places.
 */
#include "selftests/test_type.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "basics/strings_table.h"
#include "selftests/test_result_texts.h"
#include "tav_build_paths.h"

namespace {

// Both ends are included. The zeros are the starting point for adding up the questions one by one.
struct Range {
  int lowest = 0;
  int highest = 0;
};

// The lowest and highest sum with one answer per question.
Range sumRange(Tavrillon_TestType type) {
  Range r;
  for (const auto& q : questions(type)) {
    // Both extremes start from the first answer, which requires at least one answer per question.
    // Starting at 0 would be wrong for scales that begin at 1: Depression would get 0 as its
    // lowest sum instead of 20 x 1 = 20.
    int lo = q.answers.front().points, hi = lo;
    for (const auto& a : q.answers) {
      lo = std::min(lo, a.points);
      hi = std::max(hi, a.points);
    }
    r.lowest += lo;
    r.highest += hi;
  }
  return r;
}

// The sum when every question is answered with the answer of this text.
int sumAnswering(Tavrillon_TestType type, std::string_view answer) {
  int sum = 0;
  for (const auto& q : questions(type)) {
    auto it = std::find_if(q.answers.begin(), q.answers.end(),
                           [&](const Tavrillon_TestAnswer& a) { return a.text == answer; });
    // A question without the answer is reported but does not end the loop; the check below then
    // skips it, so the end iterator is never dereferenced.
    EXPECT_NE(it, q.answers.end()) << q.text;
    if (it != q.answers.end()) sum += it->points;
  }
  return sum;
}

TEST(TestCatalogue, EveryTestHasTheQuestionsAnswersAndSumsOfTheContentsTable) {
  struct Row {
    Tavrillon_TestType type;
    std::size_t questions;
    std::size_t answersEach;
    Range sums;
  };
  // The sums follow from the scales: 20 questions at 1 to 4 points give 20 to 80, and 15 at 1 to 5
  // give 15 to 75. Heart age can go below zero because one answer carries -3.
  const Row rows[] = {
      {Tavrillon_TestType::Depression, 20, 4, {20, 80}},
      {Tavrillon_TestType::Elderly_people, 30, 2, {0, 30}},
      {Tavrillon_TestType::Insomnia_diagnosis, 8, 4, {0, 24}},
      {Tavrillon_TestType::PST_Psychological_pressure, 50, 5, {0, 200}},
      {Tavrillon_TestType::Psychological_pressure, 20, 2, {0, 20}},
      {Tavrillon_TestType::Anxiety, 20, 4, {20, 80}},
      {Tavrillon_TestType::Social_fear, 15, 5, {15, 75}},
      {Tavrillon_TestType::heart_age, 10, 2, {-3, 30}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(number(row.type));
    const auto list = questions(row.type);
    ASSERT_EQ(list.size(), row.questions);
    for (const auto& q : list) EXPECT_EQ(q.answers.size(), row.answersEach) << q.text;
    const Range sums = sumRange(row.type);
    EXPECT_EQ(sums.lowest, row.sums.lowest);
    EXPECT_EQ(sums.highest, row.sums.highest);
  }
}

TEST(TestCatalogue, SharedScaleTestsAreNumberedAndStartWithTheirGivenQuestion) {
  struct Row {
    Tavrillon_TestType type;
    std::string_view first;
  };
  const Row rows[] = {
      {Tavrillon_TestType::Depression, "1. I feel emotional and frustrated"},
      {Tavrillon_TestType::PST_Psychological_pressure, "1. I suffer from back pain"},
      {Tavrillon_TestType::Psychological_pressure, "1. I feel dizzy when standing."},
      {Tavrillon_TestType::Anxiety, "1. I think it is easier to be nervous and anxious than usual"},
      {Tavrillon_TestType::Social_fear, "1. Even at informal gatherings, I often feel nervous"},
  };
  for (const auto& row : rows) {
    const auto list = questions(row.type);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().text, row.first);
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Numbers count from 1 while indexes count from 0. The dot and space belong to the prefix,
      // so that "1. " does not match a text starting with "10. ".
      const std::string prefix = std::to_string(i + 1) + ". ";
      EXPECT_EQ(list[i].text.substr(0, prefix.size()), prefix) << list[i].text;
    }
  }
  // Index 13 is the question whose points run the other way, so its wording is fixed here to
  // notice a shift in the list.
  EXPECT_EQ(questions(Tavrillon_TestType::Social_fear)[13].text,
            "14. I feel nervous when talking to authoritative people");
}

TEST(TestCatalogue, ScalesScoreInTheirOrderAndOnlyTheFourteenthSocialQuestionIsReversed) {
  const auto depression = questions(Tavrillon_TestType::Depression);
  for (const auto& q : depression) {
    ASSERT_EQ(q.answers.size(), 4u);
    EXPECT_EQ(q.answers[0].text, "Occasionally");
    EXPECT_EQ(q.answers[3].text, "continued");
    // Points are the position plus one, so the four answers score 1 to 4 in the order shown.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q.answers[static_cast<std::size_t>(i)].points, i + 1);
  }
  // The stress assessment scores by position: "often" 1, "rare" 3.
  const auto stress = questions(Tavrillon_TestType::PST_Psychological_pressure);
  // Positions count from 0 here, without the plus one used by the Depression scale. One question
  // is taken as a sample.
  EXPECT_EQ(stress[7].answers[1].text, "often");
  EXPECT_EQ(stress[7].answers[1].points, 1);
  EXPECT_EQ(stress[7].answers[3].text, "rare");
  EXPECT_EQ(stress[7].answers[3].points, 3);
  // Tests 0 and 5 keep their scales in one direction.
  for (auto type : {Tavrillon_TestType::Depression, Tavrillon_TestType::Anxiety})
    for (const auto& q : questions(type)) EXPECT_EQ(q.answers.front().points, 1) << q.text;

  const auto social = questions(Tavrillon_TestType::Social_fear);
  for (std::size_t i = 0; i < social.size(); ++i) {
    const int first = social[i].answers.front().points;
    // The answer texts keep their order in every question; only the points turn round. In the
    // question at index 13 "incompatible" scores 5 instead of 1.
    EXPECT_EQ(first, i == 13 ? 5 : 1) << social[i].text;
    EXPECT_EQ(social[i].answers.front().text, "incompatible");
  }
}

TEST(TestCatalogue, SumsOfPlainAnswersFollowTheTables) {
  // The two sums add up to 30, one point for each question: ten score on "no" and twenty on "yes".
  // Answering the same throughout therefore never gives the full 30.
  EXPECT_EQ(sumAnswering(Tavrillon_TestType::Elderly_people, "no"), 10);
  EXPECT_EQ(sumAnswering(Tavrillon_TestType::Elderly_people, "yes"), 20);
  EXPECT_EQ(sumAnswering(Tavrillon_TestType::Psychological_pressure, "yes"), 20);
  EXPECT_EQ(sumAnswering(Tavrillon_TestType::Psychological_pressure, "no"), 0);
  // Only exercise takes years off.
  const auto heart = questions(Tavrillon_TestType::heart_age);
  EXPECT_EQ(heart.back().text, "Exercise for more than 30 minutes a day?");
  // Position 0 is Yes, so the deduction belongs to exercising, not to declining.
  EXPECT_EQ(heart.back().answers[0].points, -3);
}

TEST(TestCatalogue, EveryCallBuildsTheSameListFromTheSameTables) {
  for (auto type : kAllTestTypes) {
    const auto a = questions(type), b = questions(type);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Comparing addresses rather than contents shows that the lists share their texts and
      // answers. Copies made per call would be equal in content but lie elsewhere.
      EXPECT_EQ(a[i].text.data(), b[i].text.data());
      EXPECT_EQ(a[i].answers.data(), b[i].answers.data());
    }
  }
}

TEST(TestCatalogue, TitlesAndNumbers) {
  EXPECT_EQ(testTitle(Tavrillon_TestType::Depression), "Depression Self-Assessment");
  EXPECT_EQ(testTitle(Tavrillon_TestType::Psychological_pressure), "Stress Self-Test");
  EXPECT_EQ(testTitle(Tavrillon_TestType::Anxiety), "Self-Rating Anxiety Scale (SAS)");
  EXPECT_EQ(testTitle(Tavrillon_TestType::heart_age), "");
  // Numbers 0 to 7 must survive the way to a type and back; the neighbours on both sides, -1 and
  // 8, give no type.
  for (int n = 0; n < 8; ++n) EXPECT_EQ(number(*testTypeFromNumber(n)), n);
  EXPECT_FALSE(testTypeFromNumber(-1));
  EXPECT_FALSE(testTypeFromNumber(8));
}

TEST(TestCatalogue, EveryTextShownHasAnEnglishEntry) {
  auto table = loadStringsTable(std::string(TAV_SOURCE_ASSETS_DIR) +
                                "/i18n/en.lproj/QXS_Localizable.strings");
  ASSERT_TRUE(table);
  auto check = [&](std::string_view text) {
    // Empty texts are skipped because they are legitimate: heart_age has no title, and sums past
    // the last band have no result text.
    if (!text.empty()) {
      EXPECT_TRUE(table->count(std::string(text))) << text;
    }
  };
  for (auto type : kAllTestTypes) {
    check(testTitle(type));
    check(testAdviceTitle(type));
    for (auto advice : testAdvices(type)) check(advice);
    // The range spans the lowest and highest sums of all the tests, -3 and 200, so every band that
    // answers can reach is looked up.
    for (int sum = -3; sum <= 200; ++sum) check(testResultText(type, sum));
    for (const auto& q : questions(type)) {
      check(q.text);
      for (const auto& a : q.answers) check(a.text);
    }
  }
}

}  // namespace
