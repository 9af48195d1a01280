#include "ui/rules_dialstrip.h"
#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/shape_layer.h"
#include "platform/views/testing/view_tree.h"
#include "tests/ui/ruler_drawing.h"

namespace {

using RulerConfiguration = Tavrillon_RulesDialstrip::Configuration;

RulerConfiguration ageRange(std::int64_t minimum = 0, std::int64_t maximum = 150,
                            std::int64_t step = 1) {
  RulerConfiguration c;
  c.minimumValue = minimum;
  c.maximumValue = maximum;
  c.step = step;
  return c;
}

// A ruler 300 points wide on the virtual clock, with every reported value recorded.
class RulerFixture : public ::testing::Test {
 protected:
  void build(const RulerConfiguration& configuration) {
    picker = Tavrillon_RulesDialstrip::make(configuration);
    picker->setFrame({51, 300, 300, 60});
    tree.add(picker);
    tree.layout();
    picker->onValueChanged = [this](std::int64_t v) { reported.push_back(v); };
  }
  double offset() const { return picker->scrollView->contentOffset().x; }
  std::vector<std::shared_ptr<views::ShapeLayer>> tickLayers() const {
    std::vector<std::shared_ptr<views::ShapeLayer>> out;
    for (const auto& layer : picker->contentView->layer().sublayers())
      if (auto shape = std::dynamic_pointer_cast<views::ShapeLayer>(layer)) out.push_back(shape);
    return out;
  }
  std::size_t labelsInContent() const {
    std::size_t n = 0;
    for (const auto& v : picker->contentView->subviews())
      if (std::dynamic_pointer_cast<views::Label>(v)) ++n;
    return n;
  }

  views::testing::ViewTree tree;
  std::shared_ptr<Tavrillon_RulesDialstrip> picker;
  std::vector<std::int64_t> reported;
};

TEST_F(RulerFixture, AgeRangeLaysOutTicksAndNumbers) {
  build(ageRange());
  EXPECT_EQ(picker->totalSteps, 150);
  EXPECT_DOUBLE_EQ(picker->scrollView->contentSize().width, 1800);
  EXPECT_DOUBLE_EQ(picker->contentView->frame().width(), 1800);
  EXPECT_EQ(picker->currentValue(), 0);
  // Minor and major kinds: one layer each, not one per tick.
  const auto layers = tickLayers();
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0]->strokeColor(), gfx::Color::white(0.55));  // tick 0 is major
  EXPECT_DOUBLE_EQ(layers[0]->lineWidth(), 3);
  EXPECT_EQ(layers[1]->strokeColor(), gfx::Color::white(0.78));
  ASSERT_TRUE(layers[0]->path().has_value());
  const gfx::Rect major = layers[0]->path()->bounds();
  EXPECT_DOUBLE_EQ(major.y(), 0);
  EXPECT_DOUBLE_EQ(major.maxY(), 28);
  const gfx::Rect minor = layers[1]->path()->bounds();
  EXPECT_DOUBLE_EQ(minor.y(), 10);
  EXPECT_DOUBLE_EQ(minor.maxY(), 28);
  // One number per major tick: 0, 5, ..., 150.
  ASSERT_EQ(picker->valueLabels.size(), 31u);
  EXPECT_EQ(picker->valueLabels.front()->text(), "0");
  EXPECT_EQ(picker->valueLabels.back()->text(), "150");
  EXPECT_DOUBLE_EQ(picker->valueLabels[7]->frame().y(), 34);
  EXPECT_DOUBLE_EQ(picker->valueLabels[7]->frame().x(), 150 + 35 * 10 - 20);
  // The indicator stands in the middle, above the scroll view.
  EXPECT_EQ(picker->subviews().back(), picker->indicatorView);
  EXPECT_DOUBLE_EQ(picker->indicatorView->frame().x(), 148);
  EXPECT_DOUBLE_EQ(picker->indicatorView->frame().height(), 34);
}

TEST_F(RulerFixture, OffsetShowsTheTickUnderTheIndicator) {
  build(ageRange());
  picker->scrollView->setContentOffset({350, 0});
  EXPECT_EQ(picker->currentValue(), 35);
  picker->scrollView->setContentOffset({355, 0});  // halfway: the lower value
  EXPECT_EQ(picker->currentValue(), 35);
  EXPECT_EQ(reported, (std::vector<std::int64_t>{35}));
}

