#pragma once

#include <memory>

#include "activity/health_detail_view_controller.h"
#include "activity/week_bar_chart_view.h"
#include "platform/views/layout_constraint.h"

// The steps behind the home screen's steps card: the latest day with steps against the goal of
// 10000, its active energy and the average of its week, and below the step bars of a week.
class Tavrillon_StepDetailViewController : public Tavrillon_HealthDetailViewController_QX {
 public:
  Tavrillon_StepDetailViewController();
  const char* className() const override { return "Tavrillon_StepDetailViewController"; }

  void reloadToday() override;

  std::shared_ptr<views::Label> caloriesLabel;
  std::shared_ptr<views::View> progressFillView;
  std::shared_ptr<views::LayoutConstraint> progressWidthConstraint;
  std::shared_ptr<Tavrillon_WeekBarChartView_QX> chartView;

 protected:
  const char* screenTitle() const override { return "Steps"; }
  Tavrillon_UploadPointType_QX shownEvent() const override {
    return Tavrillon_UploadPointType_QX::step_detail_show;
  }
  double summaryHeight() const override { return 270; }
  void buildSummary(views::View& card) override;
  std::shared_ptr<views::View> chart() override { return chartView; }
  void updateChart() override;
};
