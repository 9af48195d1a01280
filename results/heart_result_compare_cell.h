#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basics/attributed_text.h"
#include "platform/views/collection_view.h"
#include "platform/views/label.h"
#include "records/my_model_protocol.h"
#include "ui/chart_draw_view.h"

// The compare card: one reading against a fixed population distribution of its kind (heart rate,
// blood sugar, or blood pressure by the owner's age), drawn as a curve over the distribution's
// bins, with "Higher than N% of same age". It only displays; the host registers it under its
// class name and sizes it 370 x 385 design points.
class Tavrillon_HeartResult_CompareCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_HeartResult_CompareCell";

  explicit Tavrillon_HeartResult_CompareCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  // Redraws the chart and the sentence for a heart-rate, blood-pressure or blood-sugar record;
  // no record, or one of another kind, changes nothing.
  void configure(const std::shared_ptr<Tavrillon_MyModelProtocol>& model);

  // One population distribution: the bins' labels (the chart's x labels) and their values.
  struct Distribution {
    std::vector<std::string> labels;
    std::vector<double> values;
  };
  static const Distribution& heartDistribution();
  static const Distribution& sugarDistribution();
  // The table of the age: one for below 41, one for 41 and above. The labels are the six stages.
  static const Distribution& pressureDistribution(int age);

  // Where a reading stands, and how the sentence writes it; nothing for a record of another kind.
  struct Placement {
    const Distribution* distribution = nullptr;
    double share = 0;
    // A space after "%": blood pressure and blood sugar.
    bool spaceAfterPercent = false;
  };
  static std::optional<Placement> placement(const Tavrillon_MyModelProtocol& model);

  // The share as the sentence writes it: its shortest form that reads back as the same number,
  // with at least one digit after the point (0.0, 13.0, 44.8).
  static std::string shareText(double share);
  // "Higher than %@%@ of same age" with the number in large red figures and a red "%".
  static Tavrillon_AttributedText sentence(const std::string& number, bool spaceAfterPercent);

  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<Tavrillon_Chart_DrawView> qxs_customeChartView;
  std::shared_ptr<views::Label> qxs_highLabel;

 private:
  void showSentence(const std::string& number, bool spaceAfterPercent);
};
