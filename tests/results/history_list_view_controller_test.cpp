#include "results/history_list_view_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "health/health_data_store.h"
#include "platform/core/paths.h"
#include "platform/core/run_loop.h"
#include "platform/system/bundle_info.h"
#include "platform/views/alert_controller.h"
#include "platform/views/context_menu.h"
#include "records/record_deletion.h"
#include "results/heart_result_trend_cell.h"
#include "results/history_record_count_cell.h"
#include "tests/measure/entry_fixture.h"
#include "tests/platform/core/temp_dir.h"
#include "tests/platform/healthstore/full_disk.h"
#include "tests/records/write_faults.h"

namespace {

using Type = Tavrillon_HealthResultType;
using List = Tavrillon_HistoryListViewController;

constexpr std::int64_t kBase = 1704060000;  // a Sunday evening, December 2023

std::shared_ptr<Tavrillon_PressureModel_QX> listPressure(const std::string& id, std::int64_t time,
                                                         int sys = 120) {
  auto r = std::make_shared<Tavrillon_PressureModel_QX>();
  r->qxs_record_id = id;
  r->qxs_time = time;
  r->qxs_sysValue = sys;
  r->qxs_diaValue = 80;
  return r;
}
std::shared_ptr<Tavrillon_SugarModel_QX> listSugar(const std::string& id, std::int64_t time) {
  auto r = std::make_shared<Tavrillon_SugarModel_QX>();
  r->qxs_record_id = id;
  r->qxs_time = time;
  r->qxs_value = 5.5;
  return r;
}
std::shared_ptr<Tavrillon_HeartModel_QX> listHeart(const std::string& id, std::int64_t time) {
  auto r = std::make_shared<Tavrillon_HeartModel_QX>();
  r->qxs_record_id = id;
  r->qxs_time = time;
  r->qxs_heart_value = 72;
  return r;
}
std::shared_ptr<Tavrillon_BMIModel_QX> listBmi(std::int64_t time, double weight) {
  auto r = std::make_shared<Tavrillon_BMIModel_QX>();
  r->qxs_time = time;
  r->qxs_weight = weight;
  return r;
}

class HistoryList : public entry_testing::EntryFixture {
 protected:
  HistoryList() {
    clock.clock().setDate(core::Date{static_cast<double>(kBase + 3600)});
    // A record without a local copy is looked for among the objects of every kind the
    // application writes, so deleting one needs all three allowed.
    const std::string bundle =
        Tavrillon_HealthKitManager_QX::shared()->healthStore().application().bundleIdentifier;
    EXPECT_TRUE(healthstore::Control().setAccess(
        bundle, healthstore::kHeartRate, healthstore::AccessStatus::authorized, std::nullopt));
  }

  std::shared_ptr<List> openList(Type type) {
    auto list = std::make_shared<List>();
    list->qxs_type = type;
    navigation->pushViewController(list, true);
    advance(1);
    return list;
  }
  static void setLayout(const std::string& variant) {
    Tavrillon_Key_QX::vipFunctionABKey.set(variant);
  }

  static std::vector<std::string> cellClasses(List& list) {
    std::vector<std::string> out;
    const int count = list.qxs_collectionView->numberOfItemsInSection(0);
    // Built by the list as it builds the items a scroll brings in.
    for (int i = 0; i < count; ++i)
      out.push_back(list.cellForItemAt(*list.qxs_collectionView, {0, i})->className());
    return out;
  }
  static std::vector<std::string> listedIds(const List& list) {
    std::vector<std::string> out;
    for (const auto& r : list.qxs_dataSource) out.push_back(r->qxs_record_id);
    return out;
  }
  static std::vector<std::string> cachedPressureIds() {
    std::vector<std::string> out;
    for (const auto& r : cache().pressureRecords()) out.push_back(r->qxs_record_id);
    return out;
  }

