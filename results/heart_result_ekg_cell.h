#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/views/collection_view.h"
#include "platform/views/label.h"
#include "platform/views/layout_constraint.h"
#include "records/heart_model.h"
#include "records/my_model_protocol.h"
#include "records/random_source.h"
#include "ui/chart_draw_view.h"

// The EKG-style card of a heart reading: the measurement's bpm samples drawn as a strip with a
// made-up spike before every tenth sample and a dip halfway between, the shares of high, normal
// and low samples (with bars as long as the shares), and the reading's advice in a grey box. It
// only displays; the host registers it under its class name and sizes it 370 x cellHeight.
class Tavrillon_HeartResult_EKGCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_HeartResult_EKGCell";

  explicit Tavrillon_HeartResult_EKGCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // Fills the card from a heart record, the spikes and dips drawn from `random`; no record, or
  // one of another kind, changes nothing. The shares come from the record's samples alone; a
  // record without samples draws an empty strip and shows 0% in every row.
  void configure(const std::shared_ptr<Tavrillon_MyModelProtocol>& model,
                 records::RandomSource& random = records::RandomSource::shared());

  // The card's height in points for the record: 421 design points, its advice and 10.
  static double cellHeight(const Tavrillon_HeartModel_QX& model);

  // The strip's values: the samples with a spike (120 to 159) inserted before each sample at a
  // position that is a multiple of 10, and a dip (30 to 59) before each other one at a multiple
  // of 5. Positions are visited from the last down, so the last spike or dip is drawn first.
  static std::vector<int> ekgSeries(const std::vector<int>& samples, records::RandomSource& random);

  // Whole percentages of High (106 and above), Normal (55 to 105) and Low (below 55) samples,
  // Normal and Low truncated and High the rest, so that they add up to 100. Empty: all 0.
  struct Shares {
    int high = 0;
    int normal = 0;
    int low = 0;
    friend bool operator==(const Shares&, const Shares&) = default;
  };
  static Shares shares(const std::vector<int>& samples);

  std::shared_ptr<Tavrillon_HeartModel_QX> qxs_myHeartModel =
      std::make_shared<Tavrillon_HeartModel_QX>();
  std::shared_ptr<Tavrillon_Chart_DrawView> qxs_myChartVView;
  // One per row, High, Normal, Low.
  std::vector<std::shared_ptr<views::Label>> qxs_valueLabels;
  std::vector<std::shared_ptr<views::LayoutConstraint>> qxs_progressConstraints;
  std::shared_ptr<views::View> qxs_Idea_textView;
  std::shared_ptr<views::Label> qxs_IdeaLabel;

 private:
  void addRow(views::View& content, int row);
};