TEST_F(RulerFixture, SetValueWithoutAnimationSnapsAndReportsOnce) {
  struct Case {
    RulerConfiguration configuration;
    std::int64_t value;
    std::int64_t shown;
  };
  const Case cases[] = {
      {ageRange(0, 150, 5), 37, 35}, {ageRange(), 500, 150},     {ageRange(), -3, 0},
      {ageRange(0, 14, 5), 14, 10},  {ageRange(150, 0), 37, 37},
  };
  for (const auto& c : cases) {
    reported.clear();
    if (picker) picker->removeFromSuperview();
    build(c.configuration);
    picker->setValue(c.value, false);
    EXPECT_EQ(picker->currentValue(), c.shown) << c.value;
    const std::int64_t s = std::max<std::int64_t>(1, c.configuration.step);
    EXPECT_DOUBLE_EQ(offset(), static_cast<double>(c.shown / s) * 10) << c.value;
    const std::vector<std::int64_t> once =
        c.shown == 0 ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{c.shown};
    EXPECT_EQ(reported, once) << c.value;
    picker->setValue(c.value, false);  // already there: nothing more
    EXPECT_EQ(reported, once) << c.value;
  }
}

TEST_F(RulerFixture, SwappedEndsBehaveLikeOrderedOnes) {
  build(ageRange(150, 0));
  EXPECT_EQ(picker->totalSteps, 150);
  EXPECT_DOUBLE_EQ(picker->scrollView->contentSize().width, 1800);
  EXPECT_EQ(picker->currentValue(), 0);  // the first layout rests on the lowest tick
  picker->scrollView->setContentOffset({350, 0});
  EXPECT_EQ(picker->currentValue(), 35);
}

TEST_F(RulerFixture, UnevenRangeOffersOnlyWholeSteps) {
  build(ageRange(0, 14, 5));
  EXPECT_EQ(picker->totalSteps, 2);
  ASSERT_EQ(picker->valueLabels.size(), 3u);
  EXPECT_EQ(picker->valueLabels[2]->text(), "10");
}

TEST_F(RulerFixture, SetValueBeforeLayoutEndsOnTheLowestValue) {
  picker = Tavrillon_RulesDialstrip::make(ageRange(20, 150));
  picker->setValue(80, false);
  picker->setFrame({51, 300, 300, 60});
  tree.add(picker);
  tree.layout();
  EXPECT_EQ(picker->currentValue(), 20);
  EXPECT_DOUBLE_EQ(offset(), 0);
}

TEST_F(RulerFixture, AnimatedSetValueReportsOnTheWayAndEndsOnTheTarget) {
  build(ageRange());
  picker->setValue(100, true);
  EXPECT_TRUE(reported.empty());  // nothing until the ruler moves
  tree.advance(1);
  ASSERT_GT(reported.size(), 2u);
  EXPECT_EQ(reported.back(), 100);
  EXPECT_EQ(picker->currentValue(), 100);
  EXPECT_DOUBLE_EQ(offset(), 1000);
  for (std::size_t i = 1; i < reported.size(); ++i) EXPECT_GT(reported[i], reported[i - 1]);
}

TEST_F(RulerFixture, DragReleasedBetweenTicksGlidesToTheNearest) {
  build(ageRange());
  const gfx::Point centre{260, 330};  // beside the indicator, which takes no part in scrolling
  tree.drag(centre, {centre.x - 123, centre.y}, 0.5, /*holdBeforeRelease=*/true);
  tree.advance(1);
  EXPECT_DOUBLE_EQ(offset(), 120);
  EXPECT_EQ(picker->currentValue(), 12);
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), 12);
}

TEST_F(RulerFixture, FlickComesToRestExactlyOnATick) {
  build(ageRange());
  const gfx::Point centre{260, 330};  // beside the indicator, which takes no part in scrolling
  tree.drag(centre, {centre.x - 137, centre.y}, 0.08);
  tree.advance(4);
  EXPECT_GT(offset(), 137);  // it carried on after the finger left
  EXPECT_EQ(std::fmod(offset(), 10.0), 0.0) << offset();
  EXPECT_EQ(picker->currentValue(), static_cast<std::int64_t>(offset() / 10));
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), picker->currentValue());
}