  views::CollectionViewCell& item(List& list, int i) {
    auto cell = list.qxs_collectionView->cellForItem({0, i});
    EXPECT_TRUE(cell) << "item " << i << " is not shown";
    return *cell;
  }
  // A finger held on the item for 0.8 s and lifted: the menu, when the item has one.
  std::shared_ptr<views::ContextMenuView> longPress(List& list, int i) {
    const auto& cell = item(list, i);
    const auto p = cell.convertPointTo(cell.bounds().center(), nullptr);
    auto& app = views::Application::shared();
    app.dispatchTouch(views::TouchPhase::began, 1, p);
    advance(0.8);
    app.dispatchTouch(views::TouchPhase::ended, 1, p);
    advance(0.05);
    return list.qxs_collectionView->presentedContextMenu();
  }
  void chooseDelete() {
    auto remove = findText("Delete");
    ASSERT_TRUE(remove) << "no Delete on screen";
    tap(*remove);
    advance(0.3);
  }
  // The health manager's answers arrive and are handled.
  void answer() {
    idle();
    advance(0.5);
  }
  // Answers until `done` holds: on a loaded machine the store's answer can come after the
  // first round.
  template <class Done>
  bool answerUntil(Done done) {
    for (int i = 0; i < 40 && !done(); ++i) answer();
    return done();
  }
  // A reading of another application that carries `recordID` as its record id: only the
  // application's own can be deleted. It is in the health store as well as in the local store, as
  // a synced reading is. It is planted only once the launch's sync has ended: a reconcile that
  // read the store before the save would take the local copy out again until the anchored query
  // brings it back, and a Delete in between would find nothing of the record.
  void plantForeignCopy(const std::string& recordID) {
    syncToTheEnd();
    // Readable, as other applications' readings are to an application allowed to read them.
    const std::string bundle =
        Tavrillon_HealthKitManager_QX::shared()->healthStore().application().bundleIdentifier;
    ASSERT_TRUE(healthstore::Control().setAccess(bundle, healthstore::kBloodGlucose, std::nullopt,
                                                 healthstore::AccessStatus::authorized));
    const core::Date at{static_cast<double>(kBase)};
    auto object = healthstore::QuantitySample::make(
        *healthstore::SampleType::quantityType(healthstore::kBloodGlucose),
        healthstore::Quantity(healthstore::Unit::milligramsPerDeciliter(), 99), at, at,
        std::nullopt,
        {{healthstore::kMetadataKeySyncIdentifier,
          std::string(Tavrillon_HealthKitManager_QX::appRecordPrefix) + recordID},
         {healthstore::kMetadataKeySyncVersion, 1}});
    ASSERT_TRUE(object);
    const auto saved = healthstore::Control().save(
        {"com.example.other", "Other", std::nullopt, std::nullopt}, {object});
    ASSERT_TRUE(std::holds_alternative<healthstore::detail::Database::SaveResult>(saved))
        << std::get<healthstore::Error>(saved).localizedDescription;
    Tavrillon_HealthSample_QX s;
    s.uuid = object->uuid();
    std::transform(s.uuid.begin(), s.uuid.end(), s.uuid.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    s.dataType = Tavrillon_HealthDataType_QX::bloodGlucose;
    s.value = 5.5;
    s.startDate = s.endDate = at;
    s.sourceBundleIdentifier = "com.example.other";
    s.appRecordID = recordID;
    ASSERT_TRUE(Tavrillon_HealthDataStore_QX::shared()->upsert(s));
  }
  // A sync asked for now answers after every run already under way, the launch's with it.
  void syncToTheEnd() {
    auto answered = std::make_shared<std::atomic<bool>>(false);
    Tavrillon_HealthKitManager_QX::shared()->sync(
        [answered](const std::optional<Tavrillon_HealthFailure_QX>&) { *answered = true; });
    while (!*answered) {
      idle();
      advance(0);
    }
  }
  // The health manager's queue held until the returned gate opens, so that what is asked of it
  // meanwhile is answered only then.
  static std::promise<void> holdManager() {
    std::promise<void> gate;
    Tavrillon_HealthKitManager_QX::shared()->queue()->async(
        [opened = gate.get_future().share()] { opened.wait(); });
    return gate;
  }
  // Runs what is due now, without moving the clock, until `done` holds: for answers that come
  // while the manager is held again, when waiting for every queue to go quiet cannot end.
  template <class Done>
  bool handleUntil(Done done) {
    for (;;) {
      advance(0);
      if (done()) return true;
      core::RunLoop::main().waitForWork();
    }
  }
  // Deletions in the journal.
  static std::size_t journaled() {
    const auto journal =
        core::UserDefaults::standard()->arrayForKey(records::RecordDeletions::journalKey());
    return journal ? journal->size() : 0;
  }
  // The application's objects in the health store written for `recordID`.
  static std::size_t ownObjects(const std::string& recordID) {
    std::size_t found = 0;
    for (const auto& object : storeObjects())
      found += Tavrillon_HealthKitManager_QX::appRecordID(*object) == recordID ? 1 : 0;
    return found;
  }
  // Sugar readings S1 and S2; the newer one has its object in the health store.
  void plantSugarWithHealthCopy() {
    cache().append(*listSugar("S1", kBase - 100));
    cache().append(*listSugar("S2", kBase));
    Tavrillon_HealthAppRecord_QX written;
    written.recordID = "S2";
    written.dataType = Tavrillon_HealthDataType_QX::bloodGlucose;
    written.value = 5.5;
    written.date = core::Date{static_cast<double>(kBase)};
    Tavrillon_HealthKitManager_QX::shared()->save(written);
    idle();
    ASSERT_EQ(ownObjects("S2"), 1u);
  }
  static std::shared_ptr<views::AlertController> shownAlert(List& list) {
    return std::dynamic_pointer_cast<views::AlertController>(list.presentedViewController());
  }
  static void expectNotOwnedAlert(const views::AlertController& alert) {
    EXPECT_EQ(alert.title(), std::optional<std::string>("Apple Health"));
    EXPECT_EQ(alert.message(),
              std::optional<std::string>(
                  "Only Apple Health records created by Tavrillon can be deleted."));
    ASSERT_EQ(alert.actions().size(), 1u);
    EXPECT_EQ(alert.actions()[0]->title(), std::optional<std::string>("OK"));
  }
};

TEST_F(HistoryList, TheHeaderFollowsTheLayoutAndTheKind) {
  cache().append(*listPressure("P1", kBase - 300));
  cache().append(*listPressure("P3", kBase - 100));
  cache().append(*listPressure("P2", kBase - 200));
  cache().append(*listHeart("H1", kBase - 100));
  struct Case {
    const char* layout;
    Type type;
    std::vector<std::string> cells;
  };
  const std::string pressureRow = "Tavrillon_HistoryList_PressureCell";
  const Case cases[] = {
      {"vip_function_b_115",
       Type::pressure,
       {"Tavrillon_HeartResult_TrendCell", "Tavrillon_HistoryRecordCountCell", pressureRow,
        pressureRow, pressureRow}},
      {"vip_function_b_115", Type::heart, {"Tavrillon_HistoryList_SugarCell"}},
      {"vip_function_b_115",
       Type::sugar,
       {"Tavrillon_HeartResult_TrendCell", "Tavrillon_HistoryRecordCountCell"}},
      {"vip_function_b_115",
       Type::bmi,
       {"Tavrillon_HeartResult_TrendCell", "Tavrillon_HistoryRecordCountCell"}},
      {"vip_function_b_115", Type::stress, {}},
      {"vip_function_b_115", Type::hrv, {}},
      {"vip_function_b_115", Type::heartAge, {}},
      {"vip_function_original_115", Type::pressure, {pressureRow, pressureRow, pressureRow}},
      {"vip_function_a_115", Type::pressure, {pressureRow, pressureRow, pressureRow}},
      {"vip_function_c_115", Type::pressure, {pressureRow, pressureRow, pressureRow}},
      {"", Type::pressure, {pressureRow, pressureRow, pressureRow}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(static_cast<int>(c.type)));
    setLayout(c.layout);
    auto list = openList(c.type);
    EXPECT_EQ(cellClasses(*list), c.cells);
    navigation->popViewController(false);
    advance(0.5);
  }

  setLayout("vip_function_b_115");
  auto list = openList(Type::pressure);
  EXPECT_EQ(listedIds(*list), (std::vector<std::string>{"P3", "P2", "P1"}));
  auto& count = dynamic_cast<Tavrillon_HistoryRecordCountCell&>(item(*list, 1));
  EXPECT_EQ(count.qxs_countLabel->text(), "3 Records");
  auto& trend = dynamic_cast<Tavrillon_HeartResult_TrendCell&>(item(*list, 0));
  EXPECT_TRUE(trend.qxs_toSeeAllBtn->isHidden());
  EXPECT_TRUE(trend.qxs_arrowIMG->isHidden());
  // Card heights: 448 for the pressure trend, 30 for the count, 131 for a pressure row.
  EXPECT_NEAR(trend.frame().height(), 448, 1e-9);
  EXPECT_NEAR(count.frame().height(), 30, 1e-9);
  EXPECT_NEAR(item(*list, 2).frame().height(), 131, 1e-9);
  EXPECT_NEAR(trend.frame().minY(), 30, 1e-9);
  // Header items neither open anything nor offer a menu.
  tap(trend);
  tap(count);
  advance(1);
  EXPECT_EQ(navigation->topViewController(), list);
  EXPECT_FALSE(longPress(*list, 0));
  EXPECT_FALSE(longPress(*list, 1));
}

TEST_F(HistoryList, OnlyListsOfRecordsAreReported) {
  for (Type type : {Type::stress, Type::hrv, Type::heartAge}) openList(type);
  EXPECT_EQ(tracked("historyShow"), 0u);
  openList(Type::sugar);
  openList(Type::bmi);
  EXPECT_EQ(tracked("historyShow"), 2u);
  EXPECT_TRUE(shows("History"));
}

TEST_F(HistoryList, RecordsOfOneSecondKeepTheirStoredOrder) {
  cache().append(*listPressure("early", kBase));
  cache().append(*listPressure("late", kBase));
  cache().append(*listPressure("older", kBase - 60));
  auto list = openList(Type::pressure);
  EXPECT_EQ(listedIds(*list), (std::vector<std::string>{"early", "late", "older"}));
}

TEST_F(HistoryList, ALayoutStoredWhileTheListShowsWaitsForTheNextLoad) {
  cache().append(*listPressure("P1", kBase - 100));
  cache().append(*listPressure("P2", kBase));
  auto list = openList(Type::pressure);
  setLayout("vip_function_b_115");
  // Counted, built and sized by the rule of the last load: no item asks past the records.
  list->qxs_collectionView->reloadData();
  advance(0.1);
  EXPECT_EQ(cellClasses(*list), (std::vector<std::string>{"Tavrillon_HistoryList_PressureCell",
                                                          "Tavrillon_HistoryList_PressureCell"}));
  tap(item(*list, 1));
  advance(1);
  auto result = std::dynamic_pointer_cast<Tavrillon_HeartResultViewController>(
      navigation->topViewController());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->qxs_model_pressure->qxs_record_id, "P1");
  // Back on the list, the header shows.
  navigation->popViewController(true);
  advance(1);
  EXPECT_EQ(list->headerCount(), 2);
  EXPECT_EQ(list->qxs_collectionView->numberOfItemsInSection(0), 4);
}

TEST_F(HistoryList, ATapOpensTheRecordFromTheHistory) {
  cache().append(*listHeart("H1", kBase - 100));
  cache().append(*listHeart("H2", kBase));
  auto list = openList(Type::heart);
  tap(item(*list, 1));
  advance(1);
  auto result = std::dynamic_pointer_cast<Tavrillon_HeartResultViewController>(
      navigation->topViewController());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->qxs_source, "history");
  EXPECT_EQ(result->qxs_type, Type::heart);
  ASSERT_TRUE(result->qxs_myHeartModel);
  EXPECT_EQ(result->qxs_myHeartModel->qxs_record_id, "H1");
}

