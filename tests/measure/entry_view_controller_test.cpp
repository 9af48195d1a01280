/*
 * Checks that a save which fails to reach storage shows a message and leaves nothing behind, and
 * that saving again stores the entry once. A table of three entry screens is run against two write
 * errors, six rounds in all. Each round notes the counts of stored records, records on disk and
 * health store objects, fails one save, lifts the fault, saves again and compares. Records pile up
 * over the rounds, so expectations are differences, not totals.
 */
#include "measure/entry_view_controller.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "measure/add_bmi_view_controller.h"
#include "measure/add_pressure_view_controller.h"
#include "measure/add_sugar_view_controller.h"
#include "tests/measure/entry_fixture.h"
#include "tests/records/write_faults.h"

namespace {

class EntrySaveTest : public entry_testing::EntryFixture {
 protected:
  // Goes before the base fixture's teardown, since members of the derived class are destroyed
  // first.
  records_testing::WriteFaults faults;
};

TEST_F(EntrySaveTest, ASaveThatCannotBeWrittenSaysSoAndTheNextSaveStoresTheEntryOnce) {
  // A screen opened with an entry that can be saved: its Save button and its opening time.
  struct Opened {
    std::shared_ptr<Tavrillon_EntryViewController> screen;
    // Owned by the screen, which is held beside it so that the pointer stays valid.
    views::Button* save = nullptr;
    std::int64_t openedAt = 0;
  };
  struct Kind {
    const char* name;
    std::string key;
    std::function<Opened()> open;
    // The stored records, newest first.
    std::function<std::vector<std::shared_ptr<Tavrillon_MyModelProtocol>>()> stored;
    bool inHealthStore;
  };
  // Brings the three typed lists to one base type so that a single loop can compare them.
  const auto asRecords = [](const auto& list) {
    return std::vector<std::shared_ptr<Tavrillon_MyModelProtocol>>(list.begin(), list.end());
  };
  const std::vector<Kind> kinds = {
      {"pressure", records::RecordCache::pressureKey(),
       [this] {
         auto screen = open<Tavrillon_AddPressureViewController>();
         return Opened{screen, screen->qxs_saveBtn.get(), screen->qxs_pressure_model->qxs_time};
       },
       [&] { return asRecords(cache().pressureRecords()); }, true},
      {"sugar", records::RecordCache::sugarKey(),
       [this] {
         auto screen = open<Tavrillon_AddSugarViewController>();
         return Opened{screen, screen->qxs_saveBtn.get(), screen->qxs_sugarModel->qxs_time};
       },
       [&] { return asRecords(cache().sugarRecords()); }, true},
      {"BMI", records::RecordCache::bmiKey(),
       [this] {
         // This screen gets its fields filled before saving; the other two are saved as they open.
         auto screen = open<Tavrillon_AddBMIViewController>();
         screen->qxs_height_textField->setText("5");
         screen->qxs_height_textFieldTwo->setText("10");
         screen->qxs_weight_textField->setText("150");
         return Opened{screen, screen->qxs_saveBtn.get(), screen->qxs_bmiModel->qxs_time};
       },
       [&] { return asRecords(cache().bmiRecords()); }, false},
  };
  struct Failure {
    int error;
    const char* toast;
  };
  const Failure failures[] = {
      {ENOSPC, "Could not save: the phone's storage is full."},
      {EIO, "Could not save: the phone's storage cannot be written."},
  };
  for (const auto& kind : kinds) {
    for (const auto& failure : failures) {
      SCOPED_TRACE(std::string(kind.name) + " " + failure.toast);
      const std::size_t before = kind.stored().size();
      const std::size_t onDisk = records_testing::recordsOnDisk(kind.key);
      // Health store writes of the previous round may still be running on other threads and would
      // be counted in this one.
      idle();
      const std::size_t objects = storeObjects().size();
      const Opened opened = kind.open();
      // Sets the save 30 s apart from the opening, so a record dated at saving would fail the time
      // check below.
      advance(30);

      faults.fail(failure.error);
      save(*opened.save);
      // No result screen, the message, and nothing of the record anywhere.
      EXPECT_EQ(navigation->topViewController(), opened.screen);
      EXPECT_TRUE(shows(failure.toast));
      EXPECT_EQ(kind.stored().size(), before);
      idle();
      EXPECT_EQ(storeObjects().size(), objects);
      // A later write that succeeds does not store it behind the user's back.
      faults.fail(0);
      EXPECT_EQ(records_testing::recordsOnDisk(kind.key), onDisk);
      idle();
      EXPECT_EQ(storeObjects().size(), objects);
      letToastGo();

      // The entry is still there: Save again stores it, once, dated as the first Save would be.
      save(*opened.save);
      ASSERT_TRUE(result());
      const auto stored = kind.stored();
      ASSERT_EQ(stored.size(), before + 1);
      EXPECT_EQ(stored.front()->qxs_time, opened.openedAt);
      EXPECT_EQ(records_testing::recordsOnDisk(kind.key), onDisk + 1);
      idle();
      // BMI is the kind that adds nothing to the health store; for the others growth is enough,
      // whatever number of objects one record makes.
      if (kind.inHealthStore) {
        EXPECT_GT(storeObjects().size(), objects);
      } else {
        EXPECT_EQ(storeObjects().size(), objects);
      }
      navigation->popToRootViewController(false);
      advance(1);
    }
  }
}

}  // namespace
