/*
 * Builds every view of the card once in the constructor, the figures as well as the locked panel,
 * and later only hides, shows and refills them. A configure call first sets visibility by
 * connection state, then lets the sleep or the steps branch read the latest day and write it into
 * the same labels and ring. Because a reused cell still holds what it showed before, each branch
 * has to set everything the other one sets. The ring redraws only after the layout request that
 * closes configure.
 */
#include "activity/home_health_metric_cell.h"

#include <algorithm>
#include <string>

#include "activity/activity_style.h"
#include "activity/health_presentation.h"
#include "activity/sleep_stage_bar.h"
#include "basics/localization.h"
#include "platform/graphics/image.h"
#include "platform/views/layout_constraint.h"
#include "ui/view_extensions.h"

using activity_style::ink;
using activity_style::scaled;
using views::ConstraintMaker;
using HP = Tavrillon_HealthPresentation_QX;

namespace {

// The step count that closes the ring; larger counts are capped in configureSteps.
constexpr double kStepGoal = 10000;
const gfx::Color kStepsRing = gfx::Color::rgb255(18, 184, 46);
const gfx::Color kDateGrey = gfx::Color::rgb255(184, 184, 190);

// Aspect fit keeps the picture's proportions inside the fixed square its constraints give it.
std::shared_ptr<views::ImageView> imageView(const char* name) {
  auto view = views::ImageView::make(gfx::Image::named(name));
  view->setContentMode(views::ContentMode::scaleAspectFit);
  return view;
}

// With no day on record the date reads "--", while the figures beside it fall back to 0.
std::string dateText(const std::optional<core::Date>& date) {
  return date ? HP::dayLabel(*date) : "--";
}

}  // namespace

