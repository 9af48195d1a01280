/*
 * Checks the half-ring gauge of the result cards: its geometry and colors, its animated fill, its
 * replacement by a newer gauge, and the dial with the pointer. Each test puts its gauge on a
 * content view or inspects it alone. The fill is followed by advancing the view tree's clock by
 * hand, so its state at a given second is exact. Sizes are in points on the default phone and are
 * divided by the layout scale on the narrower one.
 */
#include "results/half_ring_gauge.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <vector>

#include "platform/views/image_view.h"
#include "tests/results/gauge_card_fixture.h"

namespace {

const gfx::Color kGaugeRed = gfx::Color::rgb255(255, 84, 95);

// A card-sized content view on a 402-point phone unless a test switches the device.
class HalfRingGauge : public GaugeCardTest {
 protected:
  HalfRingGauge() {
    content_ = views::View::make({16, 100, 370, 400});
    tree_.add(content_);
  }

  std::shared_ptr<views::View> content_;
};

TEST_F(HalfRingGauge, IsTheUpperHalfOfARingInItsFrame) {
  auto ring = half_ring_gauge::make(half_ring_gauge::kGaugeFrame, 30, {kGaugeRed, kGaugeRed}, 0.4);
  EXPECT_EQ(ring->frame(), gfx::Rect(50, 70, 262, 146));
  EXPECT_EQ(ring->type(), VXProgressType::circle);
  const VXData& data = *ring->data();
  EXPECT_TRUE(data.isGradient);
  EXPECT_EQ(data.realWidth, 262);
  EXPECT_EQ(data.lineWidth, 30);
  EXPECT_EQ(data.startAngle, std::numbers::pi);
  EXPECT_EQ(data.endAngle, 0);
  EXPECT_EQ(data.backColor, gfx::Color::rgb255(237, 240, 248));
  EXPECT_EQ(data.colors, (std::vector<gfx::Color>{kGaugeRed, kGaugeRed}));
  EXPECT_EQ(data.duration, 2);
  EXPECT_DOUBLE_EQ(ring->progress(), 0.4);
}

TEST_F(HalfRingGauge, FillsFromEmptyToItsShareOfTheHalf) {
  struct Case {
    double progress, shown;
  };
  // The fill takes two seconds and runs evenly, so after one second half the share is drawn: 0.2
  // shows 0.1, then 0.2. A progress of 1.6 is drawn as a full half ring, 1.
  for (const Case c : {Case{0, 0}, Case{0.2, 0.2}, Case{1, 1}, Case{1.6, 1}}) {
    SCOPED_TRACE(c.progress);
    std::shared_ptr<VXProgress> gauge;
    half_ring_gauge::replace(*content_, gauge, {kGaugeRed, kGaugeRed}, c.progress);
    tree_.layout();
    EXPECT_EQ(drawn(*gauge), 0);
    tree_.advance(1);
    EXPECT_NEAR(drawn(*gauge), c.shown / 2, 1e-9);
    tree_.advance(1);
    EXPECT_NEAR(drawn(*gauge), c.shown, 1e-9);
    // The next round starts with an empty pointer, so this gauge is taken off here and not left to
    // replace().
    gauge->removeFromSuperview();
  }
}

TEST_F(HalfRingGauge, AReplacedGaugeLeavesOneAtTheBack) {
  // Another view is there first, so that finding the gauge at the front of the list shows it was
  // put behind existing content and not just appended.
  auto label = views::View::make();
  content_->addSubview(label);
  std::shared_ptr<VXProgress> gauge;
  half_ring_gauge::replace(*content_, gauge, {kGaugeRed, kGaugeRed}, 0.3);
  // Holding the first gauge keeps it alive, so its superview can still be examined after the
  // replacement.
  const auto first = gauge;
  const auto green = half_ring_gauge::startColor();
  half_ring_gauge::replace(*content_, gauge, {green, green}, 0.7);
  EXPECT_NE(gauge, first);
  EXPECT_EQ(first->superview(), nullptr);
  ASSERT_EQ(content_->subviews().size(), 2u);
  EXPECT_EQ(content_->subviews().front(), gauge);
  EXPECT_EQ(gauge->data()->colors, (std::vector<gfx::Color>{green, green}));
  EXPECT_DOUBLE_EQ(gauge->progress(), 0.7);
}

TEST_F(HalfRingGauge, TheDialIsAThinTrackWithThePointerStandingOnIt) {
  auto arc = half_ring_gauge::addDial(*content_);
  tree_.layout();
  ASSERT_EQ(content_->subviews().size(), 2u);
  EXPECT_EQ(arc->frame(), gfx::Rect(117, 130, 136, 76));
  EXPECT_EQ(arc->data()->lineWidth, 1);
  EXPECT_EQ(arc->progress(), 0);
  auto pointer = std::dynamic_pointer_cast<views::ImageView>(content_->subviews().back());
  ASSERT_TRUE(pointer);
  EXPECT_NEAR(pointer->frame().width(), 28, 1e-9);
  EXPECT_NEAR(pointer->frame().height(), 65.5, 1e-9);
  // The middle of the arc: 117 + 136 / 2 = 185, which is also the middle of the 370-point content
  // view.
  EXPECT_NEAR(pointer->frame().midX(), 185, 1e-9);
  EXPECT_NEAR(pointer->frame().maxY(), arc->frame().maxY(), 1e-9);
}

TEST_F(HalfRingGauge, ShrinksWithTheScreenButTheInnerLineStaysOnePoint) {
  usePhone("classic");
  const double scale = 402.0 / 375.0;
  std::shared_ptr<VXProgress> gauge;
  half_ring_gauge::replace(*content_, gauge, {kGaugeRed, kGaugeRed}, 0.5);
  EXPECT_NEAR(gauge->frame().width(), 262 / scale, 1e-9);
  EXPECT_NEAR(gauge->frame().minY(), 70 / scale, 1e-9);
  EXPECT_NEAR(gauge->data()->realWidth, 262 / scale, 1e-9);
  EXPECT_NEAR(gauge->data()->lineWidth, 30 / scale, 1e-9);
  auto arc = half_ring_gauge::addDial(*content_);
  EXPECT_NEAR(arc->frame().minX(), 117 / scale, 1e-9);
  // Compared exactly: the line width is not divided by the scale, unlike the arc's position above.
  EXPECT_EQ(arc->data()->lineWidth, 1);
}

}  // namespace
