#include "selftests/test_view_controller.h"

#include <algorithm>

#include "basics/key.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "measure/add_heart_view_controller.h"
#include "platform/core/value.h"
#include "platform/graphics/text_layout.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "records/record_cache.h"
#include "results/heart_age_cell.h"
#include "results/heart_result_age_cell.h"
#include "results/heart_result_view_controller.h"
#include "results/heart_score_cell.h"
#include "selftests/do_test_view_controller.h"
#include "selftests/test_cell.h"
#include "selftests/test_heart_age_view_controller.h"
#include "selftests/test_style.h"
#include "services/firebase_remote.h"
#include "services/upload_point.h"

using selftest_style::scaled;

namespace {

constexpr const char* kHeartScoreSource = "score";
constexpr double kAssessmentFontSize = 16;
constexpr double kAssessmentWidth = 306;

}  // namespace

const std::vector<Tavrillon_TestViewController::TileGroup>&
Tavrillon_TestViewController::tileGroups() {
  static const std::vector<TileGroup> groups = {
      {"Depression test", {Tavrillon_TestType::Depression, Tavrillon_TestType::Elderly_people}},
      {"Insomnia test", {Tavrillon_TestType::Insomnia_diagnosis}},
      {"Psychological stress test",
       {Tavrillon_TestType::PST_Psychological_pressure,
        Tavrillon_TestType::Psychological_pressure}},
      {"Anxiety disorder self-assessment",
       {Tavrillon_TestType::Anxiety, Tavrillon_TestType::Social_fear}},
  };
  return groups;
}

void Tavrillon_TestViewController::viewDidLoad() {
  setupUI();
}

void Tavrillon_TestViewController::setupUI() {
  Tavrillon_BaseViewController::viewDidLoad();
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::test_page_show);

  titleLabel = views::Label::make();
  titleLabel->setText(localized("Test"));
  titleLabel->setFont(gfx::Font::system(scaled(22), gfx::FontWeight::bold));
  titleLabel->setTextColor(selftest_style::ink());
  view()->addSubview(titleLabel);
  titleLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(navigationBarHeight() - 44);
    make.height.equalTo(44);
  });

  auto layout = views::CollectionViewFlowLayout::make();
  layout->setMinimumLineSpacing(scaled(20));
  layout->setMinimumInteritemSpacing(scaled(20));
  layout->setSectionInset({0, 0, scaled(120), 0});
  collectionView = views::CollectionView::make({}, layout);
  collectionView->setBackgroundColor(gfx::Color::clear());
  collectionView->registerCell<Tavrillon_HeartAgeCell>(Tavrillon_HeartAgeCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_HeartResult_AgeCell>(
      Tavrillon_HeartResult_AgeCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_HeartScoreCell>(
      Tavrillon_HeartScoreCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_TestCell>(Tavrillon_TestCell::kReuseIdentifier);
  auto self = std::static_pointer_cast<Tavrillon_TestViewController>(shared_from_this());
  collectionView->setDataSource(std::static_pointer_cast<views::CollectionViewDataSource>(self));
  collectionView->setDelegate(std::static_pointer_cast<views::CollectionViewDelegate>(self));
  view()->addSubview(collectionView);
  collectionView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight());
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.bottom.equalToSuperview();
  });

  if (chosenHeartAgeRecord())
    Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::heart_age_result_show,
                                    core::Value{{"position", "test"}});
}

void Tavrillon_TestViewController::viewWillAppear(bool animated) {
  Tavrillon_BaseViewController::viewWillAppear(animated);
  navigating_ = false;
  assessment_ = heartHealthAssessment();
  if (collectionView) collectionView->reloadData();
}

void Tavrillon_TestViewController::pushOnce(const std::shared_ptr<views::ViewController>& screen) {
  auto navigation = navigationController();
  if (navigating_ || !navigation) return;
  navigating_ = true;
  navigation->pushViewController(screen, true);
}

void Tavrillon_TestViewController::startSelfTest(Tavrillon_TestType type) {
  if (navigating_ || !navigationController()) return;
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::click_test_start,
                                  core::Value{{"title", std::string(testTitle(type))}});
  auto runner = std::make_shared<Tavrillon_DoTestViewController>();
  runner->type = type;
  pushOnce(runner);
}

void Tavrillon_TestViewController::openHeartAgeTest() {
  pushOnce(std::make_shared<Tavrillon_TestHeartAgeViewController>());
}

void Tavrillon_TestViewController::openHeartScoreMeasure() {
  if (navigating_ || !navigationController()) return;
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::click_heart_score);
  auto measuring = std::make_shared<Tavrillon_AddHeartViewController>();
  measuring->qxs_heartScore = true;
  measuring->qxs_source = kHeartScoreSource;
  pushOnce(measuring);
}

void Tavrillon_TestViewController::heartAgeCardTapped() {
  auto record = chosenHeartAgeRecord();
  if (!record) {
    openHeartAgeTest();
    return;
  }
  // Marks the record in hand for the result screen; the stored one stays as it is.
  record->qxs_isAge = true;
  auto result = std::make_shared<Tavrillon_HeartResultViewController>();
  result->qxs_type = Tavrillon_HealthResultType::heart;
  result->qxs_myHeartModel = record;
  pushOnce(result);
}

