/*
 * Runs the common part of a health detail screen, while the subclass supplies the title, the
 * logged event, the summary content and the chart. viewDidLoad builds the views, fills them and
 * then starts to listen for data changes; viewWillAppear asks for a sync. Data changes and sync
 * answers reload both cards on the main queue, while the arrows reload the week alone. The shared
 * state is weekStart: paging moves it, and reloadWeek derives the week label, the chart and the
 * state of the next arrow from it.
 */
#include "activity/health_detail_view_controller.h"

#include <algorithm>

#include "activity/activity_style.h"
#include "activity/health_presentation.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "health/health_kit_manager.h"
#include "platform/core/dispatch_queue.h"
#include "platform/graphics/image.h"
#include "platform/views/layout_constraint.h"
#include "ui/view_extensions.h"

using activity_style::ink;
using activity_style::scaled;
using HP = Tavrillon_HealthPresentation_QX;
using views::ConstraintMaker;

namespace {

constexpr double kDisabledAlpha = 0.35;

std::shared_ptr<views::View> whiteCard() {
  auto card = views::View::make();
  card->setBackgroundColor(gfx::Color::white());
  card->layer().setCornerRadius(scaled(24));
  card->setClipsToBounds(true);
  return card;
}

std::shared_ptr<views::Button> arrowButton(const char* image, const char* identifier) {
  auto button = views::Button::make(views::ButtonType::custom);
  button->setImage(gfx::Image::named(image));
  button->setAccessibilityIdentifier(identifier);
  return button;
}

}  // namespace

// The labels and arrows exist from construction on, so buildSummary and the reloads can use them
// without null checks; scrollView and contentView stay null until setupUI. The shown week begins
// as the present one, starting on Monday.
Tavrillon_HealthDetailViewController_QX::Tavrillon_HealthDetailViewController_QX()
    : dateLabel(activity_style::label(20, gfx::FontWeight::bold, ink())),
      valueLabel(activity_style::label(38, gfx::FontWeight::bold, ink())),
      averageLabel(views::Label::make()),
      weekLabel(activity_style::label(18, gfx::FontWeight::bold, ink())),
      previousButton(arrowButton("detail_btn_arrow0", "previousButton")),
      nextButton(arrowButton("detail_btn_arrow1", "nextButton")),
      weekStart(HP::startOfWeek(core::Date::now())) {}

void Tavrillon_HealthDetailViewController_QX::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  if (qxs_myNav) qxs_myNav->qxs_titleLabel->setText(localized(screenTitle()));
  // Comes before the reloads, so that buildSummary and chart() have been called by the time the
  // subclass is asked to fill its views.
  setupUI();
  reloadToday();
  reloadWeek();
  Tavrillon_UploadPoint_QX::track(shownEvent());
  auto weak = weakAs<Tavrillon_HealthDetailViewController_QX>();
  dataObserver_ = core::NotificationCenter::defaultCenter().addObserver(
      Tavrillon_HealthKitManager_QX::dataDidChangeNotification(), nullptr,
      [weak](const core::Notification&) {
        core::DispatchQueue::main()->async([weak] {
          if (auto screen = weak.lock()) screen->qxs_healthDataDidChange();
        });
      });
}

void Tavrillon_HealthDetailViewController_QX::viewWillAppear(bool animated) {
  Tavrillon_BaseViewController::viewWillAppear(animated);
  // Without a connection no sync is asked for, and the screen keeps what the earlier reloads
  // showed.
  if (!Tavrillon_HealthKitManager_QX::isConnected()) return;
  auto weak = weakAs<Tavrillon_HealthDetailViewController_QX>();
  Tavrillon_HealthKitManager_QX::shared()->sync(
      [weak](const std::optional<Tavrillon_HealthFailure_QX>&) {
        // A failed sync still shows what the local store holds.
        core::DispatchQueue::main()->async([weak] {
          if (auto screen = weak.lock()) {
            screen->reloadToday();
            screen->reloadWeek();
          }
        });
      });
}

