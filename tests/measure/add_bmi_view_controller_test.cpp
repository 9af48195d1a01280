/*
 * Checks the BMI entry screen from the field texts to the stored record. The first test calls the
 * static reader alone, with no window; the others open the screen, set the fields, press Save and
 * look at the cache, the result screen and the events. Heights are stored in centimetres and
 * weights in kilograms, whichever unit the fields were filled in. The unit comes from a shared
 * key, where 0 means metric and an unset key opens the screen in imperial units. The last test
 * covers the rating prompt that this screen shares with the pressure and sugar entry screens.
 */
#include "measure/add_bmi_view_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "basics/screen_metrics.h"
#include "measure/add_pressure_view_controller.h"
#include "measure/add_sugar_view_controller.h"
#include "tests/measure/entry_fixture.h"

namespace {

using BMIScreen = Tavrillon_AddBMIViewController;

// readEntry returns a variant: either the entry in metric units or the text of the toast that
// refuses it. Missing text and a number out of range have different toasts.
TEST(BMIEntryReading, FieldTextsBecomeCentimetresAndKilogramsOrTheToastThatRefusesThem) {
  const char* empty = BMIScreen::kEmptyToast;
  const char* range = BMIScreen::kRangeToast;
  struct Case {
    const char* name;
    bool metric;
    const char* height;
    const char* inches;
    const char* weight;
    const char* toast;  // null: accepted
    double cm;
    double kg;
  };
  // Metric limits include their ends: 50 cm and 10 kg pass, 49.9 and 9.9 do not. Imperial input is
  // converted: 5 ft 10 in is 70 inches, times 2.54 gives 177.8 cm, and 140 pounds times 0.454
  // gives 63.56 kg. 22 pounds pass although they come to 9.988 kg, while 21.9 are refused. 1 ft 5
  // in is 43.18 cm and too short. Empty inches count as 0, but empty feet or an empty weight bring
  // the toast for missing input.
  const Case cases[] = {
      {"metric lowest", true, "50", "", "10", nullptr, 50, 10},
      {"metric height too low", true, "49.9", "", "70", range, 0, 0},
      {"metric weight too low", true, "175", "", "9.9", range, 0, 0},
      {"metric trailing point", true, "175.", "", "70.", nullptr, 175, 70},
      {"metric lone point counts as 0", true, ".", "", "70", range, 0, 0},
      {"metric ignores inches", true, "170", "11", "65", nullptr, 170, 65},
      {"metric empty height", true, "", "", "70", empty, 0, 0},
      {"metric empty weight", true, "175", "", "", empty, 0, 0},
      {"imperial 5 ft 10 in", false, "5", "10", "140", nullptr, 177.8, 140 * 0.454},
      {"imperial empty inches count 0", false, "5", "", "140", nullptr, 152.4, 140 * 0.454},
      {"imperial lone-point inches count 0", false, "5", ".", "140", nullptr, 152.4, 140 * 0.454},
      {"imperial lightest", false, "5", "10", "22", nullptr, 177.8, 9.988},
      {"imperial too light", false, "5", "10", "21.9", range, 0, 0},
      {"imperial weight no number", false, "5", "10", ".", range, 0, 0},
      {"imperial too short", false, "1", "5", "140", range, 0, 0},
      {"imperial no height at all", false, "0", "0", "140", range, 0, 0},
      {"imperial empty feet", false, "", "10", "140", empty, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = BMIScreen::readEntry(c.metric, c.height, c.inches, c.weight);
    if (c.toast) {
      // Asserted before the get below, which would throw if the variant held the other type.
      ASSERT_TRUE(std::holds_alternative<const char*>(read));
      EXPECT_STREQ(std::get<const char*>(read), c.toast);
      // A refused case carries zeros for cm and kg, which must not be compared.
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<BMIScreen::Entry>(read));
    EXPECT_DOUBLE_EQ(std::get<BMIScreen::Entry>(read).heightCm, c.cm);
    EXPECT_DOUBLE_EQ(std::get<BMIScreen::Entry>(read).weightKg, c.kg);
  }
}

// Adds to the entry fixture what is special to this screen: three fields, a height card that
// changes size and the Units sheet.
class AddBMITest : public entry_testing::EntryFixture {
 protected:
  // Sets the second height field as well, even in metric units where it is hidden; tests use this
  // to show that a metric Save leaves it out.
  void fill(BMIScreen& screen, const char* height, const char* inches, const char* weight) {
    screen.qxs_height_textField->setText(height);
    screen.qxs_height_textFieldTwo->setText(inches);
    screen.qxs_weight_textField->setText(weight);
  }
  double cardHeight(BMIScreen& screen) { return screen.qxs_heightCardView->frame().height(); }
  // Opens the Units sheet and taps the text.
  void chooseInSheet(BMIScreen& screen, const std::string& text) {
    tap(*screen.qxs_unitBtn);
    advance(1);
    // The screen holds the sheet weakly, so expired() tells whether it still exists: it must be
    // there after the tap on the button and gone once an option is chosen.
    ASSERT_FALSE(screen.qxs_unitSheet.expired());
    auto option = findText(text);
    ASSERT_TRUE(option) << text;
    tap(*option);
    advance(1);
    EXPECT_TRUE(screen.qxs_unitSheet.expired());
  }
};

TEST_F(AddBMITest, AnUnsetUnitOpensInImperialUnitsWithTheTallCard) {
  auto screen = open<BMIScreen>();
  EXPECT_EQ(tracked("add_bmi"), 1u);
  EXPECT_EQ(screen->qxs_entryNav->qxs_titleLabel->text(), "BMI");
  // Twice the metric card's 121, since imperial units take two height rows, feet and inches.
  EXPECT_DOUBLE_EQ(cardHeight(*screen), 242 / layoutScale());
  EXPECT_EQ(screen->qxs_height_unitLabel->text(), "feet");
  EXPECT_EQ(screen->qxs_height_unitLabelTwo->text(), "inches");
  EXPECT_EQ(screen->qxs_weight_unitLabel->text(), "pounds");
  // The examples shown in empty fields are placeholders, not values: saving without typing is
  // still refused as empty.
  EXPECT_EQ(screen->qxs_height_textField->placeholder(), "5");
  EXPECT_EQ(screen->qxs_height_textFieldTwo->placeholder(), "10");
  EXPECT_EQ(screen->qxs_weight_textField->placeholder(), "140");
  EXPECT_DOUBLE_EQ(screen->qxs_height_textField->qxs_maxValue, 9.9);
  EXPECT_DOUBLE_EQ(screen->qxs_height_textFieldTwo->qxs_maxValue, 11.9);
  EXPECT_DOUBLE_EQ(screen->qxs_weight_textField->qxs_maxValue, 549.9);
  EXPECT_TRUE(shows("feet"));
  EXPECT_TRUE(shows("   Units   "));
}

TEST_F(AddBMITest, AnImperialSaveStoresCentimetresAndKilogramsAndNothingGoesToTheHealthStore) {
  auto screen = open<BMIScreen>();
  // The record has its time from the moment the screen opens. The minute that passes before Save
  // makes a time taken at Save stand out.
  const std::int64_t opened = screen->qxs_bmiModel->qxs_time;
  fill(*screen, "5", "10", "22");
  advance(60);
  ::testing::internal::CaptureStdout();
  save(*screen->qxs_saveBtn);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const auto stored = cache().bmiRecords();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_DOUBLE_EQ(stored[0]->qxs_height, 177.8);
  // 9.988 kg, the lightest whole number of pounds accepted.
  EXPECT_DOUBLE_EQ(stored[0]->qxs_weight, 22 * 0.454);
  EXPECT_EQ(stored[0]->qxs_time, opened);
  EXPECT_EQ(stored[0]->qxs_age, 18);
  EXPECT_TRUE(stored[0]->qxs_record_id.empty());
  EXPECT_EQ(tracked("add_bmi_data"), 1u);
  EXPECT_NE(out.find("[JSON] BMI: [{"), std::string::npos) << out;
  EXPECT_EQ(countLines("[JSON] BMI"), 0u);
  ASSERT_TRUE(result());
  EXPECT_EQ(result()->qxs_type, Tavrillon_HealthResultType::bmi);
  // 9.988 kg at 1.778 m is a BMI of about 3.2, well inside the lowest category.
  EXPECT_EQ(resultLevel(), "Thin");
  // Runs before the store is looked at, so that a write still on its way would have arrived and
  // been noticed.
  idle();
  EXPECT_TRUE(storeObjects().empty());
  // No write is waiting for later either, so the record stays in the app's own cache.
  EXPECT_FALSE(
      core::UserDefaults::standard()->hasKey(Tavrillon_HealthKitManager_QX::pendingWritesKey));
}

TEST_F(AddBMITest, RefusedEntriesShowTheirToastAndStoreNothing) {
  struct Case {
    const char* height;
    const char* inches;
    const char* weight;
    const char* toast;
  };
  const Case cases[] = {
      {"", "10", "140", "Please enter a valid value"},
      {"1", "5", "140", "Please enter valid body height or weight."},
      {"5", "10", "21.9", "Please enter valid body height or weight."},
  };
  // One screen serves the three cases, as a refused Save leaves it open with its texts in place.
  auto screen = open<BMIScreen>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toast);
    fill(*screen, c.height, c.inches, c.weight);
    save(*screen->qxs_saveBtn);
    EXPECT_TRUE(shows(c.toast));
    EXPECT_EQ(screen->qxs_weight_textField->text(), c.weight);
    EXPECT_EQ(navigation->topViewController(), screen);
    // The second and third case expect the same text, so a toast left over from one could make the
    // next pass without showing its own.
    letToastGo();
  }
  EXPECT_TRUE(cache().bmiRecords().empty());
  EXPECT_EQ(tracked("add_bmi_data"), 0u);
}

