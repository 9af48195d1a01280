#include "ui/rules_dialstrip_ft.h"
#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/testing/view_tree.h"
#include "tests/ui/ruler_drawing.h"

namespace {

using Configuration = Tavrillon_RulesDialstrip_FT::Configuration;

class FeetRulerFixture : public ::testing::Test {
 protected:
  void build(const Configuration& configuration = Configuration()) {
    picker = Tavrillon_RulesDialstrip_FT::make(configuration);
    picker->setFrame({51, 300, 300, 60});
    tree.add(picker);
    tree.layout();
    picker->onValueChanged = [this](std::int64_t v) { reported.push_back(v); };
  }
  std::int64_t taps() const { return picker->feedbackGenerator->impactCount(); }
  std::vector<std::string> labelTexts() const {
    std::vector<std::string> out;
    for (const auto& label : picker->valueLabels) out.push_back(label->text());
    return out;
  }

  views::testing::ViewTree tree;
  std::shared_ptr<Tavrillon_RulesDialstrip_FT> picker;
  std::vector<std::int64_t> reported;
};

TEST_F(FeetRulerFixture, DefaultsRunFromFourToSevenFeet) {
  build();
  EXPECT_EQ(picker->currentTotalInches(), 48);
  EXPECT_EQ(picker->totalSteps, 36);
  EXPECT_EQ(labelTexts(), (std::vector<std::string>{"4'0\"", "5'0\"", "6'0\"", "7'0\""}));
  EXPECT_EQ(picker->feedbackGenerator->style(), sys::ImpactFeedbackStyle::light);
  EXPECT_TRUE(picker->feedbackGenerator->isPrepared());
  EXPECT_EQ(Tavrillon_RulesDialstrip_FT::make()->currentTotalInches(), 48);
}

TEST_F(FeetRulerFixture, SetValueReportsThenTapsOnce) {
  build();
  const std::int64_t before = taps();
  picker->setValue(60, false);
  EXPECT_DOUBLE_EQ(picker->scrollView->contentOffset().x, 120);
  EXPECT_EQ(reported, (std::vector<std::int64_t>{60}));
  EXPECT_EQ(taps(), before + 1);
  EXPECT_EQ(picker->heightText(), "5'0\"");
  picker->setValue(60, false);
  EXPECT_EQ(taps(), before + 1);

  picker->setValue(5, 10, false);
  EXPECT_EQ(picker->currentTotalInches(), 70);
  EXPECT_EQ(picker->feet(), 5);
  EXPECT_EQ(picker->inches(), 10);
}

TEST_F(FeetRulerFixture, EveryTickPassedWhileAnimatingTaps) {
  build();
  const std::int64_t before = taps();
  picker->setValue(72, true);
  tree.advance(1);
  EXPECT_EQ(picker->currentTotalInches(), 72);
  EXPECT_EQ(static_cast<std::size_t>(taps() - before), reported.size());
  EXPECT_GT(reported.size(), 2u);
}

TEST_F(FeetRulerFixture, WithoutHapticsTheCallbackStillFires) {
  Configuration c;
  c.enableHapticFeedback = false;
  build(c);
  picker->setValue(66, false);
  EXPECT_EQ(reported, (std::vector<std::int64_t>{66}));
  EXPECT_EQ(taps(), 0);
}

TEST_F(FeetRulerFixture, FeetAndInchesOfATotal) {
  build();
  picker->setValue(83, false);
  EXPECT_EQ(picker->feet(), 6);
  EXPECT_EQ(picker->inches(), 11);
  EXPECT_EQ(picker->heightText(), "6'11\"");
}

TEST_F(FeetRulerFixture, OnlyWholeFeetAreNumbered) {
  Configuration c;
  c.minimumInches = 40;
  c.maximumInches = 78;
  build(c);
  EXPECT_EQ(labelTexts(), (std::vector<std::string>{"4'0\"", "5'0\"", "6'0\""}));
  const Configuration built(40, 78, 1, 10, {2, 18}, {3, 28}, gfx::Color::gray(), gfx::Color::gray(),
                            0, gfx::Font::system(12), gfx::Color::gray(), 6, true,
                            gfx::Color::red(), 4, 34, false);
  EXPECT_EQ(built.majorMultiple, 1);
}

TEST_F(FeetRulerFixture, RefreshThatMovesTheValueTaps) {
  build();
  picker->setValue(60, false);
  const std::int64_t before = taps();
  picker->updateConfiguration([](Configuration& c) { c.minimumInches = 62; });
  EXPECT_GE(picker->currentTotalInches(), 62);
  EXPECT_EQ(static_cast<std::size_t>(taps() - before), reported.size() - 1);
}

TEST_F(FeetRulerFixture, RendersThePickedInchUnderTheIndicator) {
  build();
  picker->setValue(66, false);
  tree.layout();
  const std::string dir = (std::filesystem::temp_directory_path() / "screenshots").string();
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(tree.renderPNG(dir + "/rules_dialstrip_ft.png"));
  // 5'6" stands half-way between the numbered feet: 6'0" six ticks on, 5'0" six ticks back.
  const gfx::Rect indicator = tree.frameInRoot(*picker->indicatorView);
  expectRulerAtRest(tree.render(), indicator, 6, 10);
  expectRulerAtRest(tree.render(), indicator, -6, 10);
}

}  // namespace
