#include "results/history_list_view_controller.h"

#include <algorithm>
#include <utility>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "health/health_kit_manager.h"
#include "platform/core/dispatch_queue.h"
#include "platform/views/alert_controller.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "records/durable_write.h"
#include "records/record_cache.h"
#include "records/record_deletion.h"
#include "results/heart_result_trend_cell.h"
#include "results/heart_result_view_controller.h"
#include "results/history_list_bmi_cell.h"
#include "results/history_list_pressure_cell.h"
#include "results/history_list_sugar_cell.h"
#include "results/history_record_count_cell.h"
#include "services/firebase_remote.h"
#include "services/upload_point.h"
#include "ui/toast.h"

using design_style::scaled;
using Type = Tavrillon_HealthResultType;

namespace {

constexpr const char* kHeaderLayout = "vip_function_b_115";
constexpr const char* kAlertTitle = "Apple Health";
constexpr int kHeaderItems = 2;
constexpr double kFailureToastSeconds = 3;

// The name the show event gives the kind; none for the kinds without records.
const char* eventTypeName(Type type) {
  switch (type) {
    case Type::heart:
      return "heart";
    case Type::pressure:
      return "pressure";
    case Type::sugar:
      return "sugar";
    case Type::bmi:
      return "bmi";
    case Type::heartAge:
    case Type::stress:
    case Type::hrv:
      return nullptr;
  }
  return nullptr;
}

// The kinds the application writes to the health store, whose deletion starts there.
bool isInHealthStore(Type type) {
  return type == Type::heart || type == Type::pressure || type == Type::sugar;
}

// What tells one stored record from another, as the cache's deletion matches it: the record id,
// or the time of a record without one.
std::string identityOf(const Tavrillon_MyModelProtocol& record) {
  if (!record.qxs_record_id.empty()) return "id:" + record.qxs_record_id;
  return "time:" + std::to_string(record.qxs_time);
}

// The record as its cache stores it, which tells apart records of one identity that differ.
core::Value storedForm(const Tavrillon_MyModelProtocol& record) {
  if (auto heart = dynamic_cast<const Tavrillon_HeartModel_QX*>(&record))
    return heart->toDictionary();
  if (auto pressure = dynamic_cast<const Tavrillon_PressureModel_QX*>(&record))
    return pressure->toDictionary();
  if (auto sugar = dynamic_cast<const Tavrillon_SugarModel_QX*>(&record))
    return sugar->toDictionary();
  if (auto bmi = dynamic_cast<const Tavrillon_BMIModel_QX*>(&record)) return bmi->toDictionary();
  return {};
}

// The cached records of a kind in their stored order (the cache reads them out newest first).
template <class Model>
std::vector<std::shared_ptr<Tavrillon_MyModelProtocol>> storedOrder(
    const std::vector<std::shared_ptr<Model>>& newestFirst) {
  return {newestFirst.rbegin(), newestFirst.rend()};
}

}  // namespace

bool Tavrillon_HistoryListViewController::showsHeader(Type type) {
  return (type == Type::pressure || type == Type::sugar || type == Type::bmi) &&
         Tavrillon_FirebaseRemote::layoutVariant() == kHeaderLayout;
}

void Tavrillon_HistoryListViewController::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  if (const char* name = eventTypeName(qxs_type)) {
    Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::historyShow,
                                    core::Value{{"type", name}});
  }
  if (qxs_myNav) qxs_myNav->qxs_titleLabel->setText(localized("Histroy"));

  auto layout = views::CollectionViewFlowLayout::make();
  layout->setMinimumLineSpacing(scaled(16));
  layout->setMinimumInteritemSpacing(scaled(16));
  layout->setSectionInset({scaled(30), 0, scaled(50), 0});
  qxs_collectionView = views::CollectionView::make({}, layout);
  qxs_collectionView->setBackgroundColor(gfx::Color::clear());
  auto self = std::static_pointer_cast<Tavrillon_HistoryListViewController>(shared_from_this());
  qxs_collectionView->setDataSource(
      std::static_pointer_cast<views::CollectionViewDataSource>(self));
  qxs_collectionView->setDelegate(std::static_pointer_cast<views::CollectionViewDelegate>(self));
  qxs_collectionView->registerCell<Tavrillon_HistoryList_SugarCell>(
      Tavrillon_HistoryList_SugarCell::kReuseIdentifier);
  qxs_collectionView->registerCell<Tavrillon_HistoryList_PressureCell>(
      Tavrillon_HistoryList_PressureCell::kReuseIdentifier);
  qxs_collectionView->registerCell<Tavrillon_HistoryList_BMICell>(
      Tavrillon_HistoryList_BMICell::kReuseIdentifier);
  qxs_collectionView->registerCell<Tavrillon_HeartResult_TrendCell>(
      Tavrillon_HeartResult_TrendCell::kReuseIdentifier);
  qxs_collectionView->registerCell<Tavrillon_HistoryRecordCountCell>(
      Tavrillon_HistoryRecordCountCell::kReuseIdentifier);
  view()->addSubview(qxs_collectionView);
  qxs_collectionView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight());
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.bottom.equalToSuperview();
  });
}

