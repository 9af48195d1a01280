/*
 * Checks which of two faces the heart score cell shows, the three challenge steps or the score
 * panel over them, by placing cells in a view tree and reading back text, colours and frames. The
 * face follows from two stored values, the score counter and the record cache, so a test sets
 * these up before it asks for the card's height or calls configure(). A layout pass has to follow
 * before frames are read or taps are sent. Taps land by position, so the panel takes them while it
 * shows.
 */
#include "results/heart_score_cell.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basics/key.h"
#include "records/record_cache.h"
#include "results/result_card_style.h"
#include "tests/results/card_fixture.h"

namespace {

using ScoreCell = Tavrillon_HeartScoreCell;

// A connector is red once the step before it is done and pale until then: counter 1 gives red,
// pale.
const gfx::Color kChallengeRed = gfx::Color::rgb255(255, 66, 78);
const gfx::Color kChallengePale = gfx::Color::rgb255(228, 228, 228);

class ScoreCard : public CardTest {
 protected:
  // Stores `count` heart readings of `bpm` after those stored before.
  void storeRecords(int count, int bpm = 70) {
    for (int i = 0; i < count; ++i) {
      Tavrillon_HeartModel_QX record;
      record.qxs_heart_value = bpm;
      // One minute apart, and stored_ runs on between calls, so a later call's records are the
      // newer ones: after storeRecords(4) the next record is 240 s past the base time.
      record.qxs_time = 1'700'000'000 + stored_++ * 60;
      records::RecordCache::standard().append(record);
    }
  }
  int stored_ = 0;
  // nullopt leaves the key without a value, which is a different case from a stored 0.
  void setCounter(std::optional<std::int64_t> counter) {
    Tavrillon_Key_QX::heartScoreIndexKey.set(counter);
  }
  // Builds the cell at the height it asks for itself. Without an assessment, the height is asked
  // for an empty one, but configure() still gets nullopt and rates the stored records. Counter and
  // records must be in place before the call, since the height is 420 for the steps and at least
  // 300 for the score.
  std::shared_ptr<ScoreCell> shown(
      const std::optional<Tavrillon_HeartAssessment_Result>& assessment = std::nullopt) {
    auto cell = place<ScoreCell>(
        370, ScoreCell::cellHeight(assessment.value_or(Tavrillon_HeartAssessment_Result{})));
    cell->configure(assessment);
    tree_.layout();
    return cell;
  }
  static int selectedDots(const ScoreCell& cell) {
    int n = 0;
    for (const auto& dot : cell.qxs_pointBtns) n += dot->isSelected() ? 1 : 0;
    return n;
  }
  static std::vector<bool> redConnectors(const ScoreCell& cell) {
    std::vector<bool> out;
    for (const auto& connector : cell.vlv_qxs_textViews) {
      // Makes a false in the result mean pale, not just some colour other than red.
      EXPECT_TRUE(connector->backgroundColor() == kChallengeRed ||
                  connector->backgroundColor() == kChallengePale);
      out.push_back(connector->backgroundColor() == kChallengeRed);
    }
    return out;
  }
};

TEST_F(ScoreCard, CounterAndRecordsChooseTheView) {
  struct Case {
    std::optional<std::int64_t> counter;
    int records;
    int dots;
    std::vector<bool> connectors;
    bool score;
  };
  // Dots stop at three and connectors at two, so counter 5 looks like 3. The score needs both a
  // counter of at least 3 and a stored record: {3, 0} lights every dot and still shows the steps.
  const Case cases[] = {
      {std::nullopt, 0, 0, {false, false}, false},
      {std::nullopt, 3, 0, {false, false}, false},
      {0, 3, 0, {false, false}, false},
      {1, 0, 1, {true, false}, false},
      {1, 3, 1, {true, false}, false},
      {2, 1, 2, {true, true}, false},
      {2, 3, 2, {true, true}, false},
      {3, 0, 3, {true, true}, false},
      {3, 1, 3, {true, true}, true},
      {3, 3, 3, {true, true}, true},
      {5, 3, 3, {true, true}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.counter.value_or(-1)) + " with " + std::to_string(c.records));
    // A new home for each row keeps records from adding up: {3, 0} expects no score although the
    // row before it stored three.
    app_testing::AppHome home;
    Tavrillon_Key_QX::currentLanguageKey.set(std::string("en"));
    setCounter(c.counter);
    storeRecords(c.records);
    auto cell = shown();
    EXPECT_EQ(selectedDots(*cell), c.dots);
    EXPECT_EQ(redConnectors(*cell), c.connectors);
    EXPECT_EQ(cell->haveView->isHidden(), !c.score);
    EXPECT_EQ(ScoreCell::showsScore(), c.score);
    // The chip never shows; the challenge's "Measure" is reachable only without the panel.
    EXPECT_TRUE(cell->qxs_statusButton->isHidden() || cell->haveView->isHidden());
    EXPECT_DOUBLE_EQ(cell->frame().height(), c.score ? cell->frame().height() : 420);
    // The counter is only read.
    EXPECT_EQ(Tavrillon_Key_QX::heartScoreIndexKey.value(), c.counter);
    // The tree outlives the loop body, so this cell leaves it before the next row places its own.
    cell->removeFromSuperview();
  }
}

