/*
 * Tests the text helpers shared by the result cards: recordTimeText, which writes a time and date,
 * and drawable, which turns attributed text into styled runs that measuredHeight can then measure.
 * The time tests repeat the same dates under two locales, and the text test builds one sentence
 * from differently styled pieces.
 */
#include "results/result_card_style.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/locale.h"
#include "tests/activity/berlin_locale.h"
#include "tests/activity/berlin_time.h"
#include "tests/results/card_fixture.h"

namespace {

TEST(RecordTime, CalendarYearInEveryLocale) {
  BerlinLocaleScope berlin;
  struct Case {
    core::Date date;
    const char* text;
  };
  // 30 December 2025 lies in the first week of 2026 everywhere; 1 January 2027 lies in the last
  // week of 2026 under the ISO rule of en_GB.
  const Case cases[] = {
      {berlinTime(2025, 12, 30, 21, 5), "21:05 30/12/2025"},
      {berlinTime(2027, 1, 1, 10, 0), "10:00 01/01/2027"},
      {berlinTime(2025, 3, 24, 8, 5), "08:05 24/03/2025"},
  };
  // The two regions number weeks differently: 1 January 2027 is in week 1 of 2027 by the US rule
  // but in the last week of 2026 by the ISO rule. The text must be the same under both.
  for (const auto& [languages, region] : {std::pair{"en-US", "US"}, std::pair{"en-GB", "GB"}}) {
    core::Locale::setOverride(std::vector<std::string>{languages}, std::string(region));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(languages) + " " + c.text);
      EXPECT_EQ(result_cards::recordTimeText(c.date), c.text);
      // The overload for whole seconds must agree with the one for dates.
      EXPECT_EQ(result_cards::recordTimeText(static_cast<std::int64_t>(c.date.secondsSince1970)),
                c.text);
    }
  }
}

TEST(CardText, StyledPiecesBecomeRunsOfTheirOwn) {
  Tavrillon_AttributedText text = Tavrillon_AttributedText::plain("Your heart is ");
  text.append(Tavrillon_AttributedText::styled(
      "5 years younger",
      result_cards::fontAndColorAttributes(gfx::Font::bold(20), gfx::Color::rgb255(0, 180, 42))));
  text.append(Tavrillon_AttributedText::styled(
      " today", result_cards::colorAttributes(gfx::Color::rgb255(255, 176, 7))));
  // Attributes of forms the cards do not write are left to the label.
  text.append(Tavrillon_AttributedText::styled(
      ".", Tavrillon_TextAttributes{{kTavrillonForegroundColorAttribute, "red"},
                                    {kTavrillonFontAttribute, "body"}}));
  const auto drawn = result_cards::drawable(text);
  EXPECT_EQ(drawn.string(), "Your heart is 5 years younger today.");
  const auto runs = styledRuns(drawn);
  // Four pieces give two runs: the plain opening has no attributes, and the string values on the
  // full stop are dropped while its text stays.
  ASSERT_EQ(runs.size(), 2u);
  // "Your heart is " is 14 characters long, so the styled piece starts at 14.
  EXPECT_EQ(runs[0].start, 14u);
  EXPECT_EQ(runs[0].attributes,
            (gfx::TextAttributes{.font = gfx::Font::bold(20),
                                 .foregroundColor = gfx::Color::rgb255(0, 180, 42)}));
  // No font is set here, so the label's font applies to " today".
  EXPECT_EQ(runs[1].attributes,
            (gfx::TextAttributes{.foregroundColor = gfx::Color::rgb255(255, 176, 7)}));

  // A larger run is measured in its own font.
  const auto body = gfx::Font::system(16);
  // At a width of 1000 both texts fit on one line, so the difference comes from the 20 point run
  // against the 16 point body.
  EXPECT_GT(result_cards::measuredHeight(drawn, body, 1000),
            result_cards::measuredHeight(drawn.string(), body, 1000));
}

}  // namespace
