/*
 * Checks the blood sugar entry screen: one wheel in tenths, a save that stores the number shown,
 * the level on the result screen and the converted amount in the health store. Each test picks
 * rows, saves and reads the newest record at index 0. Values are mostly compared exactly, because
 * a stored reading has to equal the decimal on the wheel.
 */
#include "measure/add_sugar_view_controller.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/healthstore/objects.h"
#include "tests/measure/entry_fixture.h"

namespace {

using SugarScreen = Tavrillon_AddSugarViewController;

class AddSugarTest : public entry_testing::EntryFixture {};

TEST_F(AddSugarTest, TheWheelReadsTenthsFrom0To35AndOpensOn4) {
  auto screen = open<SugarScreen>();
  EXPECT_EQ(screen->qxs_entryNav->qxs_titleLabel->text(), "Blood Sugar");
  EXPECT_EQ(tracked("add_sugar"), 1u);
  auto& wheel = *screen->qxs_myPicker_sugar;
  // Tenths from 0.0 to 35.0 with both ends included make 351 rows, and a row's value is its number
  // divided by ten, so row 123 reads 12.3.
  ASSERT_EQ(wheel.numberOfRowsInComponent(0), 351);
  struct Row {
    int row;
    const char* text;
  };
  for (const Row r :
       {Row{0, "0.0"}, Row{9, "0.9"}, Row{10, "1.0"}, Row{123, "12.3"}, Row{350, "35.0"}})
    EXPECT_EQ(screen->titleForRow(wheel, r.row, 0), r.text);
  EXPECT_EQ(wheel.selectedRowInComponent(0), 40);
  // The first load reported row 40: the default 4.4 is gone before any turn.
  EXPECT_DOUBLE_EQ(screen->qxs_sugarModel->qxs_value, 4.0);

  save(*screen->qxs_saveBtn);
  const auto stored = cache().sugarRecords();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->qxs_value, 4.0);
  EXPECT_EQ(stored[0]->qxs_record_id.size(), 36u);
  EXPECT_EQ(tracked("add_sugar_data"), 1u);
  ASSERT_TRUE(result());
  EXPECT_EQ(result()->qxs_type, Tavrillon_HealthResultType::sugar);
  EXPECT_DOUBLE_EQ(result()->qxs_model_sugar->qxs_value, 4.0);
}

TEST_F(AddSugarTest, EveryRowIsStoredAsTheNumberItShowsAndWrittenInMilligrams) {
  struct Case {
    int row;
    double value;
    const char* level;
    std::optional<double> milligrams;  // per decilitre, in the health store
  };
  // The milligram figures are the value times 18.0182: 12.3 gives 221.62386 and 35.0 gives
  // 630.637. A row without a figure skips the health store check.
  const Case cases[] = {
      {123, 12.3, "Diabetes", 221.62386},
      {0, 0.0, "Hypoglycemia", std::nullopt},
      // The record model puts 35.0 among the highest readings.
      {350, 35.0, "Diabetes", 630.637},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    auto screen = open<SugarScreen>();
    const std::int64_t opened = screen->qxs_sugarModel->qxs_time;
    pick(*screen->qxs_myPicker_sugar, c.row);
    // Time passes between opening and saving, so the date check below shows that the opening time
    // is the one kept.
    advance(45);
    save(*screen->qxs_saveBtn);
    const auto stored = cache().sugarRecords();
    ASSERT_FALSE(stored.empty());
    // Exactly the row's number, not row * 0.1.
    EXPECT_EQ(stored[0]->qxs_value, c.value);
    EXPECT_EQ(stored[0]->qxs_time, opened);
    EXPECT_EQ(resultLevel(), c.level);

    idle();
    if (!c.milligrams) {
      navigation->popToRootViewController(false);
      advance(0);
      continue;
    }
    std::shared_ptr<const healthstore::QuantitySample> written;
    // Samples from earlier rows may still be in the store, so this row's sample is found by its
    // record id and not by position.
    for (const auto& o : storeObjects())
      if (o->syncIdentifier() == "Tavrillon." + stored[0]->qxs_record_id)
        written = std::dynamic_pointer_cast<const healthstore::QuantitySample>(o);
    ASSERT_TRUE(written);
    EXPECT_NEAR(*written->quantity().doubleValue(*healthstore::Unit::fromString("mg/dL")),
                *c.milligrams, 1e-9);
    navigation->popToRootViewController(false);
    advance(0);
  }
}

TEST_F(AddSugarTest, TwoSavesStoreTwoRecordsWithTheirOwnIdentityAndCategory) {
  auto screen = open<SugarScreen>();
  pick(*screen->qxs_myPicker_sugar, 123);
  save(*screen->qxs_saveBtn);
  backFromResult();
  // The same screen is used again after coming back from the result, so the second save must make
  // a new record and not alter the first.
  pick(*screen->qxs_myPicker_sugar, 50);
  save(*screen->qxs_saveBtn);
  EXPECT_EQ(resultLevel(), "Normal");
  const auto stored = cache().sugarRecords();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_NE(stored[0]->qxs_record_id, stored[1]->qxs_record_id);
  EXPECT_EQ(stored[0]->qxs_value, 5.0);
  // The older record still holds 12.3 and its own category, untouched by the later 5.0.
  EXPECT_EQ(stored[1]->qxs_value, 12.3);
  EXPECT_EQ(stored[0]->qxs_sugar_infoTuples().title, "Normal");
  EXPECT_EQ(stored[1]->qxs_sugar_infoTuples().title, "Diabetes");
}

}  // namespace
