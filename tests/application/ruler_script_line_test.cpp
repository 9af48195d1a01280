/*
 * Checks the script line that moves a ruler to a value. It finds the view by its accessibility
 * identifier, refuses a value the ruler cannot rest on, and otherwise scrolls there through the
 * values between. One line serves both ruler classes, the feet-and-inches one taking total inches.
 * Success returns an empty optional; a refusal returns a message and leaves the ruler where it
 * was.
 */
#include "application/ruler_script_line.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/views/label.h"
#include "platform/views/view_controller.h"
#include "tests/basics/app_state_fixture.h"

namespace {

// A screen with an age ruler at 35, a feet-and-inches ruler, a hidden ruler and a label, each
// with its identifier; every value a ruler reports is kept.
class RulerScriptLineTest : public app_testing::AppStateFixture {
 protected:
  RulerScriptLineTest() {
    auto screen = std::make_shared<views::ViewController>();
    main->setRootViewController(screen);
    auto root = screen->view();
    Tavrillon_RulesDialstrip::Configuration ages;
    ages.minimumValue = 0;
    ages.maximumValue = 150;
    ages.tickSpacing = 22;
    age = Tavrillon_RulesDialstrip::make(ages);
    age->setAccessibilityIdentifier("age");
    age->setFrame({20, 100, 362, 80});
    age->onValueChanged = [this](std::int64_t v) { ageReports.push_back(v); };
    Tavrillon_RulesDialstrip_FT::Configuration inches;
    inches.minimumInches = 48;
    inches.maximumInches = 96;
    inches.tickSpacing = 22;
    height = Tavrillon_RulesDialstrip_FT::make(inches);
    height->setAccessibilityIdentifier("height");
    height->setFrame({20, 200, 362, 80});
    hidden = Tavrillon_RulesDialstrip::make(ages);
    hidden->setAccessibilityIdentifier("hidden");
    hidden->setFrame({20, 300, 362, 80});
    hidden->setHidden(true);
    auto label = views::Label::make();
    label->setText("Age");
    label->setAccessibilityIdentifier("label");
    label->setFrame({20, 400, 100, 20});
    root->addSubview(age);
    root->addSubview(height);
    root->addSubview(hidden);
    root->addSubview(label);
    // The rulers are laid out before the starting value is set. The reports are cleared after
    // that, so the list holds just what a script line causes.
    advance(0);
    age->setValue(35, false);
    ageReports.clear();
  }

  std::shared_ptr<Tavrillon_RulesDialstrip> age;
  std::shared_ptr<Tavrillon_RulesDialstrip_FT> height;
  std::shared_ptr<Tavrillon_RulesDialstrip> hidden;
  std::vector<std::int64_t> ageReports;
};

TEST_F(RulerScriptLineTest, ScrollsThroughEveryValueOnTheWayAndComesToRestOnTheValue) {
  EXPECT_EQ(runRulerScriptLine("age 40"), std::nullopt);
  // The ruler already stands at 35, so the first value reported is 36.
  EXPECT_EQ(ageReports, (std::vector<std::int64_t>{36, 37, 38, 39, 40}));
  advance(2);  // no glide after the finger lifts
  EXPECT_EQ(age->currentValue(), 40);
  EXPECT_EQ(ageReports.size(), 5u);
  EXPECT_FALSE(age->scrollView->isDecelerating());

  EXPECT_EQ(runRulerScriptLine("  age   38 "), std::nullopt);
  // The way back from 40 adds 39 and 38, which makes seven reports. Asking again for 38, where the
  // ruler already is, adds none.
  EXPECT_EQ(ageReports, (std::vector<std::int64_t>{36, 37, 38, 39, 40, 39, 38}));
  EXPECT_EQ(runRulerScriptLine("age 38"), std::nullopt);
  EXPECT_EQ(ageReports.size(), 7u);

  EXPECT_EQ(runRulerScriptLine("height 69"), std::nullopt);
  advance(2);
  // 69 total inches are 5 feet 9.
  EXPECT_EQ(height->currentTotalInches(), 69);
  // Both ends of the range can be reached, 0 as well as 150.
  EXPECT_EQ(runRulerScriptLine("age 0"), std::nullopt);
  EXPECT_EQ(runRulerScriptLine("age 150"), std::nullopt);
  EXPECT_EQ(age->currentValue(), 150);
}

TEST_F(RulerScriptLineTest, RefusesWhatNoUserCouldDoAndMovesNothing) {
  struct Case {
    const char* line;
    const char* answer;
  };
  // A hidden ruler gets the same answer as an unknown identifier, while a visible view of another
  // class is named as no ruler. The values 151, -1 and 47 each lie one step outside their range.
  const Case cases[] = {
      {"nowhere 3", "nothing on screen has the identifier \"nowhere\""},
      {"hidden 3", "nothing on screen has the identifier \"hidden\""},
      {"label 3", "\"label\" is not a ruler"},
      {"age 151", "151 is outside the ruler's 0...150"},
      {"age -1", "-1 is outside the ruler's 0...150"},
      {"height 47", "47 is outside the ruler's 48...96"},
      {"age forty", "'forty' is not a whole number"},
      {"age 4.5", "'4.5' is not a whole number"},
      {"age", "wants ID VALUE"},
      {"age 4 5", "wants ID VALUE"},
      {"", "wants ID VALUE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(runRulerScriptLine(c.line), std::optional<std::string>(c.answer));
  }
  // One check after the loop is enough, because a report from any of the cases would still be in
  // the list.
  EXPECT_TRUE(ageReports.empty());
  EXPECT_EQ(age->currentValue(), 35);
}

TEST_F(RulerScriptLineTest, AValueBetweenTheTicksIsRefused) {
  // With a minimum of 0 and a step of 5 the ticks stand at 0, 5, 10 and so on. 42 falls between 40
  // and 45 and is refused, while the way from 35 to 45 reports 40 and 45.
  age->updateConfiguration([](Tavrillon_RulesDialstrip::Configuration& c) { c.step = 5; });
  advance(0);
  age->setValue(35, false);
  ageReports.clear();
  EXPECT_EQ(runRulerScriptLine("age 42"),
            std::optional<std::string>("42 lies between the ruler's ticks"));
  EXPECT_EQ(runRulerScriptLine("age 45"), std::nullopt);
  EXPECT_EQ(ageReports, (std::vector<std::int64_t>{40, 45}));
}

}  // namespace
