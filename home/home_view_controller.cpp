/*
 * Drives a single-section list whose order lives in qxs_cellListTypes: sizes, cells and taps are
 * all looked up there by index. Records are read from the cache when the screen is about to
 * appear, and a health sync or a notification then rebuilds the list and reloads the cells on the
 * main queue. Cells hand their taps back through closures that hold the screen weakly, or through
 * didSelectItemAt. Where a kind has no records yet, the tap leads to its entry screen instead of
 * its history.
 */
#include "home/home_view_controller.h"

#include <string>

#include "activity/apple_health_authorization_view_controller.h"
#include "activity/apple_health_connect_cell.h"
#include "activity/apple_health_settings_guide_view_controller.h"
#include "activity/home_health_metric_cell.h"
#include "activity/sleep_detail_view_controller.h"
#include "activity/step_detail_view_controller.h"
#include "basics/design_style.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "health/health_kit_manager.h"
#include "home/apple_health_connection.h"
#include "home/food_view_controller.h"
#include "home/home_food_cell.h"
#include "home/home_health_cell.h"
#include "home/home_heart_cell.h"
#include "home/home_param_cell.h"
#include "home/setting_view_controller.h"
#include "measure/add_bmi_view_controller.h"
#include "measure/add_heart_view_controller.h"
#include "measure/add_pressure_view_controller.h"
#include "measure/add_sugar_view_controller.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/value.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "records/record_cache.h"
#include "results/heart_result_view_controller.h"
#include "results/history_list_view_controller.h"
#include "selftests/do_test_view_controller.h"
#include "selftests/test_cell.h"
#include "services/firebase_remote.h"
#include "services/upload_point.h"
#include "ui/app_routes.h"
#include "ui/evaluate_alert_view.h"

using design_style::scaled;
using Kind = Tavrillon_HealthCellType;
using Point = Tavrillon_UploadPointType_QX;

namespace {

constexpr const char* kHomePosition = "home";

// Reads the connection at the moment of the call, so an event carries the state of the time it is
// sent and not that of the last rebuild.
core::Value connectionParams() {
  return core::Value{{"is_connected", isAppleHealthFullyConnected() ? "1" : "0"}};
}

// The flag is fixed at "0" because the card these events belong to is listed only while the
// connection is not complete.
core::Value connectCardParams() {
  return core::Value{{"position", kHomePosition}, {"is_connected", "0"}};
}

template <class T>
std::shared_ptr<T> newest(const std::vector<std::shared_ptr<T>>& records) {
  // Takes the first element without comparing dates, so the lists have to come newest first. An
  // empty list gives a null pointer, which the cards treat as no record.
  return records.empty() ? nullptr : records.front();
}

}  // namespace

Tavrillon_HomeViewController::Tavrillon_HomeViewController()
    : qxs_healthRefreshControl(views::RefreshControl::make()) {}

// The list of kinds is built before the collection view exists, so the data source has its rows
// when it is first asked. The record lists are filled later, in viewWillAppear.
void Tavrillon_HomeViewController::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  Tavrillon_FirebaseRemote::shared()->saveLayoutAssignment();
  Tavrillon_UploadPoint_QX::track(Point::first_page_show);
  showRatingPrompt();
  rebuildCellList();
  setupCollectionView();

  // The notification centre keeps the closure, and a strong pointer in it would keep the screen
  // alive as long as the observer is registered. Both notifications share one handler, which
  // rereads the state and does not need to know which of them arrived.
  auto weak = weakAs<Tavrillon_HomeViewController>();
  auto observe = [weak](const core::Notification&) {
    if (auto screen = weak.lock()) screen->qxs_healthAuthorizationDidChange();
  };
  auto& center = core::NotificationCenter::defaultCenter();
  authorizationObserver_ = center.addObserver(
      Tavrillon_HealthKitManager_QX::authorizationDidChangeNotification(), nullptr, observe);
  dataObserver_ = center.addObserver(Tavrillon_HealthKitManager_QX::dataDidChangeNotification(),
                                     nullptr, observe);

  requestAppTrackingAuthorization();
}

