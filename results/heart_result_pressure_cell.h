#pragma once

#include <memory>
#include <vector>

#include "basics/health_vocabulary.h"
#include "platform/graphics/color.h"
#include "platform/views/collection_view.h"
#include "platform/views/label.h"
#include "records/my_model_protocol.h"
#include "results/health_status_cell.h"
#include "ui/progress/progress_view.h"

// The top card of a blood-pressure, blood-sugar, HRV or stress result: the reading's date and
// time, a half-ring gauge filled in proportion to the value, the value with its unit, its level
// chip and the advice of its level in a grey box. The result screen registers it under its class
// name, sizes it 370 wide and tall enough for the advice (30 more for blood pressure, whose chip
// sits under the value) and configures it on every reload. It has no taps.
class Tavrillon_HeartResult_PressureCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_HeartResult_PressureCell";

  explicit Tavrillon_HeartResult_PressureCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // A pressure record shows as blood pressure and a sugar record as blood sugar whatever the
  // kind; a heart record shows its stress on the stress top card and its HRV on the HRV top
  // card. Anything else, or no record, changes nothing.
  void configure(const std::shared_ptr<Tavrillon_MyModelProtocol>& model,
                 Tavrillon_HealthCellType cellType);

  // A new gauge in `colors` filled to `progress` (1 and more is the whole half ring) in place of
  // the current one.
  void updateGauge(const std::vector<gfx::Color>& colors, double progress);

  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Label> qxs_valueLabel;
  std::shared_ptr<views::View> qxs_Idea_textView;
  std::shared_ptr<views::Label> qxs_IdeaLabel;
  std::shared_ptr<views::Label> qxs_unitLabel;
  std::shared_ptr<Tavrillon_Health_StatusCell> qxs_healthStatusBtn;
  std::shared_ptr<VXProgress> qxs_progressView;

 private:
  // The value 40 in from the leading edge with the chip at the trailing side, or, for blood
  // pressure, the value centred with the chip centred under it.
  void placeReading(bool centred);
};
