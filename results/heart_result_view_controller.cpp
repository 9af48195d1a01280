/*
 * Turns one stored health record into a scrolling column of cards. The card list is settled once,
 * as the view loads, from the record's type, the remote layout setting and the heart record's
 * flags; later reloads run over that same list. The collection view then asks for a size and a
 * cell per position, and both answers switch on the same kind, so a new kind needs a case in
 * cardSize(), a case in cellForItemAt() and a registered cell class. Requests for a reload from
 * syncs and data changes pass through a shared gate to the main queue, while viewWillAppear()
 * reloads directly.
 */
#include "results/heart_result_view_controller.h"

#include <cstdio>
#include <iostream>

#include "basics/design_style.h"
#include "basics/key.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "health/health_kit_manager.h"
#include "platform/core/dispatch_queue.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "records/heart_assessment.h"
#include "results/advice_height.h"
#include "results/heart_result_age_cell.h"
#include "results/heart_result_bmi_cell.h"
#include "results/heart_result_compare_cell.h"
#include "results/heart_result_ekg_cell.h"
#include "results/heart_result_heart_cell.h"
#include "results/heart_result_param_cell.h"
#include "results/heart_result_pressure_cell.h"
#include "results/heart_result_trend_cell.h"
#include "results/heart_score_cell.h"
#include "results/history_list_view_controller.h"
#include "results/question_alert_view.h"
#include "services/firebase_remote.h"
#include "services/upload_point.h"
#include "ui/app_routes.h"
#include "ui/web_view_controller.h"

using design_style::scaled;
using Kind = Tavrillon_HealthCellType;
using Type = Tavrillon_HealthResultType;

namespace {

constexpr const char* kPlainCell = "UICollectionViewCell";
// The two layout names are matched as whole strings. A setting equal to neither gets the default
// card order, yet still lets the heart age card in, because setupDataSourceTypes() tests for "not
// the original" there.
constexpr const char* kLayoutOriginal = "vip_function_original_115";
constexpr const char* kLayoutB = "vip_function_b_115";
constexpr std::int64_t kScoreChallengeDone = 3;
// Unscaled, like the other card measures here; it goes through scaled() where a size is built.
constexpr double kCardWidth = 370;

// Asked both when the score card is inserted and when its completion event is sent, so the two
// follow the same threshold: an index of 2 gives neither, 3 or more can give both.
bool challengeDone() {
  return Tavrillon_Key_QX::heartScoreIndex() >= kScoreChallengeDone;
}

// Writes the separator before every value but the first, so {72, 80} becomes "[72, 80]" and an
// empty list "[]".
std::string valuesText(const std::vector<int>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i)
    out += (i ? ", " : "") + std::to_string(values[i]);
  return out + "]";
}

std::string numberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

// The tap is counted before the route and the navigation controller are looked up, so it is
// reported even when there is no screen to push.
std::function<void()> heartScoreMeasureAction(std::weak_ptr<views::ViewController> screen) {
  // The card stores this closure and the screen holds the collection view that shows the card; a
  // strong capture here could keep the screen alive through its own cell.
  return [screen = std::move(screen)] {
    auto shown = screen.lock();
    if (!shown) return;
    Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::click_heart_score);
    const auto& make = appRoutes().makeHeartScoreMeasurement;
    auto navigation = shown->navigationController();
    if (make && navigation) navigation->pushViewController(make(), true);
  };
}

// The text serves twice: as the key given to localized() for the title bar, and untranslated as
// the title of the reference page. A value outside the listed types gives an empty string, not
// null.
const char* Tavrillon_HeartResultViewController::resultTitle(Type type) {
  switch (type) {
    case Type::heart:
      return "Heart Rate";
    case Type::heartAge:
      return "Heart Age";
    case Type::stress:
      return "Stress Level";
    case Type::hrv:
      return "HRV";
    case Type::pressure:
      return "Blood Pressure";
    case Type::sugar:
      return "Blood Sugar";
    case Type::bmi:
      return "BMI";
  }
  return "";
}

