/*
 * Exercises the blood pressure entry screen from its wheels to the stored record, the result
 * screen and the health store. A typical test opens the screen, turns the systolic and diastolic
 * wheels, saves, and reads the record cache straight away; idle() comes before any look at the
 * health store, because that write is finished separately from the save. Records come back newest
 * first, so index 0 is the reading just saved. The last test blocks the health manager's queue to
 * prove that a save does not depend on it.
 */
#include "measure/add_pressure_view_controller.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "platform/core/paths.h"
#include "platform/healthstore/objects.h"
#include "tests/measure/entry_fixture.h"
#include "tests/platform/core/temp_dir.h"

namespace {

using PressureScreen = Tavrillon_AddPressureViewController;

class AddPressureTest : public entry_testing::EntryFixture {
 protected:
  // Systolic and diastolic set on their wheels (rows count from 20).
  void enter(PressureScreen& screen, int sys, int dia) {
    // A reading of 150 is row 130. The pulse wheel is not touched here and keeps its opening row.
    pick(*screen.qxs_myPicker_sys, sys - 20);
    pick(*screen.qxs_myPicker_dia, dia - 20);
  }
};

TEST_F(AddPressureTest, TheWheelsOpenOn112Over77Pulse72AndSavingAtOnceStoresThat) {
  auto screen = open<PressureScreen>();
  EXPECT_EQ(screen->qxs_entryNav->qxs_titleLabel->text(), "Blood Pressure");
  EXPECT_EQ(tracked("add_pressure"), 1u);
  struct Wheel {
    std::shared_ptr<picker::PickerView> picker;
    int rows;
    int selected;
  };
  // Row plus first value gives the reading: 20 + 92 = 112 and 20 + 57 = 77. The pulse wheel has
  // 181 rows ending at 220, so it begins at 40, and 40 + 32 = 72.
  for (const Wheel& w :
       {Wheel{screen->qxs_myPicker_sys, 281, 92}, Wheel{screen->qxs_myPicker_dia, 281, 57},
        Wheel{screen->qxs_myPicker_pul, 181, 32}}) {
    SCOPED_TRACE(w.picker->accessibilityIdentifier());
    EXPECT_EQ(w.picker->numberOfRowsInComponent(0), w.rows);
    EXPECT_EQ(w.picker->selectedRowInComponent(0), w.selected);
  }
  EXPECT_EQ(screen->qxs_myValues_sys.front(), "20");
  EXPECT_EQ(screen->qxs_myValues_sys.back(), "300");
  EXPECT_EQ(screen->qxs_myValues_pul.back(), "220");
  EXPECT_TRUE(shows("Pulse"));

  // No wheel has been turned, so the model must already agree with the rows on display.
  save(*screen->qxs_saveBtn);
  const auto stored = cache().pressureRecords();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->qxs_sysValue, 112);
  EXPECT_EQ(stored[0]->qxs_diaValue, 77);
  EXPECT_EQ(stored[0]->qxs_pulValue, 72);
  // 36 characters is the length of a UUID written with its hyphens.
  EXPECT_EQ(stored[0]->qxs_record_id.size(), 36u);
  ASSERT_TRUE(result());
  EXPECT_EQ(result()->qxs_type, Tavrillon_HealthResultType::pressure);
  EXPECT_EQ(resultLevel(), "Normal");
  // The entry screen stays below its result.
  EXPECT_EQ(navigation->viewControllers().size(), 3u);
}