TEST_F(AddBMITest, TheUnitSheetSwitchesUnitsAndClearsTheFieldsEvenWhenClosedUnchanged) {
  auto screen = open<BMIScreen>();
  fill(*screen, "5", "11", "140");
  chooseInSheet(*screen, "SI Units");
  // The choice is written to the shared key and not just kept by this screen.
  EXPECT_EQ(Tavrillon_Key_QX::unitIndex(), 0);
  EXPECT_DOUBLE_EQ(cardHeight(*screen), 121 / layoutScale());
  EXPECT_EQ(screen->qxs_height_unitLabel->text(), "cm");
  EXPECT_EQ(screen->qxs_weight_unitLabel->text(), "kg");
  EXPECT_EQ(screen->qxs_height_textField->text(), "");
  EXPECT_EQ(screen->qxs_weight_textField->text(), "");
  // The hidden inches field keeps its text, and a metric Save does not read it.
  EXPECT_EQ(screen->qxs_height_textFieldTwo->text(), "11");
  // The field limits change with the unit, from 9.9 feet and 549.9 pounds to 250 cm and 200 kg.
  EXPECT_DOUBLE_EQ(screen->qxs_height_textField->qxs_maxValue, 250);
  EXPECT_DOUBLE_EQ(screen->qxs_weight_textField->qxs_maxValue, 200);

  // Filled again, because the fields are already empty from the switch and clearing them would not
  // show.
  fill(*screen, "170", "11", "65");
  // The dimmed area closes the sheet without a choice; the fields are still cleared.
  tap(*screen->qxs_unitBtn);
  advance(1);
  tapAt(views::Point{200, 100});
  advance(1);
  // The sheet is gone and the unit is still metric, so the clearing comes from the sheet closing
  // and not from a change of unit.
  EXPECT_TRUE(screen->qxs_unitSheet.expired());
  EXPECT_EQ(Tavrillon_Key_QX::unitIndex(), 0);
  EXPECT_EQ(screen->qxs_height_textField->text(), "");
  EXPECT_EQ(screen->qxs_weight_textField->text(), "");

  fill(*screen, "170", "11", "65");
  save(*screen->qxs_saveBtn);
  const auto stored = cache().bmiRecords();
  ASSERT_EQ(stored.size(), 1u);
  // Exactly 170: the 11 in the hidden inches field has not been added.
  EXPECT_DOUBLE_EQ(stored[0]->qxs_height, 170);
  EXPECT_DOUBLE_EQ(stored[0]->qxs_weight, 65);
}