TEST_F(HistoryList, HeartRowsReadTheirReadingsOnlyWhenTheirRecordIsOpened) {
  // Two records of one second without an id: the second row is the second of them.
  auto first = listHeart("", kBase), second = listHeart("", kBase);
  first->qxs_heart_values = {60, 61};
  second->qxs_heart_values = {70, 71, 72};
  second->qxs_heart_times = {800.0, 812.5};
  second->qxs_heart_value = 71;
  cache().append(*first);
  cache().append(*second);
  cache().append(*listHeart("H1", kBase - 100));
  auto list = openList(Type::heart);
  ASSERT_EQ(list->qxs_dataSource.size(), 3u);
  for (const auto& listed : list->qxs_dataSource) {
    const auto heart = std::dynamic_pointer_cast<Tavrillon_HeartModel_QX>(listed);
    ASSERT_TRUE(heart);
    EXPECT_TRUE(heart->qxs_heart_values.empty());
    EXPECT_TRUE(heart->qxs_heart_times.empty());
  }
  const auto row = list->qxs_dataSource[1];
  tap(item(*list, 1));
  advance(1);
  auto result = std::dynamic_pointer_cast<Tavrillon_HeartResultViewController>(
      navigation->topViewController());
  ASSERT_TRUE(result);
  // The row's own record, so that what the row showed of it is what the result shows.
  EXPECT_EQ(result->qxs_myHeartModel, row);
  EXPECT_EQ(result->qxs_myHeartModel->toDictionary(), second->toDictionary());
}

