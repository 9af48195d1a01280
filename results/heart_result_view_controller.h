#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basics/health_vocabulary.h"
#include "platform/core/notification_center.h"
#include "platform/views/button.h"
#include "platform/views/collection_view.h"
#include "platform/views/collection_view_flow_layout.h"
#include "records/bmi_model.h"
#include "records/heart_assessment.h"
#include "records/heart_model.h"
#include "records/pressure_model.h"
#include "records/sugar_model.h"
#include "ui/base_view_controller.h"

// The measure action of a heart-score card: while `screen` is there, "click_heart_score" and the
// measuring screen of the challenge pushed on its navigation controller; nothing once it is gone.
std::function<void()> heartScoreMeasureAction(std::weak_ptr<views::ViewController> screen);

// The result screen of one stored record: a column of cards chosen by the record's type and the
// card-layout setting, the question button with the sources pop-up, and a back action that
// returns to the lowest history list in the stack, else to the root. The opener sets qxs_type,
// the record of that type and qxs_source before pushing it. It reloads its cards as it appears,
// when a health sync ends and when health data change; requests that come while a reload waits
// join it. Main thread only, except that sync completions and change notifications may arrive on
// any thread.
class Tavrillon_HeartResultViewController : public Tavrillon_BaseViewController,
                                            public views::CollectionViewDataSource,
                                            public views::CollectionViewDelegateFlowLayout {
 public:
  const char* className() const override { return "Tavrillon_HeartResultViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // To the lowest history list in the stack, else to the root; no rating count.
  void backAction() override;

  Tavrillon_HealthResultType qxs_type = Tavrillon_HealthResultType::sugar;
  std::shared_ptr<Tavrillon_HeartModel_QX> qxs_myHeartModel =
      std::make_shared<Tavrillon_HeartModel_QX>();
  std::shared_ptr<Tavrillon_PressureModel_QX> qxs_model_pressure =
      std::make_shared<Tavrillon_PressureModel_QX>();
  std::shared_ptr<Tavrillon_SugarModel_QX> qxs_model_sugar =
      std::make_shared<Tavrillon_SugarModel_QX>();
  std::shared_ptr<Tavrillon_BMIModel_QX> qxs_model_bmi = std::make_shared<Tavrillon_BMIModel_QX>();
  // Where the screen was opened from; reported with a heart result's opening event only.
  std::string qxs_source;
  // The cards, in order; chosen once as the view loads.
  std::vector<Tavrillon_HealthCellType> qxs_dataSource_types = {
      Tavrillon_HealthCellType::qxs_result_heart_top,
      Tavrillon_HealthCellType::qxs_result_heart_ekg,
      Tavrillon_HealthCellType::qxs_result_heart_hrv,
      Tavrillon_HealthCellType::qxs_result_heart_stress,
      Tavrillon_HealthCellType::qxs_result_trend,
      Tavrillon_HealthCellType::qxs_result_compare};
  std::shared_ptr<views::CollectionView> collectionView;
  std::shared_ptr<views::Button> qxs_rightButton;

  // The English title of a result type, before localisation.
  static const char* resultTitle(Tavrillon_HealthResultType type);
  // The card list of a result type under a layout setting, before the inserted cards.
  static std::vector<Tavrillon_HealthCellType> baseCardTypes(Tavrillon_HealthResultType type,
                                                             const std::string& layoutVariant);
  // Whether the type's result offers the sources pop-up.
  static bool hasQuestionButton(Tavrillon_HealthResultType type);
  // The type the sources pop-up is opened with: a heart result with a heart age shows heartAge.
  Tavrillon_HealthResultType alertType() const;

  void setupUI();
  void setupDataSourceTypes();
  void qxs_healthDataDidChange();
  void qxs_rightButtonClick();
  void openReferenceSource(Tavrillon_HealthResultType type);
  void openHistoryList();
  void syncDidFinish();

  int numberOfItemsInSection(views::CollectionView&, int section) override;
  std::shared_ptr<views::CollectionViewCell> cellForItemAt(views::CollectionView&,
                                                           const views::IndexPath&) override;
  std::optional<views::Size> sizeForItemAt(views::CollectionView&, views::CollectionViewLayout&,
                                           const views::IndexPath&) override;
  // The size of a card of this screen's record.
  views::Size cardSize(Tavrillon_HealthCellType kind) const;

  // Reloads done since the view loaded, each over freshly read caches.
  int reloadCount() const { return reloads_; }

 private:
  // Shared with the closures that ask for a reload from other threads, so that they never need
  // the screen itself there.
  struct ReloadGate {
    std::atomic<bool> queued{false};
  };
  // A reload on the main queue, unless one is already waiting there. Safe on any thread.
  static void requestReload(const std::shared_ptr<ReloadGate>& gate,
                            const std::weak_ptr<Tavrillon_HeartResultViewController>& screen);
  void reload();
  // The heart-score assessment the score card is sized by and shows; drawn once per reload, so
  // that both see the same text.
  const Tavrillon_HeartAssessment_Result& scoreAssessment() const;
  // Sends the opening events after the card list (event 111 comes with the list).
  void sendOpeningEvents();

  std::shared_ptr<ReloadGate> reloadGate_ = std::make_shared<ReloadGate>();
  core::ObserverToken dataObserver_;
  mutable std::optional<Tavrillon_HeartAssessment_Result> scoreAssessment_;
  int reloads_ = 0;
};
