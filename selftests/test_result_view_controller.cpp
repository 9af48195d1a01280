/*
 * Shows the outcome of a finished self-test and leads on to the next one. The type and score have
 * to be set before the view loads, because loading turns them into two stored texts, the band text
 * and one drawn advice, and reports the completed test. The collection view then asks for two
 * cards, and both the top card's content and its height come from those stored texts. Leaving goes
 * through the navigation stack: back returns to the root, while a tile of the bottom card returns
 * to the root and pushes a new runner from there.
 */
#include "selftests/test_result_view_controller.h"

#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "platform/core/value.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/navigation_controller.h"
#include "selftests/do_test_view_controller.h"
#include "selftests/question_alert_view1.h"
#include "selftests/test_result_cells.h"
#include "selftests/test_result_texts.h"
#include "selftests/test_style.h"
#include "services/upload_point.h"
#include "ui/app_routes.h"
#include "ui/web_view_controller.h"

using selftest_style::scaled;

namespace {

constexpr const char* kPlainCell = "UICollectionViewCell";
constexpr double kCardWidth = 370;
// Height of the top card without its two variable texts; sizeForItemAt adds those.
constexpr double kTopCardBase = 315;
constexpr double kBottomCardHeight = 800;

// An empty text is returned as it is, so the lookup is not asked for an empty key. This happens
// for heart_age, whose title, band text and advice are all empty.
std::string localizedOrEmpty(std::string_view text) {
  return text.empty() ? std::string() : localized(text);
}

// Events carry the unlocalised title, so a test reports the same name in every language.
core::Value titleParameters(Tavrillon_TestType type) {
  return core::Value{{"title", std::string(testTitle(type))}};
}

}  // namespace

void Tavrillon_TestResultViewController::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  // The button's handler holds the screen weakly: the screen keeps the button, so a strong capture
  // could keep both alive for good.
  const auto weak = weakAs<Tavrillon_TestResultViewController>();

  if (qxs_myNav) {
    qxs_myNav->qxs_titleLabel->setText(localizedOrEmpty(testTitle(qxs_type)));
    qxs_rightButton = qxs_myNav->addQuestionButton([weak] {
      if (auto screen = weak.lock()) screen->qxs_rightButtonClick();
    });
  }

  auto layout = views::CollectionViewFlowLayout::make();
  layout->setMinimumLineSpacing(scaled(24));
  layout->setMinimumInteritemSpacing(10);
  collectionView = views::CollectionView::make({}, layout);
  collectionView->setBackgroundColor(gfx::Color::clear());
  collectionView->registerCell<Tavrillon_TestResultTopCell>(
      Tavrillon_TestResultTopCell::kReuseIdentifier);
  collectionView->registerCell<Tavrillon_TestResultBottomCell>(
      Tavrillon_TestResultBottomCell::kReuseIdentifier);
  collectionView->registerCell<views::CollectionViewCell>(kPlainCell);
  // Needs the screen to be owned by a shared_ptr before its view loads; shared_from_this throws
  // otherwise.
  auto self = std::static_pointer_cast<Tavrillon_TestResultViewController>(shared_from_this());
  collectionView->setDataSource(std::static_pointer_cast<views::CollectionViewDataSource>(self));
  collectionView->setDelegate(std::static_pointer_cast<views::CollectionViewDelegate>(self));
  view()->addSubview(collectionView);
  collectionView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight() + scaled(30));
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.bottom.equalToSuperview();
  });
  // The bar lies over the list.
  if (qxs_myNav) view()->bringSubviewToFront(qxs_myNav.get());

  qxs_resultString = localizedOrEmpty(testResultText(qxs_type, qxs_scoreInt));
  // Drawn once and kept. Drawing again per cell or per size request could show one advice in a
  // card measured for another.
  qxs_adviceString = localizedOrEmpty(pickTestAdvice(qxs_type, *randomSource));

  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::complete_test,
                                  titleParameters(qxs_type));
}

void Tavrillon_TestResultViewController::backAction() {
  // Popping may drop the last owner of this screen, so it holds itself until the method ends.
  const auto keep = shared_from_this();
  if (auto navigation = navigationController()) navigation->popToRootViewController(true);
}