std::shared_ptr<Tavrillon_HeartModel_QX> Tavrillon_TestViewController::chooseHeartAgeRecord(
    std::string_view layoutVariant,
    const std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>>& newestFirst) {
  // An unset layout is not the original one.
  if (layoutVariant == kLayoutExperiment.fallback) return nullptr;
  const auto found = std::find_if(newestFirst.begin(), newestFirst.end(),
                                  [](const auto& r) { return r && r->qxs_heart_age > 0; });
  return found == newestFirst.end() ? nullptr : *found;
}

std::shared_ptr<Tavrillon_HeartModel_QX> Tavrillon_TestViewController::chosenHeartAgeRecord() {
  return chooseHeartAgeRecord(Tavrillon_FirebaseRemote::layoutVariant(),
                              records::RecordCache::standard().heartRecords());
}

double Tavrillon_TestViewController::heartAgeRowHeight(const Tavrillon_HeartModel_QX* chosen) {
  return chosen ? Tavrillon_HeartResult_AgeCell::cellHeight(*chosen, true)
                : scaled(kHeartAgeStartHeight);
}

double Tavrillon_TestViewController::heartScoreRowHeight(std::int64_t challengeStep,
                                                         const std::string& assessmentText) {
  if (challengeStep < kAssessedChallengeStep) return scaled(kHeartScoreChallengeHeight);
  const double text = assessmentText.empty()
                          ? 0
                          : gfx::TextLayout::measure(localized(assessmentText),
                                                     gfx::Font::system(scaled(kAssessmentFontSize)),
                                                     scaled(kAssessmentWidth))
                                .height;
  return scaled(kHeartScoreBaseHeight) + text;
}

int Tavrillon_TestViewController::numberOfItemsInSection(views::CollectionView&, int) {
  return kFirstTileGroupRow + static_cast<int>(tileGroups().size());
}

std::shared_ptr<views::CollectionViewCell> Tavrillon_TestViewController::cellForItemAt(
    views::CollectionView& collection, const views::IndexPath& indexPath) {
  const auto weak = weakAs<Tavrillon_TestViewController>();
  const auto openTest = [weak] {
    if (auto screen = weak.lock()) screen->openHeartAgeTest();
  };
  if (indexPath.item == kHeartAgeRow) {
    if (auto record = chosenHeartAgeRecord()) {
      auto cell = collection.dequeueReusableCell<Tavrillon_HeartResult_AgeCell>(
          Tavrillon_HeartResult_AgeCell::kReuseIdentifier, indexPath);
      if (!cell) return cell;
      cell->configure(*record, true);
      cell->qxs_testAgainBlock = openTest;
      return cell;
    }
    auto cell = collection.dequeueReusableCell<Tavrillon_HeartAgeCell>(
        Tavrillon_HeartAgeCell::kReuseIdentifier, indexPath);
    if (cell) cell->qxs_mainBtnClickBlock = openTest;
    return cell;
  }
  if (indexPath.item == kHeartScoreRow) {
    auto cell = collection.dequeueReusableCell<Tavrillon_HeartScoreCell>(
        Tavrillon_HeartScoreCell::kReuseIdentifier, indexPath);
    if (!cell) return cell;
    cell->configure(assessment_);
    cell->qxs_measureClickBlock = [weak] {
      if (auto screen = weak.lock()) screen->openHeartScoreMeasure();
    };
    return cell;
  }

  auto cell = collection.dequeueReusableCell<Tavrillon_TestCell>(
      Tavrillon_TestCell::kReuseIdentifier, indexPath);
  const auto& groups = tileGroups();
  const int group = indexPath.item - kFirstTileGroupRow;
  if (!cell || group < 0 || group >= static_cast<int>(groups.size())) return cell;
  const auto& tiles = groups[static_cast<std::size_t>(group)];
  cell->configure(tiles.types, localized(tiles.title));
  cell->qxs_didSelectBlock = [weak](Tavrillon_TestType type) {
    if (auto screen = weak.lock()) screen->startSelfTest(type);
  };
  return cell;
}

std::optional<views::Size> Tavrillon_TestViewController::sizeForItemAt(
    views::CollectionView&, views::CollectionViewLayout&, const views::IndexPath& indexPath) {
  const double width = scaled(kRowWidth);
  if (indexPath.item == kHeartAgeRow)
    return views::Size{width, heartAgeRowHeight(chosenHeartAgeRecord().get())};
  if (indexPath.item == kHeartScoreRow)
    return views::Size{width,
                       heartScoreRowHeight(Tavrillon_Key_QX::heartScoreIndex(), assessment_.text)};
  return views::Size{width, scaled(kTileGroupHeight)};
}

void Tavrillon_TestViewController::didSelectItemAt(views::CollectionView&,
                                                   const views::IndexPath& indexPath) {
  if (indexPath.item == kHeartAgeRow) heartAgeCardTapped();
}