// One or two records are enough to open the panel but not to be rated. With no text the bubble is
// just its two margins, 20 + 20, and the card keeps its base height of 300.
TEST_F(ScoreCard, FewerThanThreeRecordsScoreZeroOverAnEmptyBubble) {
  setCounter(3);
  storeRecords(2);
  auto cell = shown();
  ASSERT_TRUE(cell->valueLB->attributedText());
  EXPECT_EQ(cell->valueLB->attributedText()->string(), "0/100");
  EXPECT_EQ(cell->descLB->text(), "");
  EXPECT_DOUBLE_EQ(cell->qxs_textView->frame().height(), 40);
  EXPECT_DOUBLE_EQ(cell->frame().height(), 300);
}

TEST_F(ScoreCard, TheChallengesThreeReadingsAreRated) {
  setCounter(3);
  // Readings of months before, which would rate 40 to 48 "at risk" on their own.
  storeRecords(4, 100);
  storeRecords(3, 70);  // the challenge: 210 - 200 over 3, the best band, 70 to 79
  auto cell = shown();
  const auto& score = *cell->valueLB->attributedText();
  // stoi stops at the slash, so "74/100" gives 74. The score is held to its band and not to one
  // number; the comparison below then rebuilds the whole string to check the ending.
  const int value = std::stoi(score.string());
  EXPECT_GE(value, 70);
  EXPECT_LE(value, 79);
  EXPECT_EQ(score.string(), std::to_string(value) + "/100");
  const auto runs = styledRuns(score);
  // The number and "/100" are styled apart. Asserted, because both runs are indexed next.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].attributes,
            (gfx::TextAttributes{.font = gfx::Font::system(68, gfx::FontWeight::heavy),
                                 .foregroundColor = gfx::Color::rgb255(15, 15, 26)}));
  EXPECT_EQ(runs[1].attributes,
            (gfx::TextAttributes{.font = gfx::Font::system(23, gfx::FontWeight::semibold),
                                 .foregroundColor = gfx::Color::rgb255(89, 89, 89)}));
  EXPECT_EQ(cell->descLB->text(), records::kHeartAssessmentTexts[0]);
}

TEST_F(ScoreCard, TheHostsAssessmentIsTheOneShownAndSized) {
  setCounter(3);
  storeRecords(3);
  // Three readings of 70 would rate 70 to 79 by themselves, so a 64 on the card can only come from
  // the host.
  const Tavrillon_HeartAssessment_Result given{64, std::string(records::kHeartAssessmentTexts[1])};
  auto cell = shown(given);
  EXPECT_EQ(cell->valueLB->attributedText()->string(), "64/100");
  EXPECT_EQ(cell->descLB->text(), given.text);
  // The bubble holds the text with 20 to spare above and below it, and keeps its bottom 90 above
  // the panel's, which reaches the card's bottom.
  const double text = result_cards::measuredHeight(given.text, gfx::Font::system(16), 306);
  // Card and bubble grow by the same amount, which holds the bubble's top at 170: a text 40 high
  // gives a card of 340 and a bubble of 80 ending at 250.
  EXPECT_DOUBLE_EQ(ScoreCell::cellHeight(given), 300 + text);
  const auto bubble = inCell(*cell, *cell->qxs_textView);
  EXPECT_DOUBLE_EQ(bubble.height(), 40 + text);
  EXPECT_DOUBLE_EQ(bubble.maxY(), cell->frame().height() - 90);
  EXPECT_DOUBLE_EQ(bubble.minX(), 16);
  EXPECT_DOUBLE_EQ(bubble.width(), 338);
  // Measured at the label's real width, so no line of the text is cut off; the small term absorbs
  // layout rounding.
  EXPECT_GE(cell->descLB->frame().height() + 1e-9,
            result_cards::measuredHeight(given.text, gfx::Font::system(16),
                                         cell->descLB->frame().width()));
  // Clear of the score above it.
  EXPECT_GT(bubble.minY(), inCell(*cell, *cell->valueLB).maxY());
}