std::vector<Kind> Tavrillon_HeartResultViewController::baseCardTypes(
    Type type, const std::string& layoutVariant) {
  // Anything but the B name counts as the default layout. Just pressure and sugar look at this
  // flag, and there it moves the compare card ahead of the trend card.
  const bool b = layoutVariant == kLayoutB;
  switch (type) {
    case Type::heart:
      return {Kind::qxs_result_heart_top, Kind::qxs_result_heart_ekg,    Kind::qxs_result_compare,
              Kind::qxs_result_heart_hrv, Kind::qxs_result_heart_stress, Kind::qxs_result_trend};
    case Type::heartAge:
      return {Kind::qxs_result_heart_top,    Kind::qxs_result_heart_ekg, Kind::qxs_result_heart_hrv,
              Kind::qxs_result_heart_stress, Kind::qxs_result_trend,     Kind::qxs_result_compare};
    // The compare card has nothing to compare a stress or HRV value with: it would show its
    // built-in blood-pressure chart as if it were the user's, so these lists go without it.
    case Type::stress:
      return {Kind::qxs_result_stress_top, Kind::qxs_result_trend};
    case Type::hrv:
      return {Kind::qxs_result_hrv_top, Kind::qxs_result_trend};
    case Type::pressure:
      if (b)
        return {Kind::qxs_result_pressure_top, Kind::qxs_result_compare, Kind::qxs_result_trend};
      return {Kind::qxs_result_pressure_top, Kind::qxs_result_trend, Kind::qxs_result_compare};
    case Type::sugar:
      if (b) return {Kind::qxs_result_sugar_top, Kind::qxs_result_compare, Kind::qxs_result_trend};
      return {Kind::qxs_result_sugar_top, Kind::qxs_result_trend, Kind::qxs_result_compare};
    case Type::bmi:
      return {Kind::qxs_result_bmi_top, Kind::qxs_result_trend};
  }
  // Reached by a value outside the listed types; the screen then has no cards. Code that inserts
  // at a fixed position relies on the heart list not being empty.
  return {};
}

bool Tavrillon_HeartResultViewController::hasQuestionButton(Type type) {
  return type != Type::stress && type != Type::hrv;
}

// A heart record with an age of 0 or less keeps the plain heart pop-up; with an age of, say, 42 it
// gets the heart age one. The other types pass through unchanged.
Type Tavrillon_HeartResultViewController::alertType() const {
  if (qxs_type != Type::heart) return qxs_type;
  return qxs_myHeartModel->qxs_heart_age > 0 ? Type::heartAge : Type::heart;
}

// The order matters: setupUI() creates the title bar's button, which setupDataSourceTypes() then
// hides or shows, and that step may also replace the title setupUI() wrote. The opening events go
// last, after the event that comes with the heart age card.
void Tavrillon_HeartResultViewController::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  setupUI();
  setupDataSourceTypes();
  // The closure owns a share of the gate and a weak link to the screen, so a notice that arrives
  // as the screen goes away still finds a valid flag to set.
  const auto gate = reloadGate_;
  const auto weak = weakAs<Tavrillon_HeartResultViewController>();
  // Posted on the sync's threads: only a reload is asked for there, and the screen is not
  // touched, so that it never ends on another thread.
  dataObserver_ = core::NotificationCenter::defaultCenter().addObserver(
      Tavrillon_HealthKitManager_QX::dataDidChangeNotification(), nullptr,
      [gate, weak](const core::Notification&) { requestReload(gate, weak); });
  sendOpeningEvents();
}

