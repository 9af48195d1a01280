#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basics/health_vocabulary.h"
#include "health/health_types.h"
#include "platform/views/button.h"
#include "platform/views/collection_view.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/stack_view.h"
#include "records/bmi_model.h"
#include "records/heart_model.h"
#include "records/my_model_protocol.h"
#include "records/pressure_model.h"
#include "records/sugar_model.h"
#include "results/trend_point.h"
#include "results/weekly_curve_chart_view.h"
#include "ui/average_value_view.h"

// The "Trend" card: every stored reading of one kind on the weekly curve chart, the average,
// highest and lowest of them below it (highest and lowest systolic and diastolic for blood
// pressure) and a "See all" link. It finds its readings itself: the record cache of the record's
// kind, oldest first, then the local sample store's samples of that kind that other sources
// wrote, newest first. It writes nothing. The result screen and the history list register it
// under its class name and size it 370 wide and 402 high (432 for BMI, 448 for blood pressure).
// Main thread only; the samples are read on another thread (see configure).
class Tavrillon_HeartResult_TrendCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_HeartResult_TrendCell";

  explicit Tavrillon_HeartResult_TrendCell(const gfx::Rect& frame = {});
  ~Tavrillon_HeartResult_TrendCell() override;
  const char* className() const override { return kReuseIdentifier; }

  // Rebuilds the whole card for the record's kind; no record, or one of a kind the card does not
  // know, leaves an empty chart with "--" in the boxes. Owners call it every time they hand the
  // cell out. The cached records show at once; the samples of the kinds that have them are read
  // on a queue of their own and show, with the records, when the main queue runs the answer. An
  // answer of an earlier configure, or one for a card that is gone, is dropped. A host on the
  // virtual clock waits for the reads before it moves time on.
  virtual void configure(const std::shared_ptr<Tavrillon_MyModelProtocol>& model,
                         Tavrillon_HealthResultType type);
  // Drops the owner's "See all" action, which the owner sets again after each configure.
  void prepareForReuse() override;

  // Run by a tap on "See all" or the arrow.
  std::function<void()> qxs_toSeeAllBtnClickBlock;

  std::shared_ptr<views::Label> qxs_titleLabel;
  // An owner may hide these two after configure; the next configure shows them again.
  std::shared_ptr<views::Button> qxs_toSeeAllBtn;
  std::shared_ptr<views::ImageView> qxs_arrowIMG;
  const std::shared_ptr<Tavrillon_WeeklyCurveChartView_QX> qxs_myChartView;
  const std::shared_ptr<views::StackView> qxs_legendStack;
  // The chart's distance from the card's top: 65, 95 while the legend shows.
  std::shared_ptr<views::LayoutConstraint> qxs_chartTopConstraint;
  std::shared_ptr<Tavrillon_AverageValueView> qxs_myAve_AveView;
  std::shared_ptr<Tavrillon_AverageValueView> qxs_myAve_MaxView;
  std::shared_ptr<Tavrillon_AverageValueView> qxs_myAve_MinView;
  // Systolic, then diastolic; shown for blood pressure only.
  std::shared_ptr<Tavrillon_AveragePressureValueView> qxs_pressure_myAve_MinView1;
  std::shared_ptr<Tavrillon_AveragePressureValueView> qxs_pressure_myAve_MinView2;

  virtual void showPressureTrend(const Tavrillon_PressureModel_QX& model);
  virtual void showHeartTrend(const Tavrillon_HeartModel_QX& model,
                              Tavrillon_HealthResultType type);
  virtual void showBMITrend(const Tavrillon_BMIModel_QX& model);
  virtual void showSugarTrend(const Tavrillon_SugarModel_QX& model);
  virtual void resetContent();
  // One legend item per title and colour, as many as the shorter list holds; shows the legend.
  virtual void updateLegend(const std::vector<std::string>& titles,
                            const std::vector<gfx::Color>& colors);
  // The value in large bold type, then a blank and the unit in small type when there is one.
  void setSummaryValueText(views::Label& label, const std::string& text, const std::string& unit);
  // The samples of the kind that other sources wrote, newest first (only their dates and values
  // are read: the card reads every sample of the kind each time it is configured). Waits for the
  // sample store.
  std::vector<Tavrillon_TrendPoint_QX> healthSamplePoints(Tavrillon_HealthDataType_QX type);

  void qxs_toSeeAllBtnClick();

 private:
  // Shows the points at once and, for a kind with samples, the points with the samples when they
  // have been read.
  void showPoints(std::vector<Tavrillon_TrendPoint_QX> points, const trend_points::Look& look,
                  std::optional<Tavrillon_HealthDataType_QX> samples);
  void readSamples(Tavrillon_HealthDataType_QX type, std::vector<Tavrillon_TrendPoint_QX> points,
                   const trend_points::Look& look, const core::Calendar& calendar);
  void show(const trend_points::Shown& shown);
  // The average, highest and lowest value in the three boxes, or "--" in each without texts.
  void showSummary(const std::optional<std::array<std::string, 3>>& texts, const std::string& unit);
  // The highest and lowest systolic and diastolic values, or "--" without texts.
  void showPressureSummary(const std::optional<std::array<std::string, 2>>& systolic,
                           const std::optional<std::array<std::string, 2>>& diastolic);

  // Moves on with every configure (and when the card goes), so that a sample read knows that
  // its answer is no longer wanted; shared with the reads, which never hold the card itself.
  const std::shared_ptr<std::atomic<std::uint64_t>> generation_;
};