void Tavrillon_HistoryListViewController::viewWillAppear(bool animated) {
  Tavrillon_BaseViewController::viewWillAppear(animated);
  loadRecords();
}

void Tavrillon_HistoryListViewController::loadRecords() {
  const auto cache = records::RecordCache::standard();
  std::vector<std::shared_ptr<Tavrillon_MyModelProtocol>> records;
  bool hasCache = true;
  switch (qxs_type) {
    case Type::heart:
      // A row shows a value of its measurement; the readings are read when one is opened.
      records = storedOrder(cache.heartRecordsWithoutReadings());
      break;
    case Type::pressure:
      records = storedOrder(cache.pressureRecords());
      break;
    case Type::sugar:
      records = storedOrder(cache.sugarRecords());
      break;
    case Type::bmi:
      records = storedOrder(cache.bmiRecords());
      break;
    case Type::heartAge:
    case Type::stress:
    case Type::hrv:
      hasCache = false;
      break;
  }
  if (hasCache) {
    // Stable: of two records saved within one second the one saved first stays first.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a->qxs_time > b->qxs_time; });
    qxs_dataSource = std::move(records);
  }
  withoutReadings_.clear();
  if (qxs_type == Type::heart) {
    withoutReadings_.reserve(qxs_dataSource.size());
    for (const auto& record : qxs_dataSource) withoutReadings_.insert(record.get());
  }
  headerCount_ = showsHeader(qxs_type) ? kHeaderItems : 0;
  if (qxs_collectionView) qxs_collectionView->reloadData();
}

std::optional<std::size_t> Tavrillon_HistoryListViewController::recordIndex(
    const views::IndexPath& indexPath) const {
  const int i = indexPath.item - headerCount_;
  if (i < 0 || static_cast<std::size_t>(i) >= qxs_dataSource.size()) return std::nullopt;
  return static_cast<std::size_t>(i);
}

int Tavrillon_HistoryListViewController::numberOfItemsInSection(views::CollectionView&, int) {
  return static_cast<int>(qxs_dataSource.size()) + headerCount_;
}

std::shared_ptr<views::CollectionViewCell> Tavrillon_HistoryListViewController::cellForItemAt(
    views::CollectionView& collection, const views::IndexPath& indexPath) {
  if (headerCount_ == kHeaderItems && indexPath.item == 0) {
    auto trend = collection.dequeueReusableCell<Tavrillon_HeartResult_TrendCell>(
        Tavrillon_HeartResult_TrendCell::kReuseIdentifier, indexPath);
    trend->configure(qxs_dataSource.empty() ? nullptr : qxs_dataSource.front(), qxs_type);
    trend->qxs_toSeeAllBtn->setHidden(true);
    trend->qxs_arrowIMG->setHidden(true);
    return trend;
  }
  if (headerCount_ == kHeaderItems && indexPath.item == 1) {
    auto count = collection.dequeueReusableCell<Tavrillon_HistoryRecordCountCell>(
        Tavrillon_HistoryRecordCountCell::kReuseIdentifier, indexPath);
    count->configure(qxs_dataSource.size());
    return count;
  }
  const auto index = recordIndex(indexPath);
  if (!index) return std::make_shared<views::CollectionViewCell>();
  const auto& record = qxs_dataSource[*index];
  switch (qxs_type) {
    case Type::heart:
    case Type::sugar: {
      auto row = collection.dequeueReusableCell<Tavrillon_HistoryList_SugarCell>(
          Tavrillon_HistoryList_SugarCell::kReuseIdentifier, indexPath);
      row->configure(record);
      return row;
    }
    case Type::pressure: {
      auto row = collection.dequeueReusableCell<Tavrillon_HistoryList_PressureCell>(
          Tavrillon_HistoryList_PressureCell::kReuseIdentifier, indexPath);
      row->configure(record);
      return row;
    }
    case Type::bmi: {
      auto row = collection.dequeueReusableCell<Tavrillon_HistoryList_BMICell>(
          Tavrillon_HistoryList_BMICell::kReuseIdentifier, indexPath);
      row->configure(record);
      return row;
    }
    case Type::heartAge:
    case Type::stress:
    case Type::hrv:
      break;
  }
  return std::make_shared<views::CollectionViewCell>();
}

