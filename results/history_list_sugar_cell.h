#pragma once

#include <memory>
#include <string>

#include "platform/views/collection_view.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "records/my_model_protocol.h"
#include "results/health_status_cell.h"

// One heart-rate or blood-sugar row of the history list: the kind's icon and title, the
// reading's time, the reading with its unit and the category chip. The list registers it under
// its class name and sizes it 370 x 118 design points; taps and menus are the list's.
class Tavrillon_HistoryList_SugarCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_HistoryList_SugarCell";

  explicit Tavrillon_HistoryList_SugarCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // Fills the row from a heart-rate or a blood-sugar record; any other record changes nothing.
  virtual void configure(const std::shared_ptr<Tavrillon_MyModelProtocol>& model);

  // A blood-sugar value as the row writes it: the shortest decimal text that reads back as the
  // same number, with at least one digit after the point (5 reads "5.0").
  static std::string sugarText(double value);

  std::shared_ptr<views::ImageView> qxs_iconIMG;
  std::shared_ptr<views::Label> qxs_titileLabel;
  std::shared_ptr<views::Label> qxs_dateTimeLabel;
  std::shared_ptr<views::Label> qxs_valueLabel;
  std::shared_ptr<Tavrillon_Health_StatusCell> qxs_healthStatusBtn;
};