void Tavrillon_TestResultViewController::qxs_rightButtonClick() {
  const auto window = appFirstWindow();
  if (!window) return;
  auto popUp = Tavrillon_QuestionAlertView1::make(qxs_type, screenBounds());
  const auto weak = weakAs<Tavrillon_TestResultViewController>();
  popUp->qxs_toSouceBlock = [weak](Tavrillon_TestType type) {
    if (auto screen = weak.lock()) screen->openSource(type);
  };
  // The pop-up goes on the window, not into this screen's view, so it can outlast the screen; its
  // callback therefore checks that the screen still exists.
  window->addSubview(popUp);
}

void Tavrillon_TestResultViewController::openSource(Tavrillon_TestType type) {
  Tavrillon_WebViewController::open(*this, std::string(testTitle(type)),
                                    testReferenceAddress(type).value_or(""));
}

void Tavrillon_TestResultViewController::startMoreTest(Tavrillon_TestType type) {
  const auto keep = shared_from_this();
  auto navigation = navigationController();
  if (!navigation || navigation->viewControllers().empty()) return;
  // The root is fetched before the pop, since this screen may no longer have a navigation
  // controller afterwards. A stack of root, runner, result becomes root, then root and new runner.
  const auto root = navigation->viewControllers().front();
  navigation->popToRootViewController(false);
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::click_test_start,
                                  titleParameters(type));
  auto runner = std::make_shared<Tavrillon_DoTestViewController>();
  // Set before the push so that the type is in place when the runner's view loads.
  runner->type = type;
  if (auto rootNavigation = root->navigationController())
    rootNavigation->pushViewController(runner, true);
}

int Tavrillon_TestResultViewController::numberOfItemsInSection(views::CollectionView&, int) {
  // Must agree with the item numbers handled in cellForItemAt and sizeForItemAt.
  return 2;
}

std::shared_ptr<views::CollectionViewCell> Tavrillon_TestResultViewController::cellForItemAt(
    views::CollectionView& collection, const views::IndexPath& indexPath) {
  if (indexPath.item == 0) {
    auto top = collection.dequeueReusableCell<Tavrillon_TestResultTopCell>(
        Tavrillon_TestResultTopCell::kReuseIdentifier, indexPath);
    if (top) top->configure(qxs_type, qxs_scoreInt, qxs_resultString, qxs_adviceString);
    return top;
  }
  if (indexPath.item == 1) {
    auto bottom = collection.dequeueReusableCell<Tavrillon_TestResultBottomCell>(
        Tavrillon_TestResultBottomCell::kReuseIdentifier, indexPath);
    if (bottom) {
      // The same two tests are offered whatever test was just taken.
      bottom->configure({Tavrillon_TestType::Depression, Tavrillon_TestType::Elderly_people},
                        localized("Depression test"));
      const auto weak = weakAs<Tavrillon_TestResultViewController>();
      // Set on each dequeue, as a reused cell may still hold an earlier handler.
      bottom->qxs_didSelectBlock = [weak](Tavrillon_TestType type) {
        if (auto screen = weak.lock()) screen->startMoreTest(type);
      };
    }
    return bottom;
  }
  return collection.dequeueReusableCell(kPlainCell, indexPath);
}

std::optional<views::Size> Tavrillon_TestResultViewController::sizeForItemAt(
    views::CollectionView&, views::CollectionViewLayout&, const views::IndexPath& indexPath) {
  if (indexPath.item == 0) {
    // Text heights are added as returned, outside scaled(): texts of 40 and 60 give scaled(315) +
    // 100.
    return views::Size{scaled(kCardWidth),
                       scaled(kTopCardBase) +
                           Tavrillon_TestResultTopCell::textHeight(qxs_resultString) +
                           Tavrillon_TestResultTopCell::textHeight(qxs_adviceString)};
  }
  if (indexPath.item == 1) return views::Size{scaled(kCardWidth), scaled(kBottomCardHeight)};
  return views::Size{0, 0};
}