void Tavrillon_HomeViewController::setupCollectionView() {
  auto layout = views::CollectionViewFlowLayout::make();
  layout->setMinimumLineSpacing(scaled(16));
  layout->setMinimumInteritemSpacing(scaled(11));
  layout->setSectionInset({0, scaled(16), scaled(120), scaled(16)});
  collectionView = views::CollectionView::make({}, layout);
  collectionView->setBackgroundColor(backgroundGrey());
  // This needs the screen to be owned by a shared pointer already, so the method cannot be moved
  // into the constructor.
  auto self = std::static_pointer_cast<Tavrillon_HomeViewController>(shared_from_this());
  collectionView->setDelegate(std::static_pointer_cast<views::CollectionViewDelegate>(self));
  collectionView->setDataSource(std::static_pointer_cast<views::CollectionViewDataSource>(self));
  // The heart card adds the bar height to its own size and places its title by it. An automatic
  // inset would push the content down a second time.
  collectionView->setContentInsetAdjustmentBehavior(views::ContentInsetAdjustmentBehavior::never);

  // Each identifier dequeued in cellForItemAt has to be registered here first. Steps and sleep
  // share one cell class, and so do stress and HRV, which makes seven classes for nine kinds.
  collectionView->registerCell<Tavrillon_Home_HeartCell>(
      Tavrillon_Home_HeartCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_Home_HealthCell>(
      Tavrillon_Home_HealthCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_AppleHealthConnectCell>(
      Tavrillon_AppleHealthConnectCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_HomeHealthMetricCell>(
      Tavrillon_HomeHealthMetricCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_Home_ParamCell>(
      Tavrillon_Home_ParamCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_Home_FoodCell>(Tavrillon_Home_FoodCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_TestCell>(Tavrillon_TestCell::kReuseIdentifier);

  auto weak = weakAs<Tavrillon_HomeViewController>();
  // The screen owns the refresh control, so a strong pointer in its action would close a cycle.
  qxs_healthRefreshControl->addAction(views::control_event::valueChanged, [weak](views::Control&) {
    if (auto screen = weak.lock()) screen->qxs_refreshHealthData();
  });
  collectionView->setRefreshControl(qxs_healthRefreshControl);
  view()->addSubview(collectionView);
  collectionView->makeConstraints(
      [](views::ConstraintMaker& make) { make.edges.equalToSuperview(); });
}

// Reads all four record lists anew on each appearance, so an entry added or deleted on another
// screen shows up on the way back. The cards are drawn from the cache at once and do not wait for
// the health sync.
void Tavrillon_HomeViewController::viewWillAppear(bool animated) {
  Tavrillon_BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, true);
  const auto cache = records::RecordCache::standard();
  qxs_health_heartModels = cache.heartRecords();
  qxs_health_pressureModels = cache.pressureRecords();
  qxs_health_sugarModels = cache.sugarRecords();
  qxs_health_bmiModels = cache.bmiRecords();
  rebuildCellList();
  // Needed even when the list of kinds has not changed, because the records behind the cards may
  // have.
  if (collectionView) collectionView->reloadData();

  if (Tavrillon_HealthKitManager_QX::isConnected()) {
    auto weak = weakAs<Tavrillon_HomeViewController>();
    // The result is ignored: the cards are reloaded whether the sync worked or not. The reload is
    // sent to the main queue because it touches views, and the pointer is locked there and not
    // earlier, as the screen may be gone by then.
    Tavrillon_HealthKitManager_QX::shared()->sync([weak](auto) {
      core::DispatchQueue::main()->async([weak] {
        if (auto screen = weak.lock()) screen->reloadList(false);
      });
    });
  }
}

void Tavrillon_HomeViewController::viewDidAppear(bool animated) {
  Tavrillon_BaseViewController::viewDidAppear(animated);
  if (isViewLoaded() && collectionView) reloadList(true);
}

// The list is rebuilt before the reload because the data source answers from it. It is rebuilt
// even without a collection view, which then finds it ready. Passing true also discards the
// computed layout; the sync callbacks pass false and leave it alone.
void Tavrillon_HomeViewController::reloadList(bool invalidateLayout) {
  rebuildCellList();
  if (!collectionView) return;
  collectionView->reloadData();
  if (invalidateLayout) collectionView->collectionViewLayout()->invalidateLayout();
}

// Produces eight kinds in a fixed order, or nine with the connect card in third place while the
// connection is not complete.
void Tavrillon_HomeViewController::rebuildCellList() {
  std::vector<Kind> list = {Kind::qxs_home_heart, Kind::qxs_home_pressure};
  if (!isAppleHealthFullyConnected()) {
    // Sits before the comparison below, so it is sent at each rebuild that lists the connect card,
    // unlike the step and sleep events.
    Tavrillon_UploadPoint_QX::track(Point::connect_apple_show, connectCardParams());
    list.push_back(Kind::qxs_home_apple_health);
  }
  list.insert(list.end(), {Kind::qxs_home_steps, Kind::qxs_home_sleep, Kind::qxs_home_stress,
                           Kind::qxs_home_hrv, Kind::qxs_home_food, Kind::qxs_home_topic});
  // With an unchanged list nothing more is reported. The connect card coming or going changes the
  // list, so the step and sleep events are then sent again with the new connection state.
  if (list == qxs_cellListTypes) return;
  Tavrillon_UploadPoint_QX::track(Point::step_show, connectionParams());
  Tavrillon_UploadPoint_QX::track(Point::sleep_show, connectionParams());
  qxs_cellListTypes = std::move(list);
}

// Unlike viewWillAppear, this starts the sync without asking whether there is a connection. The
// spinner is stopped in the callback whatever the result, so a sync that brought nothing does not
// leave it turning.
void Tavrillon_HomeViewController::qxs_refreshHealthData() {
  auto weak = weakAs<Tavrillon_HomeViewController>();
  Tavrillon_HealthKitManager_QX::shared()->sync([weak](auto) {
    core::DispatchQueue::main()->async([weak] {
      auto screen = weak.lock();
      if (!screen) return;
      screen->qxs_healthRefreshControl->endRefreshing();
      screen->reloadList(false);
    });
  });
}

void Tavrillon_HomeViewController::qxs_healthAuthorizationDidChange() {
  auto weak = weakAs<Tavrillon_HomeViewController>();
  // The work is queued on the main queue instead of relying on the thread that posted the
  // notification. The checks run inside the queued block, since the screen can go away in between.
  core::DispatchQueue::main()->async([weak] {
    auto screen = weak.lock();
    if (screen && screen->isViewLoaded() && screen->collectionView) screen->reloadList(true);
  });
}

views::Size Tavrillon_HomeViewController::itemSize(Kind kind) {
  const double width = scaled(370);
  switch (kind) {
    case Kind::qxs_home_heart:
      // The panel and its offset are scaled, 464 + 30 = 494 design units, while the bar height is
      // added as it is. The card lays itself out with the same terms, so they have to change
      // together.
      return {width,
              scaled(Tavrillon_Home_HeartCell::kPanelHeight + Tavrillon_Home_HeartCell::kPanelTop) +
                  navigationBarHeight()};
    case Kind::qxs_home_pressure:
      return {width, scaled(357)};
    case Kind::qxs_home_apple_health:
      return {width, scaled(170)};
    case Kind::qxs_home_steps:
    case Kind::qxs_home_sleep:
      return {width, scaled(154)};
    case Kind::qxs_home_stress:
    case Kind::qxs_home_hrv:
      return {width, scaled(400)};
    case Kind::qxs_home_food:
    case Kind::qxs_home_topic:
      return {width, scaled(425)};
    default:
      // A kind added to the list without a case of its own gets this height.
      return {width, scaled(360)};
  }
}

int Tavrillon_HomeViewController::numberOfItemsInSection(views::CollectionView&, int) {
  return static_cast<int>(qxs_cellListTypes.size());
}

std::optional<views::Size> Tavrillon_HomeViewController::sizeForItemAt(
    views::CollectionView&, views::CollectionViewLayout&, const views::IndexPath& indexPath) {
  // The index is checked while still signed; converted first, -1 would become a huge position. The
  // kind passed for a bad index has no case in itemSize and therefore gets the default height of
  // 360.
  if (indexPath.item < 0 || indexPath.item >= static_cast<int>(qxs_cellListTypes.size()))
    return itemSize(Kind::qxs_result_heart_top);
  return itemSize(qxs_cellListTypes[static_cast<std::size_t>(indexPath.item)]);
}

std::shared_ptr<views::CollectionViewCell> Tavrillon_HomeViewController::cellForItemAt(
    views::CollectionView& collection, const views::IndexPath& indexPath) {
  // A bad index is answered with a blank cell, so the caller gets a cell in every case.
  if (indexPath.item < 0 || indexPath.item >= static_cast<int>(qxs_cellListTypes.size()))
    return std::make_shared<views::CollectionViewCell>();
  const Kind kind = qxs_cellListTypes[static_cast<std::size_t>(indexPath.item)];
  const auto weak = weakAs<Tavrillon_HomeViewController>();
  // Every closure holds the screen weakly and does nothing once it is gone.
  auto route = [weak](void (Tavrillon_HomeViewController::*open)()) {
    // Turns a member function into a closure without arguments. Both captures are copies, so it
    // can outlive this call, and the locked pointer keeps the screen alive while the function
    // runs.
    return [weak, open] {
      if (auto screen = weak.lock()) (screen.get()->*open)();
    };
  };
  using Self = Tavrillon_HomeViewController;

  switch (kind) {
    case Kind::qxs_home_heart: {
      auto cell = collection.dequeueReusableCell<Tavrillon_Home_HeartCell>(
          Tavrillon_Home_HeartCell::kReuseIdentifier, indexPath);
      // A failed dequeue leaves the switch and ends at the blank cell at the bottom, as it does
      // for the other typed cells.
      if (!cell) break;
      cell->configure(newest(qxs_health_heartModels));
      // The blocks are assigned again at each dequeue, because the cell handed out may be new or
      // reused.
      cell->qxs_go_addBtnBlock = route(&Self::openHeartMeasure);
      cell->qxs_go_setBtnBlock = route(&Self::openSetting);
      return cell;
    }
    case Kind::qxs_home_pressure: {
      auto cell = collection.dequeueReusableCell<Tavrillon_Home_HealthCell>(
          Tavrillon_Home_HealthCell::kReuseIdentifier, indexPath);
      if (!cell) break;
      cell->configurePressure(newest(qxs_health_pressureModels));
      cell->configureSugar(newest(qxs_health_sugarModels));
      cell->configureBMI(newest(qxs_health_bmiModels));
      cell->qxs_addPressureBlock = route(&Self::openPressureEntry);
      cell->qxs_addSugarBlock = route(&Self::openSugarEntry);
      cell->qxs_addBMIBlock = route(&Self::openBMIEntry);
      cell->qxs_toPressureBlock = route(&Self::openPressure);
      cell->qxs_toSugarBlock = route(&Self::openSugar);
      cell->qxs_toBMIBlock = route(&Self::openBMI);
      return cell;
    }
    // Returned without any setup: the card has no data, and its tap is handled in didSelectItemAt.
    case Kind::qxs_home_apple_health:
      return collection.dequeueReusableCell(Tavrillon_AppleHealthConnectCell::kReuseIdentifier,
                                            indexPath);
    case Kind::qxs_home_steps:
    case Kind::qxs_home_sleep: {
      auto cell = collection.dequeueReusableCell<Tavrillon_HomeHealthMetricCell>(
          Tavrillon_HomeHealthMetricCell::kReuseIdentifier, indexPath);
      if (!cell) break;
      cell->configure(kind == Kind::qxs_home_sleep, isAppleHealthFullyConnected());
      return cell;
    }
    case Kind::qxs_home_stress:
    case Kind::qxs_home_hrv: {
      auto cell = collection.dequeueReusableCell<Tavrillon_Home_ParamCell>(
          Tavrillon_Home_ParamCell::kReuseIdentifier, indexPath);
      if (!cell) break;
      // Stress and HRV are read from the same newest heart record that the heart card shows; the
      // kind tells the cell which of the two to display.
      cell->configure(newest(qxs_health_heartModels), kind);
      return cell;
    }
    case Kind::qxs_home_food: {
      auto cell = collection.dequeueReusableCell<Tavrillon_Home_FoodCell>(
          Tavrillon_Home_FoodCell::kReuseIdentifier, indexPath);
      if (!cell) break;
      cell->qxs_mainBtnClickBlock = [weak](Tavrillon_FoodModel food) {
        if (auto screen = weak.lock()) screen->openFoodPage(food);
      };
      return cell;
    }
    case Kind::qxs_home_topic: {
      auto cell = collection.dequeueReusableCell<Tavrillon_TestCell>(
          Tavrillon_TestCell::kReuseIdentifier, indexPath);
      if (!cell) break;
      cell->configure({Tavrillon_TestType::Depression, Tavrillon_TestType::Elderly_people},
                      localized("Depression test"));
      cell->qxs_didSelectBlock = [weak](Tavrillon_TestType type) {
        if (auto screen = weak.lock()) screen->startSelfTest(type);
      };
      return cell;
    }
    default:
      break;
  }
  // Reached by a failed dequeue and by kinds that have no case above.
  return std::make_shared<views::CollectionViewCell>();
}

void Tavrillon_HomeViewController::didSelectItemAt(views::CollectionView&,
                                                   const views::IndexPath& indexPath) {
  if (indexPath.item < 0 || indexPath.item >= static_cast<int>(qxs_cellListTypes.size())) return;
  switch (qxs_cellListTypes[static_cast<std::size_t>(indexPath.item)]) {
    case Kind::qxs_home_heart:
      // The same rule as for the other records: with nothing stored a tap starts a measurement,
      // otherwise it opens the history.
      if (qxs_health_heartModels.empty()) {
        openHeartMeasure();
      } else {
        openHistory(Tavrillon_HealthResultType::heart);
      }
      break;
    case Kind::qxs_home_pressure:
      openPressure();
      break;
    case Kind::qxs_home_apple_health:
      Tavrillon_UploadPoint_QX::track(Point::click_connect_apple, connectCardParams());
      // There is no page behind this card, so the argument is null. If the connection has become
      // complete since the list was built, the tap opens nothing.
      openHealthAccess(nullptr);
      break;
    case Kind::qxs_home_steps:
      Tavrillon_UploadPoint_QX::track(Point::click_step, connectionParams());
      // The detail screen is created before the access check and simply released if another screen
      // is opened in its place.
      openHealthAccess(std::make_shared<Tavrillon_StepDetailViewController>());
      break;
    case Kind::qxs_home_sleep:
      Tavrillon_UploadPoint_QX::track(Point::click_sleep, connectionParams());
      openHealthAccess(std::make_shared<Tavrillon_SleepDetailViewController>());
      break;
    case Kind::qxs_home_stress:
      openStressOrHRV(Tavrillon_HealthResultType::stress);
      break;
    case Kind::qxs_home_hrv:
      openStressOrHRV(Tavrillon_HealthResultType::hrv);
      break;
    default:
      // The food and self-test cards act through their own controls.
      break;
  }
}

void Tavrillon_HomeViewController::push(const std::shared_ptr<views::ViewController>& screen) {
  // Outside a navigation controller nothing is opened, and the new screen is released when the
  // caller returns.
  if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
}

void Tavrillon_HomeViewController::openHeartMeasure() {
  auto screen = std::make_shared<Tavrillon_AddHeartViewController>();
  screen->qxs_source = kHomePosition;
  push(screen);
}

void Tavrillon_HomeViewController::openSetting() {
  push(std::make_shared<Tavrillon_SettingViewController>());
}

void Tavrillon_HomeViewController::openPressureEntry() {
  push(std::make_shared<Tavrillon_AddPressureViewController>());
}

void Tavrillon_HomeViewController::openSugarEntry() {
  push(std::make_shared<Tavrillon_AddSugarViewController>());
}

void Tavrillon_HomeViewController::openBMIEntry() {
  push(std::make_shared<Tavrillon_AddBMIViewController>());
}

void Tavrillon_HomeViewController::openHistory(Tavrillon_HealthResultType type) {
  auto screen = std::make_shared<Tavrillon_HistoryListViewController>();
  // Set before the push, so that the screen knows its type by the time it is shown.
  screen->qxs_type = type;
  push(screen);
}

void Tavrillon_HomeViewController::openPressure() {
  // Both the card's selection and the pressure tile's block arrive here, so they follow the same
  // rule. Asking for an entry when the list is empty avoids opening a history with nothing in it.
  if (qxs_health_pressureModels.empty()) return openPressureEntry();
  openHistory(Tavrillon_HealthResultType::pressure);
}

void Tavrillon_HomeViewController::openSugar() {
  if (qxs_health_sugarModels.empty()) return openSugarEntry();
  openHistory(Tavrillon_HealthResultType::sugar);
}

void Tavrillon_HomeViewController::openBMI() {
  if (qxs_health_bmiModels.empty()) return openBMIEntry();
  openHistory(Tavrillon_HealthResultType::bmi);
}

void Tavrillon_HomeViewController::openStressOrHRV(Tavrillon_HealthResultType type) {
  // Has to come before front(), which is undefined on an empty list. Unlike the pressure, sugar
  // and BMI routes, this one opens the result of a single reading, the one shown on the card.
  if (qxs_health_heartModels.empty()) return openHeartMeasure();
  auto screen = std::make_shared<Tavrillon_HeartResultViewController>();
  screen->qxs_type = type;
  screen->qxs_myHeartModel = qxs_health_heartModels.front();
  push(screen);
}

// Goes through three states in order: not connected opens the authorization screen, connected
// without full access opens the settings guide, and full access opens the given screen if there is
// one. The second test relies on the first having ruled out a missing connection.
void Tavrillon_HomeViewController::openHealthAccess(
    const std::shared_ptr<views::ViewController>& connected) {
  // Read at the moment of the tap, not taken from the list.
  if (!Tavrillon_HealthKitManager_QX::isConnected()) {
    push(std::make_shared<Tavrillon_AppleHealthAuthorizationViewController>());
  } else if (Tavrillon_HealthKitManager_QX::shared()->authorizationSnapshot().state !=
             Tavrillon_HealthAuthorizationState_QX::full) {
    push(std::make_shared<Tavrillon_AppleHealthSettingsGuideViewController>());
  } else if (connected) {
    push(connected);
  }
}

void Tavrillon_HomeViewController::startSelfTest(Tavrillon_TestType type) {
  // The event is sent before the test screen is made, so it counts starts and not finished tests.
  // The title goes out as testTitle returns it, without localized().
  Tavrillon_UploadPoint_QX::track(Point::click_test_start,
                                  core::Value{{"title", std::string(testTitle(type))}});
  auto screen = std::make_shared<Tavrillon_DoTestViewController>();
  screen->type = type;
  push(screen);
}

// Title and address both come from the food the card passed along, and both are set before the
// push.
void Tavrillon_HomeViewController::openFoodPage(Tavrillon_FoodModel food) {
  Tavrillon_UploadPoint_QX::track(Point::click_cook);
  auto screen = std::make_shared<Tavrillon_FoodViewController>();
  // The recipe page's title is shown as it stands, not localised.
  screen->setTitle(std::string(foodPageTitle(food)));
  screen->qxs_adressString = foodPageAddress(food);
  push(screen);
}