std::optional<views::Size> Tavrillon_HistoryListViewController::sizeForItemAt(
    views::CollectionView&, views::CollectionViewLayout&, const views::IndexPath& indexPath) {
  double height = qxs_type == Type::pressure ? 131 : 118;
  if (headerCount_ == kHeaderItems && indexPath.item == 0) {
    height = qxs_type == Type::pressure ? 448 : qxs_type == Type::bmi ? 432 : 402;
  } else if (headerCount_ == kHeaderItems && indexPath.item == 1) {
    height = 30;
  }
  return views::Size{scaled(370), scaled(height)};
}

void Tavrillon_HistoryListViewController::didSelectItemAt(views::CollectionView&,
                                                          const views::IndexPath& indexPath) {
  const auto index = recordIndex(indexPath);
  if (!index) return;
  const auto& record = qxs_dataSource[*index];
  auto result = std::make_shared<Tavrillon_HeartResultViewController>();
  bool matches = false;
  switch (qxs_type) {
    case Type::heart:
      result->qxs_myHeartModel = std::dynamic_pointer_cast<Tavrillon_HeartModel_QX>(record);
      matches = result->qxs_myHeartModel != nullptr;
      // The same record object, so that what its row showed (its level's text among them) is
      // what the result shows.
      if (matches && withoutReadings_.erase(record.get()) > 0) {
        records::RecordCache::standard().readReadings(*result->qxs_myHeartModel,
                                                      occurrenceOf(*record));
      }
      break;
    case Type::pressure:
      result->qxs_model_pressure = std::dynamic_pointer_cast<Tavrillon_PressureModel_QX>(record);
      matches = result->qxs_model_pressure != nullptr;
      break;
    case Type::sugar:
      result->qxs_model_sugar = std::dynamic_pointer_cast<Tavrillon_SugarModel_QX>(record);
      matches = result->qxs_model_sugar != nullptr;
      break;
    case Type::bmi:
      result->qxs_model_bmi = std::dynamic_pointer_cast<Tavrillon_BMIModel_QX>(record);
      matches = result->qxs_model_bmi != nullptr;
      break;
    case Type::heartAge:
    case Type::stress:
    case Type::hrv:
      break;
  }
  auto navigation = navigationController();
  if (!matches || !navigation) return;
  result->qxs_type = qxs_type;
  result->qxs_source = "history";
  navigation->pushViewController(result, true);
}

std::optional<views::ContextMenuConfiguration>
Tavrillon_HistoryListViewController::contextMenuConfigurationForItemAt(
    views::CollectionView&, const views::IndexPath& indexPath, views::Point) {
  const auto index = recordIndex(indexPath);
  if (!index) return std::nullopt;
  // The menu keeps the pressed record, not its place: the list may reload before Delete is
  // chosen (a late answer of an earlier deletion), and the place may then show another record.
  auto pressed = qxs_dataSource[*index];
  auto weak = weakAs<Tavrillon_HistoryListViewController>();
  views::ContextMenuConfiguration configuration;
  configuration.actionProvider = [weak, pressed](const std::vector<views::MenuAction>&) {
    views::MenuAction remove;
    remove.title = "Delete";
    remove.image = gfx::Image::named("trash");
    remove.attributes = views::menu_attribute::destructive;
    remove.handler = [weak, pressed](const views::MenuAction&) {
      auto self = weak.lock();
      if (!self) return;
      if (auto listed = self->listedRecord(pressed)) self->deleteRecord(listed);
    };
    return std::optional<views::Menu>(views::Menu{"", {std::move(remove)}});
  };
  return configuration;
}

