#pragma once

#include <memory>
#include <string>

#include "platform/views/collection_view.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "records/heart_model.h"
#include "records/my_model_protocol.h"
#include "results/health_status_cell.h"

// The heart-rate card at the head of a heart reading's result screen: the rate in large figures,
// its level chip, a heart picture and tiles for HRV, stress and energy. It only displays. The
// host registers it under its class name and sizes it 370 x 324 design points.
class Tavrillon_HeartResult_HeartCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_HeartResult_HeartCell";

  explicit Tavrillon_HeartResult_HeartCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // Fills the card from a heart record; no record, or one of another kind, changes nothing.
  void configure(const std::shared_ptr<Tavrillon_MyModelProtocol>& model);

  // One parameter tile: `title` (localised) over `value` and `unit`. The value labels of the
  // "HRV", "Stress" and "Energy" tiles are kept for configure.
  std::shared_ptr<views::View> makeParamView(const std::string& title, const std::string& value,
                                             const std::string& unit);

  std::shared_ptr<Tavrillon_HeartModel_QX> qxs_myHeartModel =
      std::make_shared<Tavrillon_HeartModel_QX>();
  std::shared_ptr<views::Label> qxs_hrvValueLabel;
  std::shared_ptr<views::Label> qxs_qxs_stress_valueLabel;
  std::shared_ptr<views::Label> qxs_energyValueLabel;
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Label> qxs_valueLabel;
  std::shared_ptr<views::Label> qxs_unitLabel;
  std::shared_ptr<Tavrillon_Health_StatusCell> qxs_healthStatusBtn;
  // The score and rate rows: shown only before the first configure.
  std::shared_ptr<views::Label> qxs_scoreTitleLabel;
  std::shared_ptr<views::Label> qxs_scroreValueLabel;
  std::shared_ptr<views::Label> qxs_rateTitleLabel;
  std::shared_ptr<views::Label> qxs_rateValueLabel;
};