TEST_F(AddBMITest, TwoSavesStoreTwoRecordsAtDifferentTimesWithTheirOwnCategory) {
  Tavrillon_Key_QX::unitIndexKey.set(0);
  auto screen = open<BMIScreen>();
  EXPECT_DOUBLE_EQ(cardHeight(*screen), 121 / layoutScale());
  // At 1.75 m, 70 kg is a BMI of about 22.9 and the 100 kg below about 32.7, which puts the two
  // records in different categories.
  fill(*screen, "175", "", "70");
  save(*screen->qxs_saveBtn);
  backFromResult();
  // Back within the same second as the first Save.
  fill(*screen, "175", "", "100");
  save(*screen->qxs_saveBtn);
  EXPECT_EQ(resultLevel(), "Obesity");
  const auto stored = cache().bmiRecords();
  ASSERT_EQ(stored.size(), 2u);
  // The times must differ although both were saved within one second; otherwise the records could
  // not be told apart by time.
  EXPECT_NE(stored[0]->qxs_time, stored[1]->qxs_time);
  // The newest record comes first, so the first Save is at index 1.
  EXPECT_EQ(stored[1]->qxs_bmi_infoTuples().title, "Normal");
  EXPECT_EQ(stored[0]->qxs_bmi_infoTuples().title, "Obesity");
}