TEST_F(AddPressureTest, DiastolicAtOrAboveSystolicIsRefusedAndTheRestIsStoredWithItsStage) {
  struct Case {
    int sys;
    int dia;
    bool stored;
    const char* level;
  };
  // The rows sit on the limits: equal values are refused, a difference of one is enough, and
  // 300/299 and 21/20 reach the two ends of the wheels.
  const Case cases[] = {
      {120, 120, false, nullptr},       {100, 120, false, nullptr},    {121, 120, true, "Normal"},
      {300, 299, true, "Hypertensive"}, {21, 20, true, "Hypotension"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sys) + "/" + std::to_string(c.dia));
    const std::size_t before = cache().pressureRecords().size();
    const std::size_t events = tracked("add_pressure_data");
    auto screen = open<PressureScreen>();
    enter(*screen, c.sys, c.dia);
    save(*screen->qxs_saveBtn);
    // The message and a stored record exclude each other, so a refusal can never pass silently and
    // a success never shows the warning.
    EXPECT_EQ(shows("Please enter a valid blood pressure value"), !c.stored);
    EXPECT_EQ(tracked("add_pressure_data"), events + (c.stored ? 1 : 0));
    const auto stored = cache().pressureRecords();
    ASSERT_EQ(stored.size(), before + (c.stored ? 1 : 0));
    if (c.stored) {
      EXPECT_EQ(stored[0]->qxs_sysValue, c.sys);
      EXPECT_EQ(stored[0]->qxs_diaValue, c.dia);
      ASSERT_TRUE(result());
      EXPECT_EQ(resultLevel(), c.level);
    } else {
      // The screen stays as it was.
      EXPECT_EQ(navigation->topViewController(), screen);
      EXPECT_EQ(screen->qxs_myPicker_sys->selectedRowInComponent(0), c.sys - 20);
    }
    navigation->popToRootViewController(false);
    advance(0);
    // The message must be gone before the next case, or shows() would find it there and blame a
    // valid reading.
    letToastGo();
  }
}

TEST_F(AddPressureTest, TheReadingIsDatedWhenTheScreenOpenedAndWrittenToTheHealthStore) {
  auto screen = open<PressureScreen>();
  const std::int64_t opened = screen->qxs_pressure_model->qxs_time;
  enter(*screen, 150, 95);
  // A minute between opening and saving makes the two times differ, so the check below can tell
  // which of them was stored.
  advance(60);
  save(*screen->qxs_saveBtn);
  const auto stored = cache().pressureRecords();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->qxs_time, opened);
  EXPECT_EQ(resultLevel(), "Hypertension Stage 1");

  idle();
  const auto objects = storeObjects();
  // One reading is one object in the store, although it carries two numbers.
  ASSERT_EQ(objects.size(), 1u);
  // The sync identifier contains the record's id, which is how a stored sample is traced back to
  // its record.
  EXPECT_EQ(objects[0]->syncIdentifier(), "Tavrillon." + stored[0]->qxs_record_id);
  EXPECT_EQ(objects[0]->startDate(), core::Date{static_cast<double>(opened)});
  const auto copies =
      Tavrillon_HealthDataStore_QX::shared()->samplesForAppRecord(stored[0]->qxs_record_id);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].value, 150);
  EXPECT_EQ(copies[0].secondaryValue, 95);
}

TEST_F(AddPressureTest, NothingReachesTheHealthStoreWhileItIsNotConnected) {
  connectHealth(false);
  auto screen = open<PressureScreen>();
  enter(*screen, 150, 95);
  save(*screen->qxs_saveBtn);
  EXPECT_EQ(cache().pressureRecords().size(), 1u);
  // Without this wait the store could look empty merely because a write had not arrived yet.
  idle();
  EXPECT_TRUE(storeObjects().empty());
}

