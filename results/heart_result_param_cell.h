#pragma once

#include <memory>
#include <vector>

#include "basics/health_vocabulary.h"
#include "platform/graphics/color.h"
#include "platform/views/collection_view.h"
#include "platform/views/label.h"
#include "records/heart_model.h"
#include "records/my_model_protocol.h"
#include "results/health_status_cell.h"
#include "ui/progress/progress_view.h"

// The HRV or stress card of a heart-rate result: the value with its level chip, a half-ring gauge
// in the level's colour (35 and more fill it) and the record's advice for that value. The result
// screen registers it under its class name, sizes it 370 wide and tall enough for the advice and
// configures it with its heart record on every reload. It has no taps.
class Tavrillon_HeartResult_ParamCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_HeartResult_ParamCell";

  explicit Tavrillon_HeartResult_ParamCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // The HRV of a heart record on the HRV card, its stress on every other kind; anything but a
  // heart record, or none, changes nothing.
  void configure(const std::shared_ptr<Tavrillon_MyModelProtocol>& model,
                 Tavrillon_HealthCellType cellType);

  // A new gauge in `colors` filled to `progress` (1 and more is the whole half ring) in place of
  // the current one.
  virtual void rebuildProgressRing(const std::vector<gfx::Color>& colors, double progress);

  std::shared_ptr<Tavrillon_HeartModel_QX> qxs_myHeartModel =
      std::make_shared<Tavrillon_HeartModel_QX>();
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Label> qxs_valueLabel;
  std::shared_ptr<Tavrillon_Health_StatusCell> qxs_healthStatusBtn;
  std::shared_ptr<views::View> qxs_Idea_textView;
  std::shared_ptr<views::Label> qxs_IdeaLabel;
  std::shared_ptr<views::Label> qxs_unitLabel;
  std::shared_ptr<VXProgress> qxs_progressView;
};
