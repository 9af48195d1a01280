/*
 * Checks the home cards for steps and sleep and the ring they draw, from stored samples down to
 * finished layers. The card tests put samples into the fixture's store, build a cell through
 * card(), and compare its texts, hidden flags and ring lists. The ring tests need no store: they
 * call the arc and radius arithmetic directly, or lay out a bare ring in a view tree and look at
 * its sublayers. Samples have to be stored before a card is configured, since that is when its
 * figures are set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "activity/apple_health_connect_cell.h"
#include "activity/health_ring_view.h"
#include "activity/home_health_metric_cell.h"
#include "basics/screen_metrics.h"
#include "platform/views/shape_layer.h"
#include "platform/views/testing/view_tree.h"
#include "tests/activity/sample_store_fixture.h"

namespace home_cards_test {

using core::Date;
using Arc = Tavrillon_HealthRingView_QX::Arc;
constexpr double kPi = std::numbers::pi;

const gfx::Color kGreen = gfx::Color::rgb255(18, 184, 46);
const gfx::Color kCore = gfx::Color::rgb255(62, 226, 100);
const gfx::Color kDeep = gfx::Color::rgb255(96, 140, 255);
const gfx::Color kRem = gfx::Color::rgb255(255, 126, 118);
const gfx::Color kAwake = gfx::Color::rgb255(255, 195, 63);

// Cards on a 402-point phone over the fixture's store (Thursday 10 December 2026, Berlin).
class HomeCardTest : public SampleStoreFixture {
 protected:
  // Configures the cell before its first layout, so the ring has its values when its layers are
  // built. Each call adds one more cell to tree_ and leaves the earlier ones there, so tests look
  // at the returned cell.
  std::shared_ptr<Tavrillon_HomeHealthMetricCell> card(bool isSleep, bool isConnected) {
    auto cell = std::make_shared<Tavrillon_HomeHealthMetricCell>(
        gfx::Rect{16, 100, 370 / layoutScale(), 154 / layoutScale()});
    tree_.add(cell);
    cell->configure(isSleep, isConnected);
    tree_.layout();
    return cell;
  }

  // The night ending on the fixture's morning: 3 h core, 10 min awake, 2 h deep, 1 h REM.
  void storeShortNight() {
    // From 23:00 on the 9th the parts run to 02:00, 02:10, 04:10 and 05:10. They touch without
    // overlapping, so resolving the night leaves their lengths as stored.
    const Date bed = berlinTime(2026, 12, 9, 23);
    add(Kind::sleep, bed, bed.addingTimeInterval(3 * 3600), 3);
    add(Kind::sleep, bed.addingTimeInterval(3 * 3600), bed.addingTimeInterval(3 * 3600 + 600), 2);
    add(Kind::sleep, bed.addingTimeInterval(3 * 3600 + 600), bed.addingTimeInterval(5 * 3600 + 600),
        4);
    add(Kind::sleep, bed.addingTimeInterval(5 * 3600 + 600), bed.addingTimeInterval(6 * 3600 + 600),
        5);
  }

  views::testing::ViewTree tree_;
};

struct Shown {
  std::string title, date, firstTitle, firstValue, firstUnit, secondTitle, secondValue, secondUnit,
      locked;
};

// Compares texts whether or not their labels are visible: a locked card has its figures filled in
// too, and an open card its lock texts.
void expectShown(const Tavrillon_HomeHealthMetricCell& cell, const Shown& s) {
  EXPECT_EQ(cell.titleLabel->text(), s.title);
  EXPECT_EQ(cell.dateLabel->text(), s.date);
  EXPECT_EQ(cell.firstTitleLabel->text(), s.firstTitle);
  EXPECT_EQ(cell.firstValueLabel->text(), s.firstValue);
  EXPECT_EQ(cell.firstUnitLabel->text(), s.firstUnit);
  EXPECT_EQ(cell.secondTitleLabel->text(), s.secondTitle);
  EXPECT_EQ(cell.secondValueLabel->text(), s.secondValue);
  EXPECT_EQ(cell.secondUnitLabel->text(), s.secondUnit);
  EXPECT_EQ(cell.lockedTitleLabel->text(), "Connect Apple Health");
  EXPECT_EQ(cell.lockedDescriptionLabel->text(), s.locked);
}

// The figures and the lock view are opposites, so one flag decides both, while title, date and
// arrow stay visible in either state.
void expectLocked(const Tavrillon_HomeHealthMetricCell& cell, bool locked) {
  EXPECT_EQ(cell.lockedView->isHidden(), !locked);
  EXPECT_EQ(cell.bgImageView->isHidden(), !locked);
  const std::vector<const views::View*> figures{
      cell.ringView.get(),         cell.iconImageView.get(),  cell.firstTitleLabel.get(),
      cell.firstValueLabel.get(),  cell.firstUnitLabel.get(), cell.secondTitleLabel.get(),
      cell.secondValueLabel.get(), cell.secondUnitLabel.get()};
  for (const views::View* v : figures) EXPECT_EQ(v->isHidden(), locked) << v->description();
  const std::vector<const views::View*> header{cell.titleLabel.get(), cell.dateLabel.get(),
                                               cell.arrowImageView.get()};
  for (const views::View* v : header) EXPECT_FALSE(v->isHidden());
}

// A full ring is 10,000 steps, so the 8,000 + 4,500 of the stored day would be 1.25 and are held
// at 1. The connected flag changes what is hidden, not the figures: both cases with data expect
// the same texts and ring.
TEST_F(HomeCardTest, StepsCardShowsTheLatestDayInEveryState) {
  const Shown empty{"Steps", "--",    "Total Steps",
                    "0",     "Steps", "Calories",
                    "0",     "kcal",  "Unlock steps from Apple Health."};
  const Shown walked{"Steps",  "09.12.2026", "Total Steps",
                     "12,500", "Steps",      "Calories",
                     "320",    "kcal",       "Unlock steps from Apple Health."};
  struct Case {
    const char* what;
    bool withData;
    bool connected;
    const Shown& shown;
    std::vector<double> ring;
  };
  const Case cases[] = {
      {"no data, not connected", false, false, empty, {0}},
      {"no data, connected", false, true, empty, {0}},
      {"a day, not connected or partial", true, false, walked, {1}},
      {"a day, fully connected", true, true, walked, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one store, so without this the samples of the third would still be there in
    // the fourth.
    clear(Kind::stepCount);
    clear(Kind::activeEnergyBurned);
    if (c.withData) {
      add(Kind::stepCount, berlinTime(2026, 12, 9, 8), berlinTime(2026, 12, 9, 9), 8000);
      add(Kind::stepCount, berlinTime(2026, 12, 9, 17), berlinTime(2026, 12, 9, 18), 4500);
      add(Kind::activeEnergyBurned, berlinTime(2026, 12, 9, 8), berlinTime(2026, 12, 9, 9), 320.4);
    }
    auto cell = card(false, c.connected);
    expectShown(*cell, c.shown);
    expectLocked(*cell, !c.connected);
    EXPECT_EQ(cell->ringView->values, c.ring);
    EXPECT_EQ(cell->ringView->colors, std::vector{kGreen});
  }
}

// The phone's 5,000 steps and the watch's 5,200 cover the same 45 minutes, so the walk counts as
// 5,200, and the phone's later 800 bring the day to 6,000, or 0.6 of the ring. The energy gives
// 210 + 30 = 240 in the same way.
TEST_F(HomeCardTest, AWalkThatThePhoneAndAWatchBothCountedShowsOnce) {
  storeWalkOfPhoneAndWatch();
  auto cell = card(false, true);
  expectShown(*cell, {"Steps", "Today", "Total Steps", "6,000", "Steps", "Calories", "240", "kcal",
                      "Unlock steps from Apple Health."});
  ASSERT_EQ(cell->ringView->values.size(), 1u);
  EXPECT_NEAR(cell->ringView->values[0], 0.6, 1e-9);
}

// Total Sleep leaves out the time awake, but the ring does not: 3 + 2 + 1 hours read 6h00m, while
// the four shares add up to 370 of 480 minutes, about 0.77. Without a night the ring has no
// values, where a day without steps has a single 0.
TEST_F(HomeCardTest, SleepCardShowsTheLatestNight) {
  auto empty = card(true, true);
  expectShown(*empty, {"Sleep", "--", "Total Sleep", "0m", "", "Awakings", "0", "times",
                       "Unlock sleep from Apple Health."});
  expectLocked(*empty, false);
  EXPECT_TRUE(empty->ringView->values.empty());
  EXPECT_TRUE(empty->ringView->colors.empty());

  storeShortNight();
  for (const bool connected : {true, false}) {
    SCOPED_TRACE(connected ? "connected" : "locked");
    auto cell = card(true, connected);
    expectShown(*cell, {"Sleep", "Today", "Total Sleep", "6h00m", "", "Awakings", "1", "times",
                        "Unlock sleep from Apple Health."});
    expectLocked(*cell, !connected);
    // Six hours and ten minutes of an eight-hour ring.
    const std::vector<double> shares = cell->ringView->values;
    ASSERT_EQ(shares.size(), 4u);
    // In the order of the night: core, awake, deep, REM. The colours below pair with these shares
    // by position, so both lists must keep that order.
    const std::vector<double> expected{3 / 8.0, (10 / 60.0) / 8, 2 / 8.0, 1 / 8.0};
    for (std::size_t i = 0; i < shares.size(); ++i) EXPECT_DOUBLE_EQ(shares[i], expected[i]);
    EXPECT_EQ(cell->ringView->colors, (std::vector{kCore, kAwake, kDeep, kRem}));
  }
}

// Goes from a locked sleep card to an open steps card, so a leftover of the first configure shows
// up as extra shares, a wrong unit or a visible lock. No layout follows the second configure,
// which therefore has to set texts, hidden flags and ring lists itself.
TEST_F(HomeCardTest, ReusedCardTakesItsWholeLookFromTheLastConfigure) {
  storeShortNight();
  add(Kind::stepCount, berlinTime(2026, 12, 10, 8), berlinTime(2026, 12, 10, 9), 2000);
  auto cell = card(true, false);
  cell->configure(false, true);
  expectShown(*cell, {"Steps", "Today", "Total Steps", "2,000", "Steps", "Calories", "0", "kcal",
                      "Unlock steps from Apple Health."});
  expectLocked(*cell, false);
  EXPECT_EQ(cell->ringView->values, std::vector{0.2});
  EXPECT_EQ(cell->ringView->colors, std::vector{kGreen});
}

// A value is a share of a full turn, and the arcs follow one another from -pi/2, the top. With
// 0.75 and 0.5 the first arc ends at pi; the second would reach 2 pi and is cut at 3 pi/2, one
// turn from the start.
TEST(HealthRingArcs, ValuesBecomeArcsFromTheTop) {
  const std::vector<gfx::Color> two{kCore, kDeep};
  struct Case {
    const char* what;
    std::vector<double> values;
    // Picked by the position of the value, not of the arc: a skipped value uses up its colour, so
    // 0.5 after a negative and a not-a-number value gets the third one.
    std::vector<gfx::Color> colors;
    std::vector<Arc> arcs;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"nothing", {}, {}, {}},
      {"a day of no steps", {0}, {kGreen}, {}},
      {"10000 steps close the ring once", {1}, {kGreen}, {{-kPi / 2, 3 * kPi / 2, kGreen}}},
      {"more than a turn stops at the top",
       {0.75, 0.5},
       two,
       {{-kPi / 2, kPi, kCore}, {kPi, 3 * kPi / 2, kDeep}}},
      {"a 0 between two values leaves no gap",
       {0.25, 0, 0.25},
       {kCore, kDeep, kRem},
       {{-kPi / 2, 0, kCore}, {0, kPi / 2, kRem}}},
      {"negative and not-a-number values draw nothing",
       {-0.5, nan, 0.5},
       {kCore, kDeep, kRem},
       {{-kPi / 2, kPi / 2, kRem}}},
      {"values beyond the colours are green",
       {0.25, 0.25, 0.25},
       two,
       {{-kPi / 2, 0, kCore}, {0, kPi / 2, kDeep}, {kPi / 2, kPi, kGreen}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto arcs = Tavrillon_HealthRingView_QX::arcs(c.values, c.colors);
    ASSERT_EQ(arcs.size(), c.arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i) {
      EXPECT_NEAR(arcs[i].startAngle, c.arcs[i].startAngle, 1e-12) << i;
      EXPECT_NEAR(arcs[i].endAngle, c.arcs[i].endAngle, 1e-12) << i;
      EXPECT_EQ(arcs[i].color, c.arcs[i].color) << i;
    }
  }
}

// The radius is half the shorter side less the inset, so 80 by 60 gives 30 - inset. A side of 2 *
// inset gives 0, and one point less would give -0.5, which is held at 0. The stroke is 9 /
// layoutScale() wide and reaches half of that past the radius, which the inset covers.
TEST(HealthRingArcs, RadiusLeavesRoomForTheStrokeAndNeverGoesBelowZero) {
  const double inset = 6 / layoutScale();
  EXPECT_DOUBLE_EQ(Tavrillon_HealthRingView_QX::radius({80, 60}), 30 - inset);
  EXPECT_DOUBLE_EQ(Tavrillon_HealthRingView_QX::radius({2 * inset, 80}), 0);
  EXPECT_DOUBLE_EQ(Tavrillon_HealthRingView_QX::radius({2 * inset - 1, 80}), 0);
}

// The second pass must not stack new layers on the first ones: one track and two arcs stay three.
// The second value has no colour of its own, so its arc is green.
TEST(HealthRingLayers, ALayoutPassBuildsTrackAndArcs) {
  views::testing::ViewTree tree;
  auto ring = std::make_shared<Tavrillon_HealthRingView_QX>(gfx::Rect{10, 10, 80, 80});
  tree.add(ring);
  ring->values = {0.5, 0.25};
  ring->colors = {kCore};
  ring->setNeedsLayout();
  tree.layout();
  ring->setNeedsLayout();
  tree.layout();
  const auto& layers = ring->layer().sublayers();
  ASSERT_EQ(layers.size(), 3u);
  const gfx::Color expected[] = {gfx::Color::rgb255(241, 241, 243), kCore, kGreen};
  for (std::size_t i = 0; i < layers.size(); ++i) {
    auto shape = std::dynamic_pointer_cast<views::ShapeLayer>(layers[i]);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->strokeColor(), expected[i]);
    EXPECT_DOUBLE_EQ(shape->lineWidth(), 9 / layoutScale());
  }
  ring->values.clear();
  ring->setNeedsLayout();
  tree.layout();
  EXPECT_EQ(ring->layer().sublayers().size(), 1u);
}

// A ring on a card in a scrolled list is laid out at every frame of the scroll. Building its
// layers asks for one more layout pass; with nothing of its own changed that pass keeps them and
// asks for no other (building them anew asked again, frame after frame).
TEST(HealthRingLayers, ALayoutPassWithNothingChangedKeepsTheLayersAndAsksForNoOtherPass) {
  views::testing::ViewTree tree;
  auto ring = std::make_shared<Tavrillon_HealthRingView_QX>(gfx::Rect{10, 10, 80, 80});
  tree.add(ring);
  // Lays out twice (the pass the build asks for) and gives what the first pass built.
  auto layOut = [&] {
    ring->setNeedsLayout();
    tree.layout();
    // Copied, not referenced, so it can be compared after the next pass. Holding the old layers
    // also keeps a new layer from being given the address of a freed one, which would make the two
    // look equal.
    std::vector<std::shared_ptr<views::Layer>> built = ring->layer().sublayers();
    tree.layout();
    EXPECT_EQ(ring->layer().sublayers(), built);
    EXPECT_FALSE(ring->layer().needsLayout());
    return built;
  };
  ring->values = {0.5};
  const std::vector<std::shared_ptr<views::Layer>> first = layOut();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(layOut(), first);

  struct Change {
    const char* name;
    std::function<void(Tavrillon_HealthRingView_QX&)> apply;
  };
  // The changes pile up on one ring: it is resized with 0.75 and kDeep still set, and the last
  // check relies on that colour.
  const Change changes[] = {
      {"the values", [](Tavrillon_HealthRingView_QX& r) { r.values = {0.75}; }},
      {"the colours", [](Tavrillon_HealthRingView_QX& r) { r.colors = {kDeep}; }},
      {"the size", [](Tavrillon_HealthRingView_QX& r) { r.setFrame({10, 10, 60, 60}); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    const std::vector<std::shared_ptr<views::Layer>> before = ring->layer().sublayers();
    c.apply(*ring);
    // layOut() marks the ring for layout itself, so this tests that the ring notices the
    // difference and replaces its layers, not that the change asks for a pass.
    EXPECT_NE(layOut(), before);
  }
  auto arc = std::dynamic_pointer_cast<views::ShapeLayer>(ring->layer().sublayers().back());
  ASSERT_TRUE(arc);
  EXPECT_EQ(arc->strokeColor(), kDeep);
}

TEST_F(HomeCardTest, ConnectCardInvitesAndLeavesTheTouchToTheCard) {
  auto cell = std::make_shared<Tavrillon_AppleHealthConnectCell>(
      gfx::Rect{16, 100, 370 / layoutScale(), 170 / layoutScale()});
  tree_.add(cell);
  tree_.layout();
  for (const char* text :
       {"Connect Apple Health", "Track your Body Health",
        "Read more health data and write this app's heart rate, blood pressure, and blood "
        "glucose records."})
    EXPECT_TRUE(tree_.findByText(text)) << text;
  // A touch on the pill lands on the card.
  const gfx::Rect frame = tree_.frameInRoot(*tree_.findByText("Connect Apple Health"));
  // The point is the middle of the label in the root's coordinates. Getting contentView() back
  // shows that neither the label nor a view around it keeps the touch from the card.
  EXPECT_EQ(tree_.root()->hitTest({frame.midX(), frame.midY()}), cell->contentView());
}

}  // namespace home_cards_test