// The pictures chosen here are those of the steps card; configure replaces the background and the
// icon for the kind shown, while the arrow and the watch picture stay as they are.
Tavrillon_HomeHealthMetricCell::Tavrillon_HomeHealthMetricCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame),
      titleLabel(activity_style::label(22, gfx::FontWeight::semibold, ink())),
      dateLabel(activity_style::label(13, gfx::FontWeight::regular, kDateGrey)),
      bgImageView(views::ImageView::make(gfx::Image::named("home_default_cellbg0"))),
      arrowImageView(imageView("home_cell_moreIcon")),
      iconImageView(views::ImageView::make(gfx::Image::named("detail_icon_steps"))),
      ringView(std::make_shared<Tavrillon_HealthRingView_QX>()),
      firstTitleLabel(activity_style::label(12, gfx::FontWeight::bold, ink())),
      firstValueLabel(activity_style::label(20, gfx::FontWeight::heavy, ink(), 0.65)),
      firstUnitLabel(activity_style::label(12, gfx::FontWeight::semibold, activity_style::grey())),
      secondTitleLabel(activity_style::label(12, gfx::FontWeight::bold, ink())),
      secondValueLabel(activity_style::label(20, gfx::FontWeight::heavy, ink(), 0.65)),
      secondUnitLabel(activity_style::label(12, gfx::FontWeight::semibold, activity_style::grey())),
      lockedView(views::View::make()),
      lockedImageView(imageView("home_cell_watch")),
      lockedTitleLabel(activity_style::label(17, gfx::FontWeight::black, ink())),
      lockedDescriptionLabel(
          activity_style::label(13, gfx::FontWeight::regular, activity_style::grey())) {
  auto& content = *contentView();
  content.setBackgroundColor(gfx::Color::white());
  content.layer().setCornerRadius(scaled(22));
  // The background image runs to the side and bottom edges, so without clipping it would cover the
  // rounded corners.
  content.setClipsToBounds(true);

  dateLabel->setTextAlignment(gfx::TextAlignment::right);
  lockedTitleLabel->setText(localized("Connect Apple Health"));
  lockedTitleLabel->setTextAlignment(gfx::TextAlignment::center);
  lockedDescriptionLabel->setTextAlignment(gfx::TextAlignment::center);
  ringView->setAccessibilityIdentifier("ringView");

  // Later views lie on top: the background image comes first, the icon follows the ring it sits
  // in, and the locked panel is last. All of them need their superview before the constraints
  // below can refer to it.
  addSubviews(content, {bgImageView, titleLabel, dateLabel, arrowImageView, ringView, iconImageView,
                        firstTitleLabel, firstValueLabel, firstUnitLabel, secondTitleLabel,
                        secondValueLabel, secondUnitLabel, lockedView});
  addSubviews(*lockedView, {lockedImageView, lockedTitleLabel, lockedDescriptionLabel});

  // The image starts 46 below the top, which keeps the title row on plain white.
  bgImageView->makeConstraints([](ConstraintMaker& make) {
    make.edges.equalToSuperview().inset(gfx::EdgeInsets{scaled(46), 0, 0, 0});
  });
  titleLabel->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(15));
    make.top.equalToSuperview().offset(scaled(15));
  });
  arrowImageView->makeConstraints([this](ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(14));
    make.centerY.equalTo(titleLabel->centerYAnchor());
    make.size.equalTo(gfx::Size{scaled(20), scaled(20)});
  });
  dateLabel->makeConstraints([this](ConstraintMaker& make) {
    make.trailing.equalTo(arrowImageView->leadingAnchor()).offset(-scaled(6));
    make.centerY.equalTo(titleLabel->centerYAnchor());
  });
  // At 80 by 80 the ring's radius is 40 - 6 = 34 and its line, 9 wide, reaches inwards to 29.5.
  // The icon's 34 square has a half diagonal of about 24, so it fits inside without touching the
  // line.
  ringView->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(58));
    make.size.equalTo(gfx::Size{scaled(80), scaled(80)});
  });
  iconImageView->makeConstraints([this](ConstraintMaker& make) {
    make.center.equalTo(ringView);
    make.size.equalTo(gfx::Size{scaled(34), scaled(34)});
  });
  firstTitleLabel->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(136));
    make.top.equalToSuperview().offset(scaled(74));
  });
  // The column starts at 136 and the value may be 88 wide, so it ends at 224 at the latest. That
  // leaves 44 for the gap and the unit before the second column begins at 268.
  firstValueLabel->makeConstraints([this](ConstraintMaker& make) {
    make.leading.equalTo(firstTitleLabel->leadingAnchor());
    make.top.equalTo(firstTitleLabel->bottomAnchor()).offset(scaled(7));
    make.width.lessThanOrEqualTo(scaled(88));
  });
  // Aligning baselines rather than centres puts the small unit on the same text line as the larger
  // number.
  firstUnitLabel->makeConstraints([this](ConstraintMaker& make) {
    make.leading.equalTo(firstValueLabel->trailingAnchor()).offset(scaled(4));
    make.lastBaseline.equalTo(firstValueLabel->lastBaselineAnchor());
  });
  secondTitleLabel->makeConstraints([this](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(268));
    make.top.equalTo(firstTitleLabel->topAnchor());
  });
  // The cap is tighter than in the first column: the value ends at 268 + 68 = 336 at most, and the
  // unit still has to fit before the card's right edge.
  secondValueLabel->makeConstraints([this](ConstraintMaker& make) {
    make.leading.equalTo(secondTitleLabel->leadingAnchor());
    make.top.equalTo(secondTitleLabel->bottomAnchor()).offset(scaled(7));
    make.width.lessThanOrEqualTo(scaled(68));
  });
  secondUnitLabel->makeConstraints([this](ConstraintMaker& make) {
    make.leading.equalTo(secondValueLabel->trailingAnchor()).offset(scaled(4));
    make.lastBaseline.equalTo(secondValueLabel->lastBaselineAnchor());
    make.trailing.lessThanOrEqualToSuperview().offset(-scaled(10));
  });
  // The panel begins below the title row, so title, date and arrow stay visible while the card is
  // locked.
  lockedView->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.top.equalToSuperview().offset(scaled(55));
    make.bottom.equalToSuperview();
  });
  lockedImageView->makeConstraints([](ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    make.top.equalToSuperview().offset(scaled(5));
    make.size.equalTo(gfx::Size{scaled(35), scaled(35)});
  });
  // Centres a label under another view. The side limits are inequalities, so a short text keeps
  // its own width and a long one is held 12 away from both edges.
  const auto centredBelow = [](views::View& label, views::View& above, double gap) {
    label.makeConstraints([&above, gap](ConstraintMaker& make) {
      make.centerX.equalToSuperview();
      make.top.equalTo(above.bottomAnchor()).offset(scaled(gap));
      make.leading.greaterThanOrEqualToSuperview().offset(scaled(12));
      make.trailing.lessThanOrEqualToSuperview().offset(-scaled(12));
    });
  };
  // The title hangs from the image and the description from the title, so a taller title pushes
  // the description down.
  centredBelow(*lockedTitleLabel, *lockedImageView, 4);
  centredBelow(*lockedDescriptionLabel, *lockedTitleLabel, 5);
}