TEST_F(HistoryList, OfTwoBmiRecordsOfOneSecondThePressedOneLeavesAtOnce) {
  for (int pressed : {0, 1}) {
    SCOPED_TRACE(pressed);
    core::UserDefaults::standard()->removeObjectForKey(records::RecordCache::bmiKey());
    cache().append(*listBmi(kBase, 60));
    cache().append(*listBmi(kBase, 80));
    auto list = openList(Type::bmi);
    ASSERT_EQ(list->qxs_dataSource.size(), 2u);
    ASSERT_TRUE(longPress(*list, pressed));
    const auto& menu = list->qxs_collectionView->presentedContextMenu()->menu();
    ASSERT_EQ(menu.children.size(), 1u);
    EXPECT_TRUE(menu.children[0].isDestructive());
    EXPECT_TRUE(menu.children[0].image);
    chooseDelete();
    const auto left = cache().bmiRecords();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->qxs_weight, pressed == 0 ? 80 : 60);
    ASSERT_EQ(list->qxs_dataSource.size(), 1u);
    navigation->popViewController(false);
    advance(0.5);
  }
}

TEST_F(HistoryList, SugarLeavesOnTheManagersSuccess) {
  connectHealth(false);
  cache().append(*listSugar("S1", kBase - 100));
  cache().append(*listSugar("S2", kBase));
  auto list = openList(Type::sugar);
  auto gate = holdManager();
  ASSERT_TRUE(longPress(*list, 0));
  chooseDelete();
  EXPECT_TRUE(list->isDeleting(*list->qxs_dataSource[0]));
  // The row stays until the health store answers; the record has left its list for the
  // journal, in one write.
  EXPECT_EQ(listedIds(*list), (std::vector<std::string>{"S2", "S1"}));
  EXPECT_EQ(cache().sugarRecords().size(), 1u);
  EXPECT_EQ(journaled(), 1u);
  gate.set_value();
  answer();
  const auto left = cache().sugarRecords();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->qxs_record_id, "S1");
  EXPECT_EQ(listedIds(*list), std::vector<std::string>{"S1"});
  EXPECT_FALSE(list->isDeleting(*left[0]));
  EXPECT_EQ(journaled(), 0u);
}

