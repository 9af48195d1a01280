#pragma once

#include <memory>

#include "basics/health_vocabulary.h"
#include "platform/views/button.h"
#include "platform/views/collection_view.h"
#include "platform/views/label.h"
#include "platform/views/view.h"
#include "records/heart_model.h"
#include "records/my_model_protocol.h"
#include "results/health_status_cell.h"
#include "ui/progress/progress_view.h"

// The home screen's stress card or HRV card: the newest heart reading's stress or heart-rate
// variability on a half-ring gauge with a pointer, the value, its level chip and the level's
// advice; without a reading an empty state that invites a measurement. The card takes no taps
// of its own: the home screen decides what a tap on it opens.
class Tavrillon_Home_ParamCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_Home_ParamCell";

  explicit Tavrillon_Home_ParamCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // HRV for qxs_home_hrv, stress for any other kind. Without a heart record only the title
  // changes and the empty state covers the rest.
  void configure(const std::shared_ptr<Tavrillon_MyModelProtocol>& model,
                 Tavrillon_HealthCellType cellType);

  // The share of the arc a value fills: value / 100, not clamped.
  static double gaugeProgress(double value);

  std::shared_ptr<Tavrillon_HeartModel_QX> qxs_myHeartModel =
      std::make_shared<Tavrillon_HeartModel_QX>();
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Label> qxs_valueLabel;
  std::shared_ptr<views::Label> qxs_unitLabel;
  std::shared_ptr<views::View> qxs_Idea_textView;
  std::shared_ptr<views::Label> qxs_IdeaLabel;
  std::shared_ptr<Tavrillon_Health_StatusCell> qxs_healthStatusBtn;
  // Exactly one at any time, at the back of the card.
  std::shared_ptr<VXProgress> qxs_progressView;
  std::shared_ptr<views::View> qxs_notDataView;
  // The empty state's button; it takes no touches, so a tap on it selects the card.
  std::shared_ptr<views::Button> addButton;
};