TEST_F(RulerFixture, RepeatedLayoutsKeepOneNumberPerMajorTick) {
  build(ageRange());
  const auto first = picker->valueLabels.front();
  for (double width : {200.0, 320.0, 300.0}) {
    picker->setFrame({51, 300, width, 60});
    tree.layout();
    EXPECT_EQ(picker->valueLabels.size(), 31u) << width;
    EXPECT_EQ(labelsInContent(), 31u) << width;
    EXPECT_EQ(tickLayers().size(), 2u) << width;
  }
  EXPECT_EQ(picker->valueLabels.front(), first);  // reused, not rebuilt
  EXPECT_DOUBLE_EQ(picker->scrollView->contentSize().width, 1800);
}

TEST_F(RulerFixture, RangeChangeMovesIntoTheRangeThenToTheNearestTick) {
  build(ageRange());
  picker->setValue(35, false);
  reported.clear();
  picker->updateConfiguration([](RulerConfiguration& c) { c.minimumValue = 40; });
  EXPECT_EQ(reported, (std::vector<std::int64_t>{40, 75}));
  EXPECT_EQ(picker->currentValue(), 75);
}

TEST_F(RulerFixture, UnusualConfigurations) {
  RulerConfiguration c = ageRange(0, 20);
  c.majorMultiple = 0;  // written directly: every tick minor, no numbers
  build(c);
  EXPECT_TRUE(picker->valueLabels.empty());
  EXPECT_EQ(tickLayers().size(), 1u);
  // The initialiser keeps the multiple at least 1.
  const RulerConfiguration built(0, 20, 0, 10, {2, 18}, {3, 28}, gfx::Color::gray(),
                                 gfx::Color::gray(), -4, gfx::Font::system(12), gfx::Color::gray(),
                                 6, true, gfx::Color::red(), 4, 34);
  EXPECT_EQ(built.majorMultiple, 1);
  picker->setConfiguration(built);
  EXPECT_EQ(picker->configuration().step, 1);  // a written step below 1 is stored as 1
  EXPECT_EQ(tickLayers().size(), 1u);          // same colour and width share one layer
  EXPECT_EQ(picker->valueLabels.size(), 21u);
}

TEST_F(RulerFixture, ClosureRewritingTheConfigurationWaitsForTheNextPass) {
  build(ageRange());
  picker->setValue(35, false);
  // Each reported value flips the tick spacing, which moves the value at the same offset again.
  // Were the write laid out from inside the pass that reported it, this would recurse without
  // end; it must be laid out by the next pass instead.
  int depth = 0, deepest = 0, calls = 0;
  picker->onValueChanged = [&](std::int64_t) {
    ++calls;
    deepest = std::max(deepest, ++depth);
    if (calls < 50) {
      picker->updateConfiguration(
          [](RulerConfiguration& c) { c.tickSpacing = c.tickSpacing == 10 ? 20 : 10; });
    }
    --depth;
  };
  picker->updateConfiguration([](RulerConfiguration& c) { c.tickSpacing = 20; });
  EXPECT_EQ(deepest, 1);
  const int afterWrite = calls;
  EXPECT_GE(afterWrite, 1);
  EXPECT_LE(afterWrite, 3);
  EXPECT_DOUBLE_EQ(picker->scrollView->contentSize().width, 300 + 150 * 20);
  tree.layout();  // the next pass lays the closure's last write out
  EXPECT_EQ(deepest, 1);
  EXPECT_GT(calls, afterWrite);
  EXPECT_LE(calls, afterWrite + 3);
  EXPECT_DOUBLE_EQ(picker->scrollView->contentSize().width, 300 + 150 * 10);
}

TEST_F(RulerFixture, RendersThePickedTickUnderTheIndicator) {
  build(ageRange());
  picker->setValue(35, false);
  tree.layout();
  const std::string dir = (std::filesystem::temp_directory_path() / "screenshots").string();
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(tree.renderPNG(dir + "/rules_dialstrip.png"));
  // 35 is itself a multiple of five, so the next major tick is 40, five ticks on.
  expectRulerAtRest(tree.render(), tree.frameInRoot(*picker->indicatorView), 5, 10);
}

}  // namespace