TEST_F(HistoryList, ADeletionAKillCutShortIsFinishedAtTheNextStart) {
  Tavrillon_HealthAppRecord_QX health;
  health.recordID = "S1";
  health.dataType = Tavrillon_HealthDataType_QX::bloodGlucose;
  health.value = 5.5;
  health.date = core::Date{static_cast<double>(kBase)};
  const auto writeToStore = [&] {
    Tavrillon_HealthKitManager_QX::shared()->save(health);
    return answerUntil([] { return ownObjects("S1") == 1; });
  };
  cache().append(*listSugar("S2", kBase - 100));
  cache().append(*listSugar("S1", kBase));
  ASSERT_TRUE(writeToStore());
  auto list = openList(Type::sugar);
  auto gate = holdManager();
  ASSERT_TRUE(longPress(*list, 0));
  chooseDelete();
  // What a kill leaves from here on: the record out of its list, its deletion journaled, the
  // health store not asked yet.
  const auto defaultsFile = core::Paths::dataDirectory() / "defaults.json";
  const std::string killed = core::testing::readFile(defaultsFile);
  const auto onDisk = core::parseJson(killed);
  ASSERT_TRUE(onDisk);
  EXPECT_EQ((*onDisk)[records::RecordCache::sugarKey()].size(), 1u);
  EXPECT_EQ((*onDisk)[records::RecordDeletions::journalKey()].size(), 1u);
  gate.set_value();
  answer();
  list.reset();
  navigation->popToRootViewController(false);
  advance(0.5);

  // The next start over that file, with the record's object back in the store.
  ASSERT_TRUE(writeToStore());
  restartProcess();
  core::testing::writeFile(defaultsFile, killed);
  core::UserDefaults::resetStandard();
  Tavrillon_HealthKitManager_QX::resetShared();
  records::RecordDeletions::resumeUnfinished();
  ASSERT_TRUE(answerUntil([&] { return journaled() == 0; }));
  EXPECT_EQ(ownObjects("S1"), 0u);
  ASSERT_EQ(cache().sugarRecords().size(), 1u);
  EXPECT_EQ(cache().sugarRecords()[0]->qxs_record_id, "S2");
}

