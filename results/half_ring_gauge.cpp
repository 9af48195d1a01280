/*
 * Builds the parts of a half-ring result card: the coloured gauge, an inner arc with a pointer,
 * the reading with its status chip, and the advice box. addFace puts them together in drawing
 * order, while replace can later swap the gauge alone. The caller owns the gauge pointer and must
 * pass the same one each time, since it is how the old ring is found and removed.
 */
#include "results/half_ring_gauge.h"

#include <numbers>

#include "basics/design_style.h"
#include "platform/views/image_view.h"
#include "platform/views/layout_constraint.h"
#include "results/result_card_style.h"

using design_style::scaled;

namespace half_ring_gauge {

gfx::Color trackColor() {
  return gfx::Color::rgb255(237, 240, 248);
}

gfx::Color startColor() {
  return gfx::Color::rgb255(34, 199, 140);
}

// Scales the frame but takes `lineWidth` as it is, so callers scale it themselves where they want
// that: replace does, addDial passes a plain 1.
std::shared_ptr<VXProgress> make(const gfx::Rect& designFrame, double lineWidth,
                                 const std::vector<gfx::Color>& colors, double progress) {
  auto ring = VXProgress::make({scaled(designFrame.minX()), scaled(designFrame.minY()),
                                scaled(designFrame.width()), scaled(designFrame.height())});
  ring->setType(VXProgressType::circle);
  auto data = std::make_shared<VXData>();
  data->isGradient = true;
  data->realWidth = scaled(designFrame.width());
  data->lineWidth = lineWidth;
  // From pi, the left end of the horizontal diameter, to 0, the right end: half a turn.
  data->startAngle = std::numbers::pi;
  data->endAngle = 0;
  data->backColor = trackColor();
  data->colors = colors;
  ring->setData(data);
  ring->setProgress(progress);
  return ring;
}

void replace(views::View& content, std::shared_ptr<VXProgress>& gauge,
             const std::vector<gfx::Color>& colors, double progress) {
  // Must come before the pointer is overwritten, or the old ring would stay in the view beneath
  // the new one. The pointer is null on the first call.
  if (gauge) gauge->removeFromSuperview();
  gauge = make(kGaugeFrame, scaled(kGaugeLineWidth), colors, progress);
  // Index 0 puts the ring behind the views already there, so a replaced gauge does not cover the
  // pointer or the labels.
  content.insertSubview(gauge, 0);
}

std::shared_ptr<VXProgress> addDial(views::View& content) {
  // The ring is set up as a gradient, so a single colour is given as two equal ones.
  auto arc = make(kInnerArcFrame, 1, {startColor(), startColor()}, 0);
  content.addSubview(arc);
  auto pointer = views::ImageView::make(gfx::Image::named("qxs_heart_result_print"));
  content.addSubview(pointer);
  pointer->makeConstraints([&arc](views::ConstraintMaker& make) {
    make.size.equalTo(gfx::Size{scaled(28), scaled(65.5)});
    make.centerX.equalToSuperview();
    // Ties the pointer's foot to the arc, so both must already be in `content`; being added later,
    // the pointer is drawn over the arc.
    make.bottom.equalTo(arc->bottomAnchor());
  });
  return arc;
}

Reading addReading(views::View& content, const std::string& value, const std::string& unit) {
  using views::ConstraintMaker;
  Reading out{
      result_cards::label(value, 36, gfx::FontWeight::bold, result_cards::ink()),
      result_cards::label(unit, 12, gfx::FontWeight::medium, result_cards::ink()),
      Tavrillon_Health_StatusCell::pill(30),
  };
  content.addSubview(out.chip);
  out.chip->makeConstraints([](ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(40));
    make.top.equalToSuperview().offset(scaled(232));
    make.height.equalTo(scaled(30));
  });
  content.addSubview(out.value);
  out.value->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(232));
    make.leading.equalToSuperview().offset(scaled(40));
    make.height.equalTo(scaled(43));
  });
  content.addSubview(out.unit);
  const auto& valueLabel = out.value;
  // Follows the value label, so the unit moves along as the number widens. In design units the
  // value spans 232 to 275, so the unit's bottom lies at 270 and its top at 258.
  out.unit->makeConstraints([&valueLabel](ConstraintMaker& make) {
    make.leading.equalTo(valueLabel->trailingAnchor());
    make.bottom.equalTo(valueLabel->bottomAnchor()).offset(-scaled(5));
    make.height.equalTo(scaled(12));
  });
  return out;
}

// Starts with the gauge half full in the start colour. The advice box is left empty in the
// initialiser and added last, above the other parts.
Face addFace(views::View& content, std::shared_ptr<VXProgress>& gauge, const std::string& value,
             double adviceDesignHeight) {
  replace(content, gauge, {startColor(), startColor()}, 0.5);
  addDial(content);
  Face out{addReading(content, value, "ms"), {}};
  out.advice = result_cards::addAdviceBox(content, adviceDesignHeight);
  return out;
}

}  // namespace half_ring_gauge
