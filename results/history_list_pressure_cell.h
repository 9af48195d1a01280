#pragma once

#include <memory>

#include "platform/views/collection_view.h"
#include "platform/views/label.h"
#include "records/my_model_protocol.h"
#include "results/health_status_cell.h"

// One blood-pressure row of the history list: the kind's icon and title, the reading's time,
// the systolic and diastolic values with captions and a slanted divider, and the category chip.
// The list registers it under its class name and sizes it 370 x 131 design points.
class Tavrillon_HistoryList_PressureCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_HistoryList_PressureCell";

  explicit Tavrillon_HistoryList_PressureCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // Fills the row from a blood-pressure record; any other record changes nothing.
  virtual void configure(const std::shared_ptr<Tavrillon_MyModelProtocol>& model);

  std::shared_ptr<Tavrillon_Health_StatusCell> qxs_healthStatusBtn;
  std::shared_ptr<views::Label> qxs_dateTimeLabel;
  std::shared_ptr<views::Label> qxs_sysValueLabel;
  std::shared_ptr<views::Label> qxs_diaValueLabel;
};
