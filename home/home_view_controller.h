#pragma once

#include <memory>
#include <vector>

#include "basics/health_vocabulary.h"
#include "home/food_model.h"
#include "platform/core/notification_center.h"
#include "platform/views/collection_view.h"
#include "platform/views/collection_view_flow_layout.h"
#include "platform/views/scroll_view.h"
#include "records/bmi_model.h"
#include "records/heart_model.h"
#include "records/pressure_model.h"
#include "records/sugar_model.h"
#include "selftests/test_type.h"
#include "ui/base_view_controller.h"

// The home screen, first tab of the tab bar: one column of cards with the newest heart reading,
// the newest blood pressure, sugar and BMI, the Apple Health invitation while the connection is
// not complete, the steps and sleep cards, the stress and HRV cards, the food card and the
// depression self-tests. It re-reads the record caches each time it comes into view, syncs
// with Apple Health while connected, rebuilds its list when the connection or the health data
// change, reports which health cards are shown and tapped, and routes every tap. Main thread
// only; the health notifications and sync completions are moved to the main queue first.
class Tavrillon_HomeViewController : public Tavrillon_BaseViewController,
                                     public views::CollectionViewDataSource,
                                     public views::CollectionViewDelegateFlowLayout {
 public:
  Tavrillon_HomeViewController();
  const char* className() const override { return "Tavrillon_HomeViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  void setupCollectionView();
  // Builds the card list, sends its events and keeps it; the caller reloads.
  void rebuildCellList();
  // The refresh control's action.
  void qxs_refreshHealthData();
  // Either health notification, on any thread.
  void qxs_healthAuthorizationDidChange();

  // A card's size, in points.
  static views::Size itemSize(Tavrillon_HealthCellType kind);

  int numberOfItemsInSection(views::CollectionView&, int section) override;
  std::shared_ptr<views::CollectionViewCell> cellForItemAt(views::CollectionView&,
                                                           const views::IndexPath&) override;
  std::optional<views::Size> sizeForItemAt(views::CollectionView&, views::CollectionViewLayout&,
                                           const views::IndexPath&) override;
  void didSelectItemAt(views::CollectionView&, const views::IndexPath&) override;

  std::shared_ptr<views::CollectionView> collectionView;
  std::shared_ptr<views::RefreshControl> qxs_healthRefreshControl;
  std::vector<Tavrillon_HealthCellType> qxs_cellListTypes;
  // Newest first, as loaded when the screen last came into view.
  std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>> qxs_health_heartModels;
  std::vector<std::shared_ptr<Tavrillon_PressureModel_QX>> qxs_health_pressureModels;
  std::vector<std::shared_ptr<Tavrillon_SugarModel_QX>> qxs_health_sugarModels;
  std::vector<std::shared_ptr<Tavrillon_BMIModel_QX>> qxs_health_bmiModels;

  // What the cards' closures and taps open.
  void openHeartMeasure();
  void openSetting();
  void openPressureEntry();
  void openSugarEntry();
  void openBMIEntry();
  // The kind's history while it has records, else its entry screen.
  void openPressure();
  void openSugar();
  void openBMI();
  void startSelfTest(Tavrillon_TestType type);
  // The food card's choice: event 31, then the food's recipe page.
  void openFoodPage(Tavrillon_FoodModel food);

 private:
  // Pushed, animated, onto the screen's navigation controller; nothing without one.
  void push(const std::shared_ptr<views::ViewController>& screen);
  void openHistory(Tavrillon_HealthResultType type);
  void openStressOrHRV(Tavrillon_HealthResultType type);
  // The connect, steps and sleep cards' taps: the access request, the settings guide or, when
  // fully connected, `connected` (which may be none).
  void openHealthAccess(const std::shared_ptr<views::ViewController>& connected);
  // Rebuilds the list, reloads and, when asked, invalidates the layout.
  void reloadList(bool invalidateLayout);

  core::ObserverToken authorizationObserver_;
  core::ObserverToken dataObserver_;
};