// Copies the laid-out size of contentView into the scroll view, as that size comes from
// constraints and is known only after layout. The null check covers a layout pass that comes
// before setupUI, and the comparison avoids setting an unchanged size on each pass.
void Tavrillon_HealthDetailViewController_QX::viewDidLayoutSubviews() {
  Tavrillon_BaseViewController::viewDidLayoutSubviews();
  if (!scrollView || !contentView) return;
  const views::Size size = contentView->frame().size;
  if (scrollView->contentSize() != size) scrollView->setContentSize(size);
}

void Tavrillon_HealthDetailViewController_QX::qxs_healthDataDidChange() {
  reloadToday();
  reloadWeek();
}

void Tavrillon_HealthDetailViewController_QX::qxs_previousWeek() {
  // Calendar days and not 7 x 86,400 seconds, so a week in which the clocks change still leads to
  // a start of day. When no date comes out, the shown week stays as it is.
  const auto earlier = HP::addingDays(-7, weekStart);
  if (!earlier) return;
  weekStart = *earlier;
  reloadWeek();
}

// Checks the week itself and does not rely on the arrow being disabled, because the arrow's state
// dates from the last reload.
void Tavrillon_HealthDetailViewController_QX::qxs_nextWeek() {
  const core::Date current = HP::startOfWeek(core::Date::now());
  if (!(weekStart < current)) return;
  const auto later = HP::addingDays(7, weekStart);
  if (!later) return;
  // From two weeks back this gives one week back, and from one week back the current week. The
  // minimum matters when the two starts are not a whole number of weeks apart, for instance after
  // a change of time zone: the step then ends at the current week and not beyond it.
  weekStart = std::min(*later, current);
  reloadWeek();
}

void Tavrillon_HealthDetailViewController_QX::reloadWeek() {
  weekLabel->setText(HP::weekLabel(weekStart));
  updateChart();
  // Worked out anew on each call, so a screen left open into a new week gets its next arrow back
  // at the next reload. On the current week the arrow is disabled and drawn at 0.35; one week back
  // it is enabled at full strength.
  const bool canGoOn = weekStart < HP::startOfWeek(core::Date::now());
  nextButton->setEnabled(canGoOn);
  nextButton->setAlpha(canGoOn ? 1.0 : kDisabledAlpha);
  previousButton->setEnabled(true);
}

// The caller keeps the value label and changes its text later; the tile replaces the label's font
// and colour, whatever they were. The tile gets no size here, so it needs constraints from
// outside, such as those of placeMetricTiles.
std::shared_ptr<views::View> Tavrillon_HealthDetailViewController_QX::makeMetricCard(
    const std::shared_ptr<views::Label>& value, const std::string& title) {
  auto card = views::View::make();
  card->setBackgroundColor(gfx::Color::rgb255(246, 246, 246));
  card->layer().setCornerRadius(scaled(16));
  card->setClipsToBounds(true);
  value->setTextColor(ink());
  value->setFont(gfx::Font::system(scaled(22), gfx::FontWeight::bold));
  auto caption =
      activity_style::label(12, gfx::FontWeight::regular, gfx::Color::rgb255(125, 125, 136));
  caption->setText(title);
  addSubviews(*card, {value, caption});
  value->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(12));
  });
  caption->makeConstraints([&value](ConstraintMaker& make) {
    make.leading.equalTo(value->leadingAnchor());
    make.top.equalTo(value->bottomAnchor()).offset(scaled(2));
  });
  return card;
}

// Neither label has a right bound, so each is as wide as its text asks.
void Tavrillon_HealthDetailViewController_QX::placeHeadline() {
  dateLabel->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(16));
  });
  valueLabel->makeConstraints([this](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalTo(dateLabel->bottomAnchor()).offset(scaled(25));
  });
}

