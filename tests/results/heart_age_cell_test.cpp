/*
 * Checks the card that introduces the heart age test: its highlighted paragraph, its fixed layout
 * and its button. Each test places a new card through shown and then finds the label, picture and
 * button by searching the tree, not through members of the card. The button reads its closure at
 * the time of the tap, so setting or clearing it later takes effect at once.
 */
#include "results/heart_age_cell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/views/button.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "results/result_card_style.h"
#include "tests/results/card_fixture.h"

namespace {

using HeartAgeTestCell = Tavrillon_HeartAgeCell;

constexpr const char* kHeartAgePhrase = "nearly 2.6 billion times in a lifetime.";

class HeartAgeTestCard : public CardTest {
 protected:
  std::shared_ptr<HeartAgeTestCell> shown() {
    auto cell = place<HeartAgeTestCell>(370, 499);
    return cell;
  }
  // Takes the first label the search returns, so the tests rely on the paragraph's label coming
  // before any other, the button's title included.
  std::shared_ptr<views::Label> textLabel() { return tree_.findAll<views::Label>().front(); }
  std::shared_ptr<views::Button> button() { return tree_.findAll<views::Button>().front(); }
};

TEST_F(HeartAgeTestCard, OnlyTheLastPhraseIsHighlightedInEnglish) {
  auto cell = shown();
  const auto label = textLabel();
  ASSERT_TRUE(label->attributedText());
  const auto& text = *label->attributedText();
  EXPECT_EQ(text, result_cards::drawable(HeartAgeTestCell::introText()));
  // The table's wording, not the key's.
  EXPECT_EQ(
      text.string().rfind("The heart is like a high-speed engine. At an average of 70 beats", 0),
      0u);
  // One run that starts a phrase's length before the end must cover exactly the tail of the text.
  // Offsets and lengths count bytes of the string.
  const auto runs = styledRuns(text);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].start, text.string().size() - std::string(kHeartAgePhrase).size());
  EXPECT_EQ(runs[0].length, std::string(kHeartAgePhrase).size());
  EXPECT_EQ(runs[0].attributes,
            (gfx::TextAttributes{.foregroundColor = gfx::Color::rgb255(247, 78, 68)}));
  // Everything else in the label's ink.
  EXPECT_EQ(label->textColor(), gfx::Color::rgb255(15, 15, 26));
  EXPECT_EQ(label->font(), gfx::Font::system(16));
  // And it fits the text's fixed height.
  EXPECT_LE(result_cards::measuredHeight(text, label->font(), label->frame().width()),
            label->frame().height());
}

TEST_F(HeartAgeTestCard, PictureTextAndButtonReach483BelowTheTop) {
  auto cell = shown();
  const auto picture = tree_.findAll<views::ImageView>();
  ASSERT_FALSE(picture.empty());
  EXPECT_TRUE(picture[0]->image());
  struct Case {
    const char* name;
    std::shared_ptr<views::View> view;
    gfx::Rect frame;
  };
  // The frames stack with gaps of 10 and 20: the picture ends at 16 + 278 = 294 and the text
  // starts at 304, the text ends at 409 and the button starts at 429. The button ends at 429 + 54
  // = 483, which leaves 16 of the card's 499.
  const Case cases[] = {
      {"picture", picture[0], {16, 16, 338, 278}},
      {"text", textLabel(), {16, 304, 338, 105}},
      {"button", button(), {16, 429, 338, 54}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(inCell(*cell, *c.view), c.frame);
  }
  EXPECT_EQ(button()->currentTitle(), "Check heart age");
}

TEST_F(HeartAgeTestCard, TheButtonRunsTheClosureOnceItIsSet) {
  auto cell = shown();
  // Before any closure: nothing happens, nothing breaks.
  tree_.tap(*button());
  int taps = 0;
  cell->qxs_mainBtnClickBlock = [&taps] { ++taps; };
  tree_.tap(*button());
  EXPECT_EQ(taps, 1);
  // An emptied closure must behave like one that was never set, so the count stays at 1.
  cell->qxs_mainBtnClickBlock = nullptr;
  tree_.tap(*button());
  EXPECT_EQ(taps, 1);
}

}  // namespace
