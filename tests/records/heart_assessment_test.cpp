#include "records/heart_assessment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/measure/scripted_random.h"

namespace {

using records::kHeartAssessmentTexts;
using records::testing::ScriptedRandom;

// Newest first, as the caches give them.
std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>> records(const std::vector<int>& bpms) {
  std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>> list;
  for (int bpm : bpms) {
    auto r = std::make_shared<Tavrillon_HeartModel_QX>();
    r->qxs_heart_value = bpm;
    list.push_back(r);
  }
  return list;
}

TEST(HeartAssessmentTest, BandsOfTheChallengesThreeNewestReadings) {
  struct Case {
    std::vector<int> bpms;  // newest first
    int draw;
    int score;
    std::size_t text;
    std::vector<int> bounds;
  };
  const Case cases[] = {
      // 3 x 70 = 210: x = 10 / 3, band 0.
      {{70, 70, 70}, 9, 79, 0, {10}},
      {{70, 70, 70}, 0, 70, 0, {10}},
      // 200 + 18 = 218: x = 6 exactly, band 1.
      {{66, 76, 76}, 8, 68, 1, {9}},
      // 200 + 27: x = 9, band 2; 200 + 36: x = 12, band 3.
      {{75, 75, 77}, 8, 58, 2, {9}},
      {{78, 78, 80}, 0, 40, 2, {9}},
      {{120, 130, 140}, 8, 48, 2, {9}},
      // Only the challenge's three, the newest, count: older readings change nothing.
      {{70, 70, 70, 100, 100, 100}, 0, 70, 0, {10}},
      {{120, 130, 140, 70, 70}, 8, 48, 2, {9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bpms));
    ScriptedRandom random({c.draw});
    const auto result = records::heartHealthAssessment(records(c.bpms), random);
    EXPECT_EQ(result.score, c.score);
    EXPECT_EQ(result.text, kHeartAssessmentTexts[c.text]);
    EXPECT_EQ(random.bounds, c.bounds);
  }
}

// A plain measurement after the challenge does not move its score: the marked readings are
// rated. Records stored before readings were marked (fewer than three marks) are rated as before,
// the three newest.
TEST(HeartAssessmentTest, TheChallengesMarkedReadingsAreRated) {
  struct Reading {
    int bpm;
    bool challenge;
  };
  struct Case {
    const char* what;
    std::vector<Reading> readings;  // newest first
    int draw;
    int score;
    std::vector<int> bounds;
  };
  const Case cases[] = {
      // 3 x 70 = 210: band 0, as without the 149.
      {"a plain 149 after three 70s",
       {{149, false}, {70, true}, {70, true}, {70, true}},
       2,
       72,
       {10}},
      {"plain readings between them",
       {{149, false}, {70, true}, {100, false}, {70, true}, {70, true}},
       2,
       72,
       {10}},
      // 80 + 70 + 70 = 220: band 1; the oldest mark is of the challenge before.
      {"the newest three of four marks",
       {{80, true}, {70, true}, {70, true}, {120, true}},
       0,
       60,
       {9}},
      // 70 + 149 + 150: band 3.
      {"one mark: the three newest", {{70, true}, {149, false}, {150, false}}, 0, 40, {9}},
      {"no mark: the three newest", {{149, false}, {70, false}, {70, false}, {70, false}}, 0, 40,
       {9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>> list;
    for (const auto& reading : c.readings) {
      auto r = std::make_shared<Tavrillon_HeartModel_QX>();
      r->qxs_heart_value = reading.bpm;
      r->qxs_isScoreReading = reading.challenge;
      list.push_back(r);
    }
    ScriptedRandom random({c.draw});
    const auto result = records::heartHealthAssessment(list, random);
    EXPECT_EQ(result.score, c.score);
    EXPECT_EQ(random.bounds, c.bounds);
  }
}

TEST(HeartAssessmentTest, ASumBelow200IsReplacedByARandomExcess) {
  struct Case {
    int excessDraw;
    int band;
  };
  // 3 x 66 = 198: x becomes 1 + draw before the division.
  const Case cases[] = {{0, 0}, {16, 0}, {17, 1}, {26, 2}, {35, 3}, {44, 3}};
  const int base[] = {70, 60, 50, 40};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.excessDraw);
    ScriptedRandom random({c.excessDraw, 0});
    const auto result = records::heartHealthAssessment(records({66, 66, 66}), random);
    EXPECT_EQ(result.score, base[c.band]);
    EXPECT_EQ(random.bounds, (std::vector<int>{45, c.band == 0 ? 10 : 9}));
  }
}

TEST(HeartAssessmentTest, FewerThanThreeRecordsGiveNoAssessment) {
  for (const auto& bpms : {std::vector<int>{}, std::vector<int>{70, 80}}) {
    ScriptedRandom random;
    EXPECT_EQ(records::heartHealthAssessment(records(bpms), random),
              Tavrillon_HeartAssessment_Result{});
    EXPECT_TRUE(random.bounds.empty());
  }
}

TEST(HeartAssessmentTest, ScoresFromASeededSourceStayInTheirBand) {
  for (std::uint64_t seed = 1; seed <= 100; ++seed) {
    records::SeededRandomSource random(seed);
    const auto result = records::heartHealthAssessment(records({70, 70, 70}), random);
    EXPECT_GE(result.score, 70);
    EXPECT_LE(result.score, 79);
  }
}

}  // namespace