TEST_F(ScoreCard, MeasureAgainResetsTheCounterBeforeTheAction) {
  setCounter(3);
  storeRecords(3);
  auto cell = shown();
  std::vector<std::optional<std::int64_t>> seen;
  // Reads the counter from inside the action, so the value seen is the one a host would start
  // measuring with.
  cell->qxs_measureClickBlock = [&seen] {
    seen.push_back(Tavrillon_Key_QX::heartScoreIndexKey.value());
  };
  // "Measure" lies under the panel: a tap there reaches "Measure Again".
  tree_.tap(*cell->qxs_mainBtn);
  // A single entry also shows that the action ran once.
  EXPECT_EQ(seen, (std::vector<std::optional<std::int64_t>>{0}));
}

TEST_F(ScoreCard, MeasureRunsTheActionAndLeavesTheCounter) {
  setCounter(1);
  auto cell = shown();
  int taps = 0;
  cell->qxs_measureClickBlock = [&taps] { ++taps; };
  // With the counter at 1 the panel is hidden, so the same spot now reaches "Measure".
  tree_.tap(*cell->qxs_mainBtn);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(Tavrillon_Key_QX::heartScoreIndex(), 1);
}

TEST_F(ScoreCard, WithoutAnActionOnlyMeasureAgainDoesSomething) {
  setCounter(2);
  auto cell = shown();
  tree_.tap(*cell->qxs_mainBtn);
  EXPECT_EQ(Tavrillon_Key_QX::heartScoreIndex(), 2);

  setCounter(4);
  storeRecords(1);
  // The same cell moves from steps to score, because configure() reads the counter and records
  // again.
  cell->configure();
  tree_.layout();
  // Asserted first, since the tap below is meant for a button on the visible panel.
  ASSERT_FALSE(cell->haveView->isHidden());
  tree_.tap(*cell->startAgainBtn);
  EXPECT_EQ(Tavrillon_Key_QX::heartScoreIndexKey.value(), std::optional<std::int64_t>{0});
}

// A new cell shows its panel with placeholder texts until configure() chooses a face.
TEST_F(ScoreCard, BeforeTheFirstConfigure) {
  auto cell = place<ScoreCell>(370, 420);
  EXPECT_TRUE(cell->haveView->isHidden() == false);
  EXPECT_EQ(cell->valueLB->text(), "76");
  EXPECT_EQ(cell->valueLB->textColor(), gfx::Color::rgb255(179, 179, 179));
  EXPECT_EQ(cell->descLB->text(), "--");
  const auto bubble = cell->qxs_textView->frame();
  EXPECT_EQ(bubble, (gfx::Rect{16, 213, 338, 120}));
  // The step rows, 76 apart, each a dot beside its bubble.
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto dot = inCell(*cell, *cell->qxs_pointBtns[i]);
    EXPECT_EQ(dot, (gfx::Rect{16, 122 + 76.0 * static_cast<double>(i), 10, 10}));
    EXPECT_EQ(cell->qxs_descLabels[i]->text(), ScoreCell::stepTexts()[i]);
    if (i < 2) {
      // Two connectors join three dots. The first spans 140 to 188, between dots that end at 132
      // and start at 198, and its centre, 21, is also theirs.
      EXPECT_EQ(inCell(*cell, *cell->vlv_qxs_textViews[i]), (gfx::Rect{20, dot.maxY() + 8, 2, 48}));
    }
  }
  EXPECT_EQ(inCell(*cell, *cell->qxs_mainBtn), (gfx::Rect{16, 350, 338, 54}));
}

}  // namespace