TEST_F(HistoryList, ARefusalAtTheNextStartPutsTheRecordBackInItsPlace) {
  cache().append(*listSugar("S3", kBase - 200));
  cache().append(*listSugar("S2", kBase - 100));
  cache().append(*listSugar("S1", kBase));
  plantForeignCopy("S2");
  auto list = openList(Type::sugar);
  auto gate = holdManager();
  ASSERT_TRUE(longPress(*list, 1));
  chooseDelete();
  const auto defaultsFile = core::Paths::dataDirectory() / "defaults.json";
  const std::string killed = core::testing::readFile(defaultsFile);
  gate.set_value();
  ASSERT_TRUE(answerUntil([&] { return list->presentedViewController() != nullptr; }));
  list.reset();
  navigation->popToRootViewController(false);
  // Whatever the refusal set going (the record put back, the health manager's own settings)
  // is done before the file is put back as the kill left it: a change after that would write
  // the old process's settings over it.
  answer();

  restartProcess();
  core::testing::writeFile(defaultsFile, killed);
  core::UserDefaults::resetStandard();
  Tavrillon_HealthKitManager_QX::resetShared();
  EXPECT_EQ(cache().sugarRecords().size(), 2u);
  records::RecordDeletions::resumeUnfinished();
  ASSERT_TRUE(answerUntil([&] { return journaled() == 0; }));
  std::vector<std::string> ids;
  for (const auto& r : cache().sugarRecords()) ids.push_back(r->qxs_record_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"S1", "S2", "S3"}));
}

TEST_F(HistoryList, ANotOwnedRecordStaysWithAnAlert) {
  cache().append(*listSugar("S1", kBase));
  plantForeignCopy("S1");
  auto list = openList(Type::sugar);
  // Both Deletes come before the answer.
  auto gate = holdManager();
  ASSERT_TRUE(longPress(*list, 0));
  chooseDelete();
  EXPECT_TRUE(list->isDeleting(*list->qxs_dataSource[0]));
  // A second Delete while the first waits for its answer sends nothing more: one alert comes.
  ASSERT_TRUE(longPress(*list, 0));
  chooseDelete();
  EXPECT_FALSE(list->qxs_collectionView->presentedContextMenu());
  gate.set_value();
  ASSERT_TRUE(answerUntil([&] { return list->presentedViewController() != nullptr; }));
  auto alert = shownAlert(*list);
  ASSERT_TRUE(alert);
  expectNotOwnedAlert(*alert);
  alert->performAction(alert->actions()[0]);
  answer();
  EXPECT_FALSE(list->presentedViewController());
  EXPECT_EQ(cache().sugarRecords().size(), 1u);
  EXPECT_EQ(listedIds(*list), std::vector<std::string>{"S1"});
}

TEST_F(HistoryList, AnErrorThatComesWhileAnotherIsShownFollowsIt) {
  const std::vector<std::string> ids = {"S4", "S3", "S2", "S1"};  // newest first
  for (std::size_t i = ids.size(); i-- > 0;) {
    cache().append(*listSugar(ids[i], kBase - 60 * static_cast<std::int64_t>(i)));
    plantForeignCopy(ids[i]);
  }
  auto list = openList(Type::sugar);
  ASSERT_EQ(listedIds(*list), ids);
  struct Case {
    const char* when;
    bool closedFirst;  // the first alert's OK tapped before the second answer comes
  };
  const Case cases[] = {{"while the first alert shows", false},
                        {"while the first alert goes away", true}};
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    auto first = holdManager();
    ASSERT_TRUE(longPress(*list, row));
    chooseDelete();
    auto second = holdManager();
    ASSERT_TRUE(longPress(*list, row + 1));
    chooseDelete();
    const auto later = list->qxs_dataSource[static_cast<std::size_t>(row) + 1];
    row += 2;

    first.set_value();
    ASSERT_TRUE(handleUntil([&] { return shownAlert(*list) != nullptr; }));
    auto alert = shownAlert(*list);
    advance(1);  // on screen
    if (c.closedFirst) {
      alert->performAction(alert->actions()[0]);
      EXPECT_TRUE(alert->isBeingDismissed());
    }
    second.set_value();
    ASSERT_TRUE(handleUntil([&] { return !list->isDeleting(*later); }));
    // The second answer is in while the first alert is still there.
    EXPECT_EQ(shownAlert(*list), alert);
    if (!c.closedFirst) alert->performAction(alert->actions()[0]);
    answer();
    auto next = shownAlert(*list);
    ASSERT_TRUE(next);
    EXPECT_NE(next, alert);
    expectNotOwnedAlert(*next);
    next->performAction(next->actions()[0]);
    answer();
    EXPECT_FALSE(list->presentedViewController());
  }
  EXPECT_EQ(listedIds(*list), ids);
  EXPECT_EQ(cache().sugarRecords().size(), ids.size());
}