// The leading tile carries the position and the size, and the trailing one copies its top and
// size, so a change to the first moves both. The space between them is whatever the card's width
// leaves.
void Tavrillon_HealthDetailViewController_QX::placeMetricTiles(
    const std::shared_ptr<views::View>& leading, const std::shared_ptr<views::View>& trailing,
    const std::shared_ptr<views::View>& above, double gap) {
  leading->makeConstraints([above, gap](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalTo(above->bottomAnchor()).offset(scaled(gap));
    make.size.equalTo(gfx::Size{scaled(164), scaled(74)});
  });
  trailing->makeConstraints([leading](ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.top.equalTo(leading->topAnchor());
    make.size.equalTo(leading);
  });
}

void Tavrillon_HealthDetailViewController_QX::setupUI() {
  auto& root = *view();
  scrollView = views::ScrollView::make(root.bounds());
  scrollView->setShowsVerticalScrollIndicator(false);
  root.addSubview(scrollView);
  scrollView->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight());
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.bottom.equalToSuperview();
  });
  // The scroll view has just been added on top of the bar, so the bar is brought back to the
  // front.
  if (qxs_myNav) root.bringSubviewToFront(qxs_myNav.get());

  contentView = views::View::make();
  scrollView->addSubview(contentView);
  contentView->makeConstraints([this](ConstraintMaker& make) {
    make.top.equalToSuperview();
    make.leading.equalToSuperview();
    // Tied to the scroll view's own width, so the content scrolls up and down but not sideways.
    make.width.equalTo(scrollView->widthAnchor());
  });

  auto summary = whiteCard();
  auto trend = whiteCard();
  addSubviews(*contentView, {summary, trend});
  summary->makeConstraints([this](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(30));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.height.equalTo(scaled(summaryHeight()));
  });
  trend->makeConstraints([&summary](ConstraintMaker& make) {
    make.top.equalTo(summary->bottomAnchor()).offset(scaled(16));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.height.equalTo(scaled(365));
    // Closes the vertical chain that gives contentView its height: 30 + summaryHeight() + 16 + 365
    // + 30. A summary of 300 makes 741 design points, which viewDidLayoutSubviews passes on as the
    // content size.
    make.bottom.equalToSuperview().offset(-scaled(30));
  });
  // The card is already in the view tree with its constraints, so the subclass can place its views
  // against it.
  buildSummary(*summary);
  setupWeekHeader(*trend);
  auto chartView = chart();
  chartView->setAccessibilityIdentifier("chartView");
  trend->addSubview(chartView);
  chartView->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(10));
    make.trailing.equalToSuperview().offset(-scaled(10));
    // Leaves room for the title and the week row that setupWeekHeader puts at the top of the card.
    // The chart gets 365 - 105 - 15 = 245 design points of height.
    make.top.equalToSuperview().offset(scaled(105));
    make.bottom.equalToSuperview().offset(-scaled(15));
  });
}

void Tavrillon_HealthDetailViewController_QX::setupWeekHeader(views::View& card) {
  auto title = activity_style::label(22, gfx::FontWeight::bold, ink());
  title->setText(localized("Trend"));
  weekLabel->setTextAlignment(gfx::TextAlignment::center);
  // The arrows are members of the screen, so their actions must not hold it strongly.
  auto weak = weakAs<Tavrillon_HealthDetailViewController_QX>();
  previousButton->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto screen = weak.lock()) screen->qxs_previousWeek();
  });
  nextButton->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto screen = weak.lock()) screen->qxs_nextWeek();
  });
  addSubviews(card, {title, weekLabel, previousButton, nextButton});
  title->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(16));
  });
  weekLabel->makeConstraints([](ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    make.top.equalToSuperview().offset(scaled(65));
    // With a fixed width the centred text has the same room in every week, whether it names one
    // month or two.
    make.width.equalTo(scaled(230));
  });
  // Both arrows are pinned to the card's sides and take only their height from the week label, so
  // they stay under the finger while the text changes.
  previousButton->makeConstraints([this](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(30));
    make.centerY.equalTo(weekLabel->centerYAnchor());
    make.size.equalTo(gfx::Size{scaled(40), scaled(40)});
  });
  nextButton->makeConstraints([this](ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(30));
    make.centerY.equalTo(weekLabel->centerYAnchor());
    make.size.equalTo(gfx::Size{scaled(40), scaled(40)});
  });
}