std::shared_ptr<Tavrillon_MyModelProtocol> Tavrillon_HistoryListViewController::listedRecord(
    const std::shared_ptr<Tavrillon_MyModelProtocol>& record) const {
  for (const auto& listed : qxs_dataSource)
    if (listed == record) return listed;
  // Reloaded since: the same stored record read anew. Records of one second without an id share
  // their identity, so their contents decide; records alike in both look the same in the list.
  const std::string identity = identityOf(*record);
  const core::Value form = storedForm(*record);
  for (const auto& listed : qxs_dataSource)
    if (identityOf(*listed) == identity && storedForm(*listed) == form) return listed;
  return nullptr;
}

std::size_t Tavrillon_HistoryListViewController::occurrenceOf(
    const Tavrillon_MyModelProtocol& record) const {
  // Records of one identity are listed in their stored order (they share their time, and the
  // sort keeps the order of equal times), which is the order the cache counts its matches in.
  const std::string identity = identityOf(record);
  std::size_t before = 0;
  for (const auto& listed : qxs_dataSource) {
    if (listed.get() == &record) return before;
    if (identityOf(*listed) == identity) ++before;
  }
  return 0;
}

bool Tavrillon_HistoryListViewController::isDeleting(
    const Tavrillon_MyModelProtocol& record) const {
  return deleting_.contains(identityOf(record));
}

void Tavrillon_HistoryListViewController::deleteRecord(
    const std::shared_ptr<Tavrillon_MyModelProtocol>& record) {
  if (!record) return;
  if (!isInHealthStore(qxs_type)) {
    // BMI records never reach the health store.
    removeCachedRecord(*record);
    return;
  }
  // While it waits, no other record of its identity leaves, so its place among them holds.
  if (!deleting_.insert(identityOf(*record)).second) return;
  auto weak = weakAs<Tavrillon_HistoryListViewController>();
  const Type type = qxs_type;
  // The row stays until the health store has answered: a refusal puts the record back in its
  // list, and the row never went.
  records::RecordDeletions::start(*record, type, occurrenceOf(*record),
                                  [weak, record](const std::optional<std::string>& error,
                                                 std::optional<records::WriteFailure> notWritten) {
                                    if (auto self = weak.lock())
                                      self->deletionAnswered(record, error, notWritten);
                                  });
}

void Tavrillon_HistoryListViewController::deletionAnswered(
    const std::shared_ptr<Tavrillon_MyModelProtocol>& record,
    const std::optional<std::string>& error, std::optional<records::WriteFailure> notWritten) {
  deleting_.erase(identityOf(*record));
  if (notWritten) {
    // The record is back in its list and its row never went; Delete may be chosen again.
    showToast(records::deleteFailureText(*notWritten), view(), kFailureToastSeconds);
    return;
  }
  if (!error) {
    loadRecords();
    return;
  }
  waitingErrors_.push_back(*error);
  showNextError();
}

void Tavrillon_HistoryListViewController::showNextError() {
  if (waitingErrors_.empty() || errorAlert_.lock()) return;
  auto alert = views::AlertController::make(std::string(kAlertTitle), waitingErrors_.front(),
                                            views::AlertControllerStyle::alert);
  waitingErrors_.pop_front();
  auto weak = weakAs<Tavrillon_HistoryListViewController>();
  // The handler runs once the alert has gone, when the next one can be presented.
  alert->addAction(views::AlertAction::make(
      std::string("OK"), views::AlertActionStyle::defaultStyle, [weak](views::AlertAction&) {
        auto self = weak.lock();
        if (!self) return;
        self->errorAlert_.reset();
        self->showNextError();
      }));
  errorAlert_ = alert;
  present(alert, true);
}

void Tavrillon_HistoryListViewController::removeCachedRecord(
    const Tavrillon_MyModelProtocol& record) {
  auto weak = weakAs<Tavrillon_HistoryListViewController>();
  records::RecordDeletions::removeStored(
      record, qxs_type, occurrenceOf(record), [weak](std::optional<records::WriteFailure> failure) {
        auto self = weak.lock();
        if (!self || !failure) return;
        // Put back: its row comes back.
        self->loadRecords();
        showToast(records::deleteFailureText(*failure), self->view(), kFailureToastSeconds);
      });
  loadRecords();
}