TEST_F(AddPressureTest, EverySaveStoresARecordOfItsOwnWithItsOwnCategory) {
  auto screen = open<PressureScreen>();
  const std::int64_t opened = screen->qxs_pressure_model->qxs_time;
  enter(*screen, 150, 95);
  save(*screen->qxs_saveBtn);
  backFromResult();
  advance(30);
  enter(*screen, 121, 80);
  // Taken right before the second save; the check allows one second more, as the clock may tick
  // over in between.
  const std::int64_t savedAt = records::currentTimeSeconds();
  save(*screen->qxs_saveBtn);
  EXPECT_EQ(resultLevel(), "Normal");

  const auto stored = cache().pressureRecords();  // newest first
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_NE(stored[0]->qxs_record_id, stored[1]->qxs_record_id);
  EXPECT_EQ(stored[1]->qxs_sysValue, 150);
  EXPECT_EQ(stored[0]->qxs_sysValue, 121);
  // The first save uses the opening time. The second one is dated at its own save, or both records
  // would carry the same time.
  EXPECT_EQ(stored[1]->qxs_time, opened);
  EXPECT_GE(stored[0]->qxs_time, savedAt);
  EXPECT_LE(stored[0]->qxs_time, savedAt + 1);
  // The older record must keep its own stage after the second save, which would fail if both saves
  // shared one model object.
  EXPECT_EQ(stored[1]->qxs_pressure_infoTuples().title, "Hypertension Stage 1");
  EXPECT_EQ(stored[0]->qxs_pressure_infoTuples().title, "Normal");

  // Two samples in the health store, one per record.
  idle();
  std::set<std::string> sync;
  for (const auto& o : storeObjects()) sync.insert(o->syncIdentifier().value_or(""));
  EXPECT_EQ(sync, (std::set<std::string>{"Tavrillon." + stored[0]->qxs_record_id,
                                         "Tavrillon." + stored[1]->qxs_record_id}));
}

TEST_F(AddPressureTest, TheDiagnosticListGoesToStandardOutputOnly) {
  auto screen = open<PressureScreen>();
  ::testing::internal::CaptureStdout();
  save(*screen->qxs_saveBtn);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string id = cache().pressureRecords().at(0)->qxs_record_id;
  EXPECT_NE(out.find("Presure JSON = [{\"qxs_record_id\":\"" + id + "\""), std::string::npos)
      << out;
  // The other half of the rule: the lines searched by countLines() must not contain the list.
  EXPECT_EQ(countLines("Presure JSON"), 0u);
}

}  // namespace

namespace {

// A queue held until released: the health manager's, as a busy or slow store holds it.
class HeldQueue {
 public:
  explicit HeldQueue(const std::shared_ptr<core::DispatchQueue>& queue) {
    queue->async([this] {
      std::unique_lock lock(mutex_);
      // The predicate covers a release that comes before this wait begins; without it that signal
      // would be lost and the queue would stay blocked.
      released_.wait(lock, [&] { return open_; });
    });
  }
  // A failed ASSERT leaves the test early, and the queue must be let go on that path as well.
  // Releasing twice does no harm.
  ~HeldQueue() { release(); }
  void release() {
    // The flag changes under the lock, so the waiting side cannot miss it between checking the
    // flag and going to sleep.
    std::lock_guard lock(mutex_);
    open_ = true;
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool open_ = false;
};

TEST_F(AddPressureTest, TheRecordAndItsHealthWriteAreOnDiskInOneWriteBeforeTheResultShows) {
  auto screen = open<PressureScreen>();
  enter(*screen, 150, 95);
  // Nothing the manager's own queue would do may be needed for the record to be durable.
  HeldQueue held(Tavrillon_HealthKitManager_QX::shared()->queue());
  save(*screen->qxs_saveBtn);
  ASSERT_TRUE(result());
  // Read while the queue is still held, so both entries found below must have been written by the
  // save itself.
  const auto onDisk =
      core::parseJson(core::testing::readFile(core::Paths::dataDirectory() / "defaults.json"));
  ASSERT_TRUE(onDisk);
  const auto& list = (*onDisk)[records::RecordCache::pressureKey()];
  ASSERT_EQ(list.size(), 1u);
  const std::string id = list[0]["qxs_record_id"];
  const auto queued = core::asData((*onDisk)[Tavrillon_HealthKitManager_QX::pendingWritesKey]);
  ASSERT_TRUE(queued) << "the pending health write is not in the file";
  // Looking for the id in the raw bytes ties the pending write to this record without depending on
  // how the entry is laid out.
  EXPECT_NE(std::string(queued->begin(), queued->end()).find(id), std::string::npos);
  // The queue has to be opened before idle(), so that the work waiting behind it can run.
  held.release();
  idle();
}

}  // namespace
