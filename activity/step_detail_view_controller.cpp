/*
 * Shows the latest day's steps as a number and as a filled track, with calories and the weekly
 * average below, and feeds a week of step counts to the bar chart. buildSummary makes the views
 * and keeps the fill's width constraint; reloadToday later changes only that constraint's constant
 * to move the progress. The average belongs to the week of the day shown, the chart to weekStart.
 */
#include "activity/step_detail_view_controller.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "activity/activity_style.h"
#include "activity/health_presentation.h"
#include "basics/localization.h"
#include "ui/view_extensions.h"

using activity_style::ink;
using activity_style::scaled;
using HP = Tavrillon_HealthPresentation_QX;
using views::ConstraintMaker;

namespace {

constexpr double kStepGoal = 10000;
// The goal track's width on the design screen.
constexpr double kTrackWidth = 338;

}  // namespace

Tavrillon_StepDetailViewController::Tavrillon_StepDetailViewController()
    : caloriesLabel(views::Label::make()),
      progressFillView(views::View::make()),
      chartView(std::make_shared<Tavrillon_WeekBarChartView_QX>()) {}

void Tavrillon_StepDetailViewController::buildSummary(views::View& card) {
  auto unit = activity_style::label(12, gfx::FontWeight::regular, ink(), 0.7);
  // The goal is written out in this text, so a change of kStepGoal has to be made here as well.
  unit->setText("/10000 " + localized("steps"));
  auto track = views::View::make();
  track->setBackgroundColor(gfx::Color::rgb255(246, 246, 246));
  track->layer().setCornerRadius(scaled(9));
  track->setClipsToBounds(true);
  progressFillView->setBackgroundColor(gfx::Color::rgb255(0, 180, 42));
  auto calories = makeMetricCard(caloriesLabel, localized("Calories"));
  auto average = makeMetricCard(averageLabel, localized("Weekly avg"));
  addSubviews(card, {dateLabel, valueLabel, unit, track, calories, average});
  // As a child of the clipped track, the fill takes on its rounded corners.
  track->addSubview(progressFillView);

  placeHeadline();
  unit->makeConstraints([this](ConstraintMaker& make) {
    make.leading.equalTo(valueLabel->trailingAnchor()).offset(scaled(8));
    make.lastBaseline.equalTo(valueLabel->lastBaselineAnchor()).offset(-scaled(2));
  });
  track->makeConstraints([this](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.top.equalTo(valueLabel->bottomAnchor()).offset(scaled(17));
    make.height.equalTo(scaled(35));
  });
  progressFillView->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview();
    make.top.equalToSuperview();
    make.bottom.equalToSuperview();
  });
  // The width is kept apart from the fixed edges above so that reloadToday can change it. It
  // starts at 0, an empty track.
  progressWidthConstraint = progressFillView->widthAnchor().constraintEqualToConstant(0);
  progressWidthConstraint->setActive(true);
  placeMetricTiles(calories, average, track, 20);
}

void Tavrillon_StepDetailViewController::reloadToday() {
  // Without any recorded day, today's entry stands in.
  const Tavrillon_DailyActivity_QX day =
      HP::latestDailyActivity().value_or(HP::dailyActivity(core::Date::now()));
  dateLabel->setText(HP::dayLabel(day.date));
  valueLabel->setText(healthCountText(day.steps));
  caloriesLabel->setText(healthCountText(day.activeEnergy));

  double total = 0;
  int walked = 0;
  for (const auto& d : HP::weekActivities(HP::startOfWeek(day.date))) {
    // Only days with steps count: 6000 and 9000 in an otherwise empty week average 7500. The check
    // before the division below covers a week with none.
    if (!(d.steps > 0)) continue;
    total += d.steps;
    ++walked;
  }
  averageLabel->setText(walked > 0 ? healthCountText(total / walked) : "0");

  // The constraint exists only once buildSummary has run; before that the labels are updated and
  // the bar is left alone.
  if (!progressWidthConstraint) return;
  const double ratio = day.steps / kStepGoal;
  // std::clamp would pass on a value that is not a number, so that case is turned into 0 first.
  const double progress = std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0, 1.0);
  // Half the goal, 5000 steps, gives 0.5 * 338 = 169 on the design screen.
  progressWidthConstraint->setConstant(progress * scaled(kTrackWidth));
}

// Days without steps are kept, so each day holds its place in the chart.
void Tavrillon_StepDetailViewController::updateChart() {
  std::vector<core::Date> days;
  std::vector<double> steps;
  for (const auto& d : HP::weekActivities(weekStart)) {
    days.push_back(d.date);
    steps.push_back(d.steps);
  }
  chartView->update(days, steps);
}
