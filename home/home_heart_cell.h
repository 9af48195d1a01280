#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/date.h"
#include "platform/views/button.h"
#include "platform/views/collection_view.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "platform/views/view.h"
#include "records/heart_model.h"
#include "records/my_model_protocol.h"
#include "results/health_status_cell.h"
#include "ui/progress/progress_view.h"

// The first card of the home screen: the application's title with the settings gear, and a
// white panel with the newest heart reading on a gauge ring under a dial, the heart picture that
// starts a measurement, the level chip, the reading's date and its RMSSD and SDNN. Without a
// reading it shows dashes over an empty grey ring. The home screen registers it under its class
// name, sets both closures after every configure, and routes other taps on it itself.
class Tavrillon_Home_HeartCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_Home_HeartCell";
  // Design sizes; the card is this much taller than the panel plus the navigation bar.
  static constexpr double kPanelHeight = 464;
  static constexpr double kPanelTop = 30;

  explicit Tavrillon_Home_HeartCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // The newest heart record, or none (anything that is not a heart record counts as none).
  virtual void configure(const std::shared_ptr<Tavrillon_MyModelProtocol>& model);
  // A titled block of the panel: a grey strip and panel holding the title, a value ("--") and
  // the unit "ms". The value label is kept as the RMSSD or the SDNN value by the title.
  virtual std::shared_ptr<views::View> makeMetricBlock(const std::string& title);

  void qxs_addHeartValueClick();
  void qxs_go_setBtnClick();

  // The share of the gauge's arc a reading fills: bpm / 200, not clamped (the ring draws
  // anything above 1 as the whole arc).
  static double gaugeProgress(int bpm);
  // "Latest results: " and the day as dd/MM/yy in the calendar year (the week-based year would
  // date 30 December 2024 in 2025).
  static std::string dateLine(core::Date date);
  // The whole milliseconds of an SDNN, "--" for one that is not finite or does not fit.
  static std::string sdnnText(double sdnn);

  std::shared_ptr<Tavrillon_Health_StatusCell> qxs_healthStatusBtn;
  std::shared_ptr<views::Label> qxs_sdnn_valueLabel;
  std::shared_ptr<views::Label> qxs_rmssd_valueLabel;
  std::shared_ptr<views::Label> qxs_dateTimeLabel;
  std::shared_ptr<views::Label> qxs_valueLabel;
  // Exactly one at any time, at the back of the panel.
  std::shared_ptr<VXProgress> qxs_progressView;
  std::function<void()> qxs_go_setBtnBlock;
  std::function<void()> qxs_go_addBtnBlock;
  std::shared_ptr<views::View> qxs_heartView;

  // Not among the card's stored fields, kept for the tests and scripts that touch them.
  std::shared_ptr<views::Button> settingButton;
  std::shared_ptr<views::ImageView> heartImageView;

 private:
  // A fresh gauge in the given colour at the back of the panel, replacing the current one.
  void replaceGauge(const gfx::Color& color, double progress);
  void placeValueLabel(bool withReading);
  void showValueText(const std::string& number);
  // Whether the gauge shows a reading (else it is the empty grey ring of a new card).
  bool gaugeShowsReading_ = false;
};