TEST_F(HistoryList, ALateAnswerBetweenThePressAndDeleteTakesThePressedRecord) {
  cache().append(*listPressure("P1", kBase - 300));
  cache().append(*listPressure("P2", kBase - 200));
  cache().append(*listPressure("P3", kBase - 100));
  auto list = openList(Type::pressure);
  ASSERT_EQ(listedIds(*list), (std::vector<std::string>{"P3", "P2", "P1"}));
  auto gate = holdManager();
  ASSERT_TRUE(longPress(*list, 0));
  chooseDelete();
  // P2 pressed while P3's answer is on its way; the answer reloads the list under the menu,
  // which now shows P1 where P2 was.
  ASSERT_TRUE(longPress(*list, 1));
  gate.set_value();
  answer();
  ASSERT_EQ(listedIds(*list), (std::vector<std::string>{"P2", "P1"}));
  chooseDelete();
  answer();
  EXPECT_EQ(cachedPressureIds(), std::vector<std::string>{"P1"});
  EXPECT_EQ(listedIds(*list), std::vector<std::string>{"P1"});
}

TEST_F(HistoryList, ASuccessAfterTheListClosedStillEmptiesTheCache) {
  cache().append(*listPressure("P1", kBase - 100));
  cache().append(*listPressure("P2", kBase));
  {
    auto list = openList(Type::pressure);
    ASSERT_TRUE(longPress(*list, 0));
    chooseDelete();
    navigation->popViewController(false);
    advance(0.5);
  }
  answer();
  EXPECT_EQ(cachedPressureIds(), std::vector<std::string>{"P1"});
}

TEST_F(HistoryList, OfHeartRecordsOfOneSecondWithoutAnIdThePressedOneGoes) {
  // Another application's sample that carries an empty record id: empty is no record id.
  plantForeignCopy("");
  auto reading = [](const std::string& id, int bpm) {
    auto r = listHeart(id, kBase - 100);
    r->qxs_heart_value = bpm;
    return r;
  };
  cache().append(*reading("", 61));
  cache().append(*reading("H1", 62));  // of the same second, with an id of its own
  cache().append(*reading("", 63));
  cache().append(*listHeart("H2", kBase));
  auto list = openList(Type::heart);
  auto values = [&] {
    std::vector<int> out;
    for (const auto& r : cache().heartRecords()) out.push_back(r->qxs_heart_value);
    return out;
  };
  ASSERT_EQ(listedIds(*list), (std::vector<std::string>{"H2", "", "H1", ""}));
  ASSERT_TRUE(longPress(*list, 3));
  chooseDelete();
  ASSERT_TRUE(answerUntil([&] { return list->qxs_dataSource.size() == 3; }));
  EXPECT_FALSE(list->presentedViewController());
  EXPECT_EQ(values(), (std::vector<int>{72, 62, 61}));
  // The one saved first, listed above its twin, goes when it is the one pressed.
  cache().append(*reading("", 64));
  navigation->popViewController(false);
  advance(0.5);
  list = openList(Type::heart);
  ASSERT_EQ(values(), (std::vector<int>{64, 72, 62, 61}));
  ASSERT_TRUE(longPress(*list, 1));
  chooseDelete();
  ASSERT_TRUE(answerUntil([&] { return list->qxs_dataSource.size() == 3; }));
  EXPECT_EQ(values(), (std::vector<int>{64, 72, 62}));
}

TEST_F(HistoryList, ARecordInNoCacheEntryChangesNothing) {
  cache().append(*listPressure("P1", kBase));
  auto list = openList(Type::pressure);
  list->removeCachedRecord(*listPressure("elsewhere", kBase));
  EXPECT_EQ(cachedPressureIds(), std::vector<std::string>{"P1"});
  EXPECT_EQ(listedIds(*list), std::vector<std::string>{"P1"});
}

