/*
 * Checks that the level tables agree in size and keep their exact text, and that makeLevelInfo
 * joins them into one info. It takes the icon, title and colour at the level's index and one of
 * that level's three advice texts, chosen by a single draw. A scripted source makes the draw
 * known.
 */
#include "records/level_info.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/measure/scripted_random.h"

namespace {

using records::testing::ScriptedRandom;
using State = Tavrillon_StatusModel_HealthType_QX;

TEST(LevelTablesTest, EveryStateHasOneIconTitleColourAndThreeAdviceTextsPerLevel) {
  struct Case {
    State state;
    std::size_t levels;
  };
  const Case cases[] = {{State::Resting, 3}, {State::Exercise, 3}, {State::Stress, 3},
                        {State::HRV, 3},     {State::Pressure, 6}, {State::Sugar, 4},
                        {State::BMI, 4}};
  std::set<std::string_view> texts;
  for (const auto& c : cases) {
    SCOPED_TRACE(rawValue(c.state));
    EXPECT_EQ(levelIcons(c.state).size(), c.levels);
    EXPECT_EQ(levelTitles(c.state).size(), c.levels);
    EXPECT_EQ(levelColors(c.state).size(), c.levels);
    ASSERT_EQ(adviceTexts(c.state).size(), c.levels);
    for (const auto& list : adviceTexts(c.state)) {
      for (std::string_view text : list) {
        EXPECT_FALSE(text.empty());
        texts.insert(text);
      }
    }
  }
  // No list repeats a text of another.
  EXPECT_EQ(texts.size(), 78u);
}

TEST(LevelTablesTest, TextsWithQuotesAndSymbolsAreKeptByteForByte) {
  EXPECT_EQ(adviceTexts(State::Sugar)[2][2],
            "A sugar-controlled diet, such as \"small, frequent meals\" and \"low-carb "
            "breakfast\", combined with drinking plenty of water and brisk walking for 30 "
            "minutes a day, can help improve blood sugar.");
  EXPECT_EQ(levelIcons(State::Sugar)[3], "\u203C\uFE0F\uFE0F\uFE0F");
  EXPECT_EQ(levelIcons(State::BMI)[0], "\u303D\uFE0F");
  EXPECT_EQ(levelTitles(State::Sugar)[2], "Pre-diabets");
  EXPECT_EQ(levelColors(State::Pressure)[2], (records::LevelColor{254, 62, 216}));
}

TEST(LevelInfoTest, BuildsFromTheTablesOfItsStateAndLevel) {
  ScriptedRandom random({1});
  const auto info = records::makeLevelInfo(State::BMI, 2, random);
  EXPECT_EQ(info.index, 2);
  EXPECT_EQ(info.icon, "\U0001F31F");
  EXPECT_EQ(info.title, "Overweight");
  EXPECT_EQ(info.color, (records::LevelColor{255, 125, 0}));
  // The colour above is written without an alpha, so this line pins the default itself.
  EXPECT_EQ(info.color.alpha, 1.0);
  EXPECT_EQ(info.idea_string, adviceTexts(State::BMI)[2][1]);
  EXPECT_EQ(random.bounds, std::vector<int>{3});
}

TEST(LevelInfoTest, OutOfRangeLevelsAndDrawsFallBackToTheFirst) {
  // A draw has to lie between 0 and 2, so 7 and -1 both lead to the first text, just as levels 9
  // and -1 lead to level 0.
  ScriptedRandom random({7, -1});
  const auto info = records::makeLevelInfo(State::Stress, 9, random);
  EXPECT_EQ(info.index, 0);
  EXPECT_EQ(info.title, "High");
  EXPECT_EQ(info.idea_string, adviceTexts(State::Stress)[0][0]);
  EXPECT_EQ(records::makeLevelInfo(State::HRV, -1, random).idea_string,
            adviceTexts(State::HRV)[0][0]);
}

}  // namespace