// Title, date and arrow show in both states. The ring, the icon and the figures show only when
// connected, the locked panel and the background image only when not.
void Tavrillon_HomeHealthMetricCell::configure(bool isSleep, bool isConnected) {
  lockedView->setHidden(isConnected);
  bgImageView->setHidden(isConnected);
  for (const auto& v : std::initializer_list<std::shared_ptr<views::View>>{
           ringView, iconImageView, firstTitleLabel, firstValueLabel, firstUnitLabel,
           secondTitleLabel, secondValueLabel, secondUnitLabel})
    v->setHidden(!isConnected);
  // The branch runs for a locked card too, because it also sets the title, the date and the
  // panel's description; the figures it writes are hidden then.
  if (isSleep)
    configureSleep();
  else
    configureSteps();
  // The ring's values and colours are plain fields, so assigning them starts no redraw. The ring
  // itself skips the rebuild if they turn out to be the same as before.
  ringView->setNeedsLayout();
}

// Shows the latest night, or zero figures, a "--" date and an empty timeline when there is none.
void Tavrillon_HomeHealthMetricCell::configureSleep() {
  titleLabel->setText(localized("Sleep"));
  lockedDescriptionLabel->setText(localized("Unlock sleep from Apple Health."));
  const auto night = HP::latestDailySleep();
  dateLabel->setText(dateText(night ? std::optional(night->date) : std::nullopt));
  firstTitleLabel->setText(localized("Total Sleep"));
  firstValueLabel->setText(HP::durationText(night ? night->totalSleep : 0));
  // A reused cell may still hold the steps unit here, so the label is emptied rather than left
  // alone.
  firstUnitLabel->setText("");
  secondTitleLabel->setText(localized("Awakings"));
  secondValueLabel->setText(std::to_string(night ? night->awakenings : 0));
  secondUnitLabel->setText(localized("times"));

  const std::vector<Tavrillon_SleepTimelineSegment_QX> timeline =
      night ? night->timeline : std::vector<Tavrillon_SleepTimelineSegment_QX>{};
  // The ring matches values and colours by index, so both lists follow the timeline's order. Each
  // segment gets a colour even when its share is 0; leaving one out would shift the colours of all
  // later arcs.
  ringView->values = HP::stageFractions(timeline);
  ringView->colors.clear();
  for (const auto& segment : timeline)
    ringView->colors.push_back(Tavrillon_sleepStageColor(segment.stage));
  bgImageView->setImage(gfx::Image::named("home_default_cellbg1"));
  iconImageView->setImage(gfx::Image::named("detail_icon_sleep"));
}

// Shows the latest day with its steps and active energy, or zeros and a "--" date when there is
// none.
void Tavrillon_HomeHealthMetricCell::configureSteps() {
  titleLabel->setText(localized("Steps"));
  lockedDescriptionLabel->setText(localized("Unlock steps from Apple Health."));
  const auto day = HP::latestDailyActivity();
  dateLabel->setText(dateText(day ? std::optional(day->date) : std::nullopt));
  const double steps = day ? day->steps : 0;
  firstTitleLabel->setText(localized("Total Steps"));
  firstValueLabel->setText(healthCountText(steps));
  firstUnitLabel->setText(localized("Steps"));
  secondTitleLabel->setText(localized("Calories"));
  secondValueLabel->setText(healthCountText(day ? day->activeEnergy : 0));
  secondUnitLabel->setText(localized("kcal"));

  // One arc only: 7500 steps give 0.75, three quarters of a turn, and 12000 give 1.2, which is
  // capped at 1.
  ringView->values = {std::min(steps / kStepGoal, 1.0)};
  ringView->colors = {kStepsRing};
  bgImageView->setImage(gfx::Image::named("home_default_cellbg0"));
  iconImageView->setImage(gfx::Image::named("detail_icon_steps"));
}