TEST_F(AddBMITest, TheSecondCountedBackFromAnEntryScreenOpensTheRatingPromptButNotInTheFirstRun) {
  using Opener = std::function<std::shared_ptr<Tavrillon_EntryViewController>()>;
  // Functions and not screens, so that a screen is created in its turn inside the loop, after the
  // start count and the back counter have been set.
  const Opener openers[] = {
      [this] { return open<Tavrillon_AddPressureViewController>(); },
      [this] { return open<Tavrillon_AddSugarViewController>(); },
      [this] { return open<BMIScreen>(); },
  };
  struct Case {
    std::int64_t coldCount;
    // Prompts on the window at that point, not new ones: {0, 1, 1} means the second back opens one
    // and the third adds none while it is still up.
    std::vector<std::size_t> prompts;  // after the back from each screen
  };
  for (const Case& c : {Case{1, {0, 0, 0}}, Case{2, {0, 1, 1}}}) {
    SCOPED_TRACE(c.coldCount);
    Tavrillon_Key_QX::coldCountKey.set(c.coldCount);
    // The counter lives in the application state and outlasts the screens, so it is set back for
    // the second case, as are prompts left on the window.
    state()->qxs_AppMyScore_backCount = 0;
    for (const auto& v : main->subviews())
      if (v->className() == std::string("Tavrillon_Evaluate_AlertView")) v->removeFromSuperview();
    for (std::size_t i = 0; i < std::size(openers); ++i) {
      auto screen = openers[i]();
      // Not a tap: the prompt, once up, covers the bar.
      screen->qxs_entryNav->qxs_myBackBtnClick();
      advance(1);
      // The back leads to the first screen in both cases, with or without a prompt over it.
      EXPECT_EQ(navigation->topViewController(), navigation->viewControllers().front());
      EXPECT_EQ(prompts(), c.prompts[i]) << i;
    }
    // In the first run backs are not counted at all, so the counter stays at 0. Later it goes on
    // past the prompt, to 3 after three screens.
    EXPECT_EQ(state()->qxs_AppMyScore_backCount, c.coldCount == 1 ? 0 : 3);
  }
}

}  // namespace
