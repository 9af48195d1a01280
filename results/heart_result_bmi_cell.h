#pragma once

#include <memory>
#include <vector>

#include "basics/health_vocabulary.h"
#include "platform/views/collection_view.h"
#include "platform/views/label.h"
#include "records/bmi_model.h"
#include "records/my_model_protocol.h"
#include "results/health_status_cell.h"
#include "ui/progress/progress_view.h"

// The top card of a BMI result: the entry's date, the BMI with its unit and category chip, a
// half-ring gauge with a pointer, the height and weight beside coloured dots, and the advice of
// the record's category. The result screen registers it under its class name and sizes it 370
// wide and cellHeight high.
class Tavrillon_HeartResult_BMICell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_HeartResult_BMICell";

  explicit Tavrillon_HeartResult_BMICell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // Fills the card from a BMI record on the BMI top card; anything else changes nothing.
  void configure(const std::shared_ptr<Tavrillon_MyModelProtocol>& model,
                 Tavrillon_HealthCellType cellType);

  // The height of the record's localised advice as the card wraps it, and the card's height
  // from it; the advice panel grows with the text while its top stays put.
  static double adviceHeight(const Tavrillon_BMIModel_QX& model);
  static double cellHeight(const Tavrillon_BMIModel_QX& model);

  std::shared_ptr<Tavrillon_Health_StatusCell> qxs_healthStatusBtn;
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Label> qxs_valueLabel;
  std::shared_ptr<views::View> qxs_Idea_textView;
  std::shared_ptr<views::Label> qxs_IdeaLabel;
  std::shared_ptr<views::Label> qxs_unitLabel;
  // Height first, then weight.
  std::vector<std::shared_ptr<views::View>> qxs_bimPointViews;
  std::vector<std::shared_ptr<views::Label>> qxs_bimValueLabels;
  std::shared_ptr<VXProgress> qxs_progressView;
};
