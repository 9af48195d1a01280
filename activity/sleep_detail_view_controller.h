#pragma once

#include <memory>

#include "activity/health_detail_view_controller.h"
#include "activity/sleep_stage_bar.h"
#include "activity/week_sleep_chart_view.h"

// The sleep behind the home screen's sleep card: the latest night with its total against a goal
// of eight hours, its stages as one bar with their legend, its awakenings and the average of its
// week, and below the sleep curve of a week.
class Tavrillon_SleepDetailViewController : public Tavrillon_HealthDetailViewController_QX {
 public:
  Tavrillon_SleepDetailViewController();
  const char* className() const override { return "Tavrillon_SleepDetailViewController"; }

  void reloadToday() override;

  std::shared_ptr<views::Label> awakeningsLabel;
  std::shared_ptr<Tavrillon_SleepStageBar_QX> stageBar;
  std::shared_ptr<Tavrillon_WeekSleepChartView_QX> chartView;

 protected:
  const char* screenTitle() const override { return "Sleep"; }
  Tavrillon_UploadPointType_QX shownEvent() const override {
    return Tavrillon_UploadPointType_QX::sleep_detail_show;
  }
  double summaryHeight() const override { return 292; }
  void buildSummary(views::View& card) override;
  std::shared_ptr<views::View> chart() override { return chartView; }
  void updateChart() override;
};
