#pragma once

#include <memory>

#include "platform/core/date.h"
#include "platform/core/notification_center.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/scroll_view.h"
#include "platform/views/view.h"
#include "services/upload_point.h"
#include "ui/base_view_controller.h"

// The frame the steps and sleep detail screens share: a scroll view holding the summary card of
// the latest day (built by the screen) and the "Trend" card, which pages through calendar weeks
// (never past the current one) and shows the screen's week chart. Both cards reload after every
// change of the health data and after the sync the screen asks for each time it appears while
// health access is connected; paging reloads the week only.
class Tavrillon_HealthDetailViewController_QX : public Tavrillon_BaseViewController {
 public:
  Tavrillon_HealthDetailViewController_QX();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // Reloads both cards. Main thread: the data-change notification comes from the health queues,
  // and its observer hops to the main queue, holding the screen weakly, before calling this, so
  // the last reference to a screen popped meanwhile is never dropped off the main thread.
  virtual void qxs_healthDataDidChange();
  void qxs_previousWeek();
  void qxs_nextWeek();

  // The summary card of the latest day, and the shown week.
  virtual void reloadToday() = 0;
  void reloadWeek();

  // A grey tile: the value label at its top left and the (already localised) title under it.
  static std::shared_ptr<views::View> makeMetricCard(const std::shared_ptr<views::Label>& value,
                                                     const std::string& title);

  std::shared_ptr<views::Label> dateLabel;
  std::shared_ptr<views::Label> valueLabel;
  std::shared_ptr<views::Label> averageLabel;
  std::shared_ptr<views::Label> weekLabel;
  std::shared_ptr<views::Button> previousButton;
  std::shared_ptr<views::Button> nextButton;
  core::Date weekStart;

  std::shared_ptr<views::ScrollView> scrollView;
  std::shared_ptr<views::View> contentView;

 protected:
  virtual const char* screenTitle() const = 0;
  virtual Tavrillon_UploadPointType_QX shownEvent() const = 0;
  // The summary card's height (design points) and its content.
  virtual double summaryHeight() const = 0;
  virtual void buildSummary(views::View& card) = 0;
  // The placements every summary card shares, for buildSummary once the views are in the card:
  // the date at the card's top left with the value under it, and the two metric tiles side by
  // side `gap` design points under `above`.
  void placeHeadline();
  static void placeMetricTiles(const std::shared_ptr<views::View>& leading,
                               const std::shared_ptr<views::View>& trailing,
                               const std::shared_ptr<views::View>& above, double gap);
  // The chart of the trend card, and the shown week fed into it.
  virtual std::shared_ptr<views::View> chart() = 0;
  virtual void updateChart() = 0;

 private:
  void setupUI();
  void setupWeekHeader(views::View& card);

  core::ObserverToken dataObserver_;
};