void Tavrillon_HeartResultViewController::setupUI() {
  const auto grey = backgroundGrey();
  view()->setBackgroundColor(grey);
  const auto weak = weakAs<Tavrillon_HeartResultViewController>();
  // Without a title bar there is no question button either, and qxs_rightButton stays null; later
  // code checks it before use.
  if (qxs_myNav) {
    qxs_myNav->setBackgroundColor(grey);
    qxs_myNav->qxs_titleLabel->setText(localized(resultTitle(qxs_type)));
    qxs_rightButton = qxs_myNav->addQuestionButton([weak] {
      if (auto screen = weak.lock()) screen->qxs_rightButtonClick();
    });
  }

  auto layout = views::CollectionViewFlowLayout::make();
  layout->setScrollDirection(views::ScrollDirection::vertical);
  layout->setMinimumLineSpacing(scaled(16));
  layout->setMinimumInteritemSpacing(scaled(16));
  layout->setSectionInset({scaled(16), 0, scaled(20), 0});
  collectionView = views::CollectionView::make({}, layout);
  collectionView->setBackgroundColor(grey);
  collectionView->registerCell<Tavrillon_HeartResult_HeartCell>(
      Tavrillon_HeartResult_HeartCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_HeartResult_EKGCell>(
      Tavrillon_HeartResult_EKGCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_HeartResult_ParamCell>(
      Tavrillon_HeartResult_ParamCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_HeartScoreCell>(
      Tavrillon_HeartScoreCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_HeartResult_TrendCell>(
      Tavrillon_HeartResult_TrendCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_HeartResult_CompareCell>(
      Tavrillon_HeartResult_CompareCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_HeartResult_AgeCell>(
      Tavrillon_HeartResult_AgeCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_HeartResult_PressureCell>(
      Tavrillon_HeartResult_PressureCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_HeartResult_BMICell>(
      Tavrillon_HeartResult_BMICell::kReuseIdentifier);
  // The fallback for positions outside the list and for kinds that cellForItemAt() has no case
  // for. It must stay registered, since those paths dequeue it by this name.
  collectionView->registerCell<views::CollectionViewCell>(kPlainCell);
  // shared_from_this() needs the screen to be owned by a shared_ptr already, so the view can't be
  // loaded for a screen made on the stack or held by a plain pointer.
  auto self = std::static_pointer_cast<Tavrillon_HeartResultViewController>(shared_from_this());
  collectionView->setDataSource(std::static_pointer_cast<views::CollectionViewDataSource>(self));
  collectionView->setDelegate(std::static_pointer_cast<views::CollectionViewDelegate>(self));
  view()->addSubview(collectionView);
  // The top edge is pushed down by the bar's height whether or not qxs_myNav exists; the other
  // three edges meet the parent view.
  collectionView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight());
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.bottom.equalToSuperview();
  });
}

// Starts from the base list and changes it for heart results alone. Both insertions count
// positions from the front, so the heart age card has to go in before the score card.
void Tavrillon_HeartResultViewController::setupDataSourceTypes() {
  const std::string variant = Tavrillon_FirebaseRemote::layoutVariant();
  qxs_dataSource_types = baseCardTypes(qxs_type, variant);
  if (qxs_rightButton) qxs_rightButton->setHidden(!hasQuestionButton(qxs_type));
  // The flags below belong to the heart record, which says nothing about the cards of another
  // type.
  if (qxs_type != Type::heart) return;
  // In the original layout the heart age card is left out even when the record has the flag, and
  // the title stays "Heart Rate".
  if (variant != kLayoutOriginal && qxs_myHeartModel->qxs_isAge) {
    if (qxs_myNav) qxs_myNav->qxs_titleLabel->setText(localized("Heart Age"));
    qxs_dataSource_types.insert(qxs_dataSource_types.begin(), Kind::qxs_result_Age);
    Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::heart_age_result_show,
                                    core::Value{{"position", "details"}});
  }
  // Position 1 puts the score right after whatever leads the list. With the age card in, the order
  // begins age, score, heart top; without it, heart top, score, then the next base card. The step
  // needs at least one card in the list, which the heart list guarantees.
  if (qxs_myHeartModel->qxs_isScore && challengeDone())
    qxs_dataSource_types.insert(qxs_dataSource_types.begin() + 1, Kind::qxs_result_heart_score);
}

void Tavrillon_HeartResultViewController::sendOpeningEvents() {
  using Point = Tavrillon_UploadPointType_QX;
  switch (qxs_type) {
    case Type::heart:
      Tavrillon_UploadPoint_QX::track(Point::heart_result_show,
                                      core::Value{{"position", qxs_source}});
      break;
    case Type::pressure:
      Tavrillon_UploadPoint_QX::track(Point::pressure_result_show);
      break;
    case Type::sugar:
      Tavrillon_UploadPoint_QX::track(Point::sugar_result_show);
      break;
    case Type::bmi:
      Tavrillon_UploadPoint_QX::track(Point::bmi_result_show);
      break;
    // These types have no event of their own; they are listed so that the switch names every type
    // it knows.
    case Type::heartAge:
    case Type::stress:
    case Type::hrv:
      break;
  }
  // Both checks stand outside the switch and read the heart record whatever the type is. On a
  // pressure, sugar or BMI screen that is the record the screen was created with, unless the
  // opener replaced it.
  if (qxs_myHeartModel->qxs_isAge) Tavrillon_UploadPoint_QX::track(Point::complete_heart_age);
  if (qxs_myHeartModel->qxs_isScore && challengeDone())
    Tavrillon_UploadPoint_QX::track(Point::complete_heart_score);
}

void Tavrillon_HeartResultViewController::viewWillAppear(bool animated) {
  Tavrillon_BaseViewController::viewWillAppear(animated);
  // The screen draws its own bar, so the navigation controller's is hidden on every appearance, as
  // a screen shown in between may have brought it back.
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
  // Shows what is cached without waiting for the sync below, whose end asks for a second reload.
  // This runs on every appearance, including the return from the history list.
  reload();
  if (Tavrillon_HealthKitManager_QX::isConnected()) {
    const auto gate = reloadGate_;
    const auto weak = weakAs<Tavrillon_HeartResultViewController>();
    // Runs on a queue of the manager; whatever the outcome, the cards are read again.
    Tavrillon_HealthKitManager_QX::shared()->sync(
        [gate, weak](const auto&) { requestReload(gate, weak); });
  }
  std::cout << "[QXS_Heart]:- values: " << valuesText(qxs_myHeartModel->qxs_heart_values)
            << std::endl;
}

void Tavrillon_HeartResultViewController::requestReload(
    const std::shared_ptr<ReloadGate>& gate,
    const std::weak_ptr<Tavrillon_HeartResultViewController>& screen) {
  // exchange() hands back the old flag, so of several callers at once just the first sees false
  // and posts. Three change notices and a sync end that arrive before the main queue runs lead to
  // one reload.
  if (gate->queued.exchange(true)) return;
  core::DispatchQueue::main()->async([gate, screen] {
    // Cleared before the reload, not after: a change that arrives while the cards are being read
    // then queues another reload instead of being lost. It is also cleared when the screen is
    // gone.
    gate->queued = false;
    // The weak link is locked here, on the main queue, so a strong reference taken for the reload
    // is also dropped there.
    if (auto shown = screen.lock()) shown->reload();
  });
}

void Tavrillon_HeartResultViewController::reload() {
  ++reloads_;
  // Must come before reloadData(), which leads to new size and cell requests; they would otherwise
  // reuse the assessment of the previous round.
  scoreAssessment_.reset();
  if (collectionView) collectionView->reloadData();
  // Card heights depend on text that may differ after a reload, so the sizes have to be asked for
  // again as well. Before the view has loaded there is no collection view, and only the counter
  // and the assessment change.
  if (auto layout = collectionView ? collectionView->collectionViewLayout() : nullptr)
    layout->invalidateLayout();
}

// Filled by whichever asks first, the size or the cell, and kept until the next reload() empties
// it. The reference points into that optional, so a caller must use it at once and not store it.
const Tavrillon_HeartAssessment_Result& Tavrillon_HeartResultViewController::scoreAssessment()
    const {
  if (!scoreAssessment_) scoreAssessment_ = heartHealthAssessment();
  return *scoreAssessment_;
}

// Goes through the same gate as the observer and the sync callback, so it joins a reload that is
// already waiting.
void Tavrillon_HeartResultViewController::syncDidFinish() {
  requestReload(reloadGate_, weakAs<Tavrillon_HeartResultViewController>());
}

void Tavrillon_HeartResultViewController::qxs_healthDataDidChange() {
  requestReload(reloadGate_, weakAs<Tavrillon_HeartResultViewController>());
}

// The pop-up is laid over the app's window, not over this screen's view, so it needs the window
// and nothing happens without one.
void Tavrillon_HeartResultViewController::qxs_rightButtonClick() {
  const auto window = appFirstWindow();
  if (!window) return;
  auto popUp = Tavrillon_QuestionAlertView::make(alertType(), screenBounds());
  const auto weak = weakAs<Tavrillon_HeartResultViewController>();
  // The pop-up belongs to the window and may outlast this screen, hence the weak link. The type it
  // hands back decides which source opens, not qxs_type.
  popUp->qxs_toSouceBlock = [weak](Type type) {
    if (auto screen = weak.lock()) screen->openReferenceSource(type);
  };
  window->addSubview(popUp);
}

void Tavrillon_HeartResultViewController::openReferenceSource(Type type) {
  // The English title: the page is the source's, not a translated one.
  Tavrillon_WebViewController::open(*this, resultTitle(type), resultReferenceAddress(type));
}

// The list gets the type and not the record. It is pushed above this screen, so a result opened
// from it has a history list below it for backAction() to find.
void Tavrillon_HeartResultViewController::openHistoryList() {
  auto navigation = navigationController();
  if (!navigation) return;
  auto list = std::make_shared<Tavrillon_HistoryListViewController>();
  list->qxs_type = qxs_type;
  navigation->pushViewController(list, true);
}

void Tavrillon_HeartResultViewController::backAction() {
  // Popping may release this screen; keep it until the action is over.
  const auto keep = shared_from_this();
  auto navigation = navigationController();
  if (!navigation) return;
  // The walk begins at the bottom of the stack and stops at the first match. With root, history,
  // result, history, result, a back tap on the last result returns to the first history list and
  // drops the three screens above it.
  for (const auto& screen : navigation->viewControllers()) {
    if (std::dynamic_pointer_cast<Tavrillon_HistoryListViewController>(screen)) {
      navigation->popToViewController(screen, true);
      // Leaves at once: the pop changes the stack being walked, and going on would reach the pop
      // to the root below.
      return;
    }
  }
  // No history list in the stack, as when the result was opened straight after a measurement.
  navigation->popToRootViewController(true);
}

int Tavrillon_HeartResultViewController::numberOfItemsInSection(views::CollectionView&, int) {
  return static_cast<int>(qxs_dataSource_types.size());
}

std::shared_ptr<views::CollectionViewCell> Tavrillon_HeartResultViewController::cellForItemAt(
    views::CollectionView& collection, const views::IndexPath& indexPath) {
  // The negative test has to come before the cast to size_t below, which would turn -1 into a huge
  // index.
  if (indexPath.item < 0 || indexPath.item >= static_cast<int>(qxs_dataSource_types.size()))
    return collection.dequeueReusableCell(kPlainCell, indexPath);
  const Kind kind = qxs_dataSource_types[static_cast<std::size_t>(indexPath.item)];
  const auto weak = weakAs<Tavrillon_HeartResultViewController>();
  switch (kind) {
    case Kind::qxs_result_heart_top: {
      auto card = collection.dequeueReusableCell<Tavrillon_HeartResult_HeartCell>(
          Tavrillon_HeartResult_HeartCell::kReuseIdentifier, indexPath);
      if (card) card->configure(qxs_myHeartModel);
      return card;
    }
    case Kind::qxs_result_heart_ekg: {
      auto card = collection.dequeueReusableCell<Tavrillon_HeartResult_EKGCell>(
          Tavrillon_HeartResult_EKGCell::kReuseIdentifier, indexPath);
      if (card) card->configure(qxs_myHeartModel);
      return card;
    }
    // One cell class serves both cards; the kind passed to configure() tells it which of the two
    // values to show.
    case Kind::qxs_result_heart_hrv:
    case Kind::qxs_result_heart_stress: {
      auto card = collection.dequeueReusableCell<Tavrillon_HeartResult_ParamCell>(
          Tavrillon_HeartResult_ParamCell::kReuseIdentifier, indexPath);
      if (card) card->configure(qxs_myHeartModel, kind);
      return card;
    }
    case Kind::qxs_result_heart_score: {
      auto card = collection.dequeueReusableCell<Tavrillon_HeartScoreCell>(
          Tavrillon_HeartScoreCell::kReuseIdentifier, indexPath);
      if (card) {
        // The same assessment that cardSize() measured, so the text fits the height given to the
        // card.
        card->configure(scoreAssessment());
        card->qxs_measureClickBlock = heartScoreMeasureAction(weak);
      }
      return card;
    }
    case Kind::qxs_result_trend: {
      auto card = collection.dequeueReusableCell<Tavrillon_HeartResult_TrendCell>(
          Tavrillon_HeartResult_TrendCell::kReuseIdentifier, indexPath);
      if (!card) return card;
      // Stress and HRV values are part of the heart record, so three types share it and qxs_type
      // tells the card which reading to plot.
      switch (qxs_type) {
        case Type::heart:
        case Type::stress:
        case Type::hrv:
          card->configure(qxs_myHeartModel, qxs_type);
          break;
        case Type::pressure:
          card->configure(qxs_model_pressure, qxs_type);
          break;
        case Type::sugar:
          card->configure(qxs_model_sugar, qxs_type);
          break;
        case Type::bmi:
          card->configure(qxs_model_bmi, qxs_type);
          break;
        case Type::heartAge:
          break;
      }
      // Set on every request and after configure(), because the trend cell drops its action when
      // it is prepared for reuse. A card handed out without this would ignore taps on "See all".
      card->qxs_toSeeAllBtnClickBlock = [weak] {
        if (auto screen = weak.lock()) screen->openHistoryList();
      };
      return card;
    }
    case Kind::qxs_result_compare: {
      auto card = collection.dequeueReusableCell<Tavrillon_HeartResult_CompareCell>(
          Tavrillon_HeartResult_CompareCell::kReuseIdentifier, indexPath);
      if (!card) return card;
      if (qxs_type == Type::heart) card->configure(qxs_myHeartModel);
      if (qxs_type == Type::pressure) card->configure(qxs_model_pressure);
      if (qxs_type == Type::sugar) card->configure(qxs_model_sugar);
      if (qxs_type == Type::bmi) card->configure(qxs_model_bmi);
      return card;
    }
    case Kind::qxs_result_Age: {
      auto card = collection.dequeueReusableCell<Tavrillon_HeartResult_AgeCell>(
          Tavrillon_HeartResult_AgeCell::kReuseIdentifier, indexPath);
      // This card takes the record itself, not the pointer, so qxs_myHeartModel must not be null.
      // The false has to match the one given to cellHeight() in cardSize().
      if (card) card->configure(*qxs_myHeartModel, false);
      return card;
    }
    case Kind::qxs_result_pressure_top:
    case Kind::qxs_result_sugar_top:
    case Kind::qxs_result_hrv_top:
    case Kind::qxs_result_stress_top: {
      // Four kinds share this cell class. The kind picks the record: pressure and sugar have their
      // own, HRV and stress both come from the heart record.
      auto card = collection.dequeueReusableCell<Tavrillon_HeartResult_PressureCell>(
          Tavrillon_HeartResult_PressureCell::kReuseIdentifier, indexPath);
      if (!card) return card;
      if (kind == Kind::qxs_result_pressure_top) card->configure(qxs_model_pressure, kind);
      if (kind == Kind::qxs_result_sugar_top) card->configure(qxs_model_sugar, kind);
      if (kind == Kind::qxs_result_hrv_top || kind == Kind::qxs_result_stress_top)
        card->configure(qxs_myHeartModel, kind);
      return card;
    }
    case Kind::qxs_result_bmi_top: {
      auto card = collection.dequeueReusableCell<Tavrillon_HeartResult_BMICell>(
          Tavrillon_HeartResult_BMICell::kReuseIdentifier, indexPath);
      if (card) card->configure(qxs_model_bmi, kind);
      return card;
    }
    default:
      break;
  }
  return collection.dequeueReusableCell(kPlainCell, indexPath);
}

std::optional<views::Size> Tavrillon_HeartResultViewController::sizeForItemAt(
    views::CollectionView&, views::CollectionViewLayout&, const views::IndexPath& indexPath) {
  // A position outside the list gets a low strip 10 high, to go with the plain cell that
  // cellForItemAt() returns for it.
  if (indexPath.item < 0 || indexPath.item >= static_cast<int>(qxs_dataSource_types.size()))
    return views::Size{scaled(kCardWidth), scaled(10)};
  return cardSize(qxs_dataSource_types[static_cast<std::size_t>(indexPath.item)]);
}

// Heights are computed from the record before a cell exists, so the fixed parts must agree with
// how each card lays itself out. For the cards with advice, a fixed part, the height of the advice
// text and a small margin are added up.
views::Size Tavrillon_HeartResultViewController::cardSize(Kind kind) const {
  using result_cards::adviceHeight;
  // Dereferenced for every kind, so even a pressure or BMI screen needs a heart record that is not
  // null; an opener must not clear the default one.
  const auto& heart = *qxs_myHeartModel;
  // Kept by kinds without a case below, which are shown as the plain cell.
  double height = scaled(10);
  switch (kind) {
    case Kind::qxs_result_heart_top:
      height = scaled(324);
      break;
    case Kind::qxs_result_heart_ekg:
      height = Tavrillon_HeartResult_EKGCell::cellHeight(heart);
      break;
    case Kind::qxs_result_heart_hrv:
      height = scaled(342) + adviceHeight(heart.qxs_heart_hrv_infoTuples()) + scaled(10);
      break;
    case Kind::qxs_result_heart_stress:
      height = scaled(342) + adviceHeight(heart.qxs_heart_stress_infoTuples()) + scaled(10);
      break;
    case Kind::qxs_result_heart_score:
      height = Tavrillon_HeartScoreCell::cellHeight(scoreAssessment());
      break;
    case Kind::qxs_result_trend:
      // The trend card has more below its chart for BMI and blood pressure than for the other
      // types, which share 402.
      height = scaled(qxs_type == Type::bmi ? 432 : qxs_type == Type::pressure ? 448 : 402);
      break;
    case Kind::qxs_result_compare:
      height = scaled(385);
      break;
    case Kind::qxs_result_Age:
      height = Tavrillon_HeartResult_AgeCell::cellHeight(heart, false);
      break;
    case Kind::qxs_result_pressure_top: {
      const auto& level = qxs_model_pressure->qxs_pressure_infoTuples();
      // The log shows this sum without the closing margin. With scaled() leaving numbers as they
      // are and advice 100 high, it prints 343 + 30 + 100 = 473, while the card becomes 481 high.
      const double top = scaled(343) + scaled(30) + adviceHeight(level);
      std::cout << "[Result] advaceStr = " << result_cards::adviceText(level)
                << " height:" << numberText(top) << std::endl;
      height = top + scaled(8);
      break;
    }
    case Kind::qxs_result_sugar_top:
      height = scaled(343) + adviceHeight(qxs_model_sugar->qxs_sugar_infoTuples()) + scaled(8);
      break;
    case Kind::qxs_result_bmi_top:
      height = scaled(343) + adviceHeight(qxs_model_bmi->qxs_bmi_infoTuples()) + scaled(10);
      break;
    case Kind::qxs_result_hrv_top:
      height = scaled(343) + adviceHeight(heart.qxs_heart_hrv_infoTuples()) + scaled(8);
      break;
    case Kind::qxs_result_stress_top:
      height = scaled(343) + adviceHeight(heart.qxs_heart_stress_infoTuples()) + scaled(10);
      break;
    default:
      break;
  }
  return {scaled(kCardWidth), height};
}