TEST_F(HistoryList, ADeletionThatCannotBeWrittenKeepsTheRecordAndAsksNothingOfTheHealthStore) {
  records_testing::WriteFaults faults;
  struct Case {
    const char* name;
    Type type;
    int error;
    const char* toast;
  };
  const Case cases[] = {
      {"sugar, full", Type::sugar, ENOSPC, "Could not delete: the phone's storage is full."},
      {"sugar, failing", Type::sugar, EIO,
       "Could not delete: the phone's storage cannot be written."},
      {"BMI, full", Type::bmi, ENOSPC, "Could not delete: the phone's storage is full."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool sugar = c.type == Type::sugar;
    const std::string& key =
        sugar ? records::RecordCache::sugarKey() : records::RecordCache::bmiKey();
    core::UserDefaults::standard()->removeObjectForKey(key);
    if (sugar) {
      ASSERT_NO_FATAL_FAILURE(plantSugarWithHealthCopy());
    } else {
      cache().append(*listBmi(kBase - 100, 60));
      cache().append(*listBmi(kBase, 80));
    }
    auto list = openList(c.type);
    ASSERT_EQ(list->qxs_dataSource.size(), 2u);

    faults.fail(c.error);
    ASSERT_TRUE(longPress(*list, 0));
    chooseDelete();
    answer();
    EXPECT_TRUE(shows(c.toast));
    EXPECT_EQ(list->qxs_dataSource.size(), 2u);
    EXPECT_FALSE(list->isDeleting(*list->qxs_dataSource[0]));
    EXPECT_EQ(journaled(), 0u);
    if (sugar) {
      EXPECT_EQ(listedIds(*list), (std::vector<std::string>{"S2", "S1"}));
      std::vector<std::string> cached;
      for (const auto& r : cache().sugarRecords()) cached.push_back(r->qxs_record_id);
      EXPECT_EQ(cached, (std::vector<std::string>{"S2", "S1"}));
      EXPECT_EQ(ownObjects("S2"), 1u);
    } else {
      ASSERT_EQ(cache().bmiRecords().size(), 2u);
      EXPECT_EQ(cache().bmiRecords()[0]->qxs_weight, 80);
    }
    faults.fail(0);
    EXPECT_EQ(records_testing::recordsOnDisk(key), 2u);
    advance(3);

    // Delete may be chosen again, and now it goes.
    ASSERT_TRUE(longPress(*list, 0));
    chooseDelete();
    EXPECT_TRUE(answerUntil([&] { return list->qxs_dataSource.size() == 1; }));
    EXPECT_EQ(records_testing::recordsOnDisk(key), 1u);
    if (sugar) {
      EXPECT_EQ(ownObjects("S2"), 0u);
    }
    navigation->popViewController(false);
    advance(0.5);
  }
}

// A deletion refused for want of space says so, whichever store was full: the settings, where
// the deletion is written first, or the health store, whose copy then stays. The row stays too,
// and Delete goes through once there is room.
TEST_F(HistoryList, ADeletionRefusedForWantOfSpaceSaysSoWhicheverStoreIsFull) {
  for (const bool healthStoreFull : {false, true}) {
    SCOPED_TRACE(healthStoreFull ? "the health store is full" : "the settings' disk is full");
    core::UserDefaults::standard()->removeObjectForKey(records::RecordCache::sugarKey());
    ASSERT_NO_FATAL_FAILURE(plantSugarWithHealthCopy());
    auto list = openList(Type::sugar);
    ASSERT_EQ(listedIds(*list), (std::vector<std::string>{"S2", "S1"}));

    {
      records_testing::WriteFaults settings;
      std::optional<healthstore::testing::FullDisk> health;
      if (healthStoreFull) {
        health.emplace();
        ASSERT_TRUE(health->active());
      } else {
        settings.fail(ENOSPC);
      }
      ASSERT_TRUE(longPress(*list, 0));
      chooseDelete();
      EXPECT_TRUE(
          answerUntil([&] { return shows("Could not delete: the phone's storage is full."); }));
      EXPECT_FALSE(shownAlert(*list)) << "no alert of the health store's";
      EXPECT_EQ(listedIds(*list), (std::vector<std::string>{"S2", "S1"}));
      EXPECT_FALSE(list->isDeleting(*list->qxs_dataSource[0]));
      EXPECT_EQ(journaled(), 0u);
    }
    EXPECT_EQ(ownObjects("S2"), 1u);
    EXPECT_EQ(records_testing::recordsOnDisk(records::RecordCache::sugarKey()), 2u);
    advance(3);

    ASSERT_TRUE(longPress(*list, 0));
    chooseDelete();
    EXPECT_TRUE(answerUntil([&] { return list->qxs_dataSource.size() == 1; }));
    EXPECT_EQ(ownObjects("S2"), 0u);
    EXPECT_EQ(records_testing::recordsOnDisk(records::RecordCache::sugarKey()), 1u);
    navigation->popViewController(false);
    advance(0.5);
  }
}

}  // namespace
