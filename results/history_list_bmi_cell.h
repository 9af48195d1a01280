#pragma once

#include <memory>

#include "platform/views/collection_view.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "records/my_model_protocol.h"
#include "results/health_status_cell.h"

// One BMI row of the history list: the icon and title, the entry's time, the BMI, the height and
// the weight beside coloured dots, and the category chip. The list registers it under its class
// name and sizes it 370 x 118 design points.
class Tavrillon_HistoryList_BMICell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_HistoryList_BMICell";

  explicit Tavrillon_HistoryList_BMICell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // Fills the row from a BMI record; any other record changes nothing.
  virtual void configure(const std::shared_ptr<Tavrillon_MyModelProtocol>& model);

  std::shared_ptr<views::ImageView> qxs_iconIMG;
  std::shared_ptr<views::Label> qxs_titileLabel;
  std::shared_ptr<views::Label> qxs_dateTimeLabel;
  std::shared_ptr<views::Label> qxs_valueLabel;
  std::shared_ptr<Tavrillon_Health_StatusCell> qxs_healthStatusBtn;
  std::shared_ptr<views::Label> qxs_heightValueLabel;
  std::shared_ptr<views::Label> qxs_weightValueLabel;
};
