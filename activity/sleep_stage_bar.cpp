/*
 * Draws a night as coloured segments on a grey track and builds the matching legend. One table
 * holds stage numbers, names and colours; the colour lookup and the legend both read it, so a
 * change there reaches every user of either. For the bar, pieces turns the timeline into frames
 * and the layout pass makes one plain view of each.
 */
#include "activity/sleep_stage_bar.h"

#include <cstddef>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/views/label.h"
#include "platform/views/layout_constraint.h"

using design_style::scaled;

namespace {

// The name is the key passed to localized when the legend is built, not the final text.
struct StageLook {
  int stage;
  const char* name;
  gfx::Color color;
};
// In the legend's order.
const StageLook kStages[] = {
    {4, "Deep", gfx::Color::rgb255(96, 140, 255)},
    {3, "Core", gfx::Color::rgb255(62, 226, 100)},
    {5, "REM", gfx::Color::rgb255(255, 126, 118)},
    {2, "Awake", gfx::Color::rgb255(255, 195, 63)},
};
const gfx::Color kOtherStage = gfx::Color::rgb255(184, 184, 190);
const gfx::Color kTrack = gfx::Color::rgb255(246, 246, 246);

}  // namespace

gfx::Color Tavrillon_sleepStageColor(int stage) {
  for (const auto& look : kStages)
    if (look.stage == stage) return look.color;
  return kOtherStage;
}

Tavrillon_SleepStageBar_QX::Tavrillon_SleepStageBar_QX(const gfx::Rect& frame)
    : views::View(frame) {
  setBackgroundColor(kTrack);
  layer().setCornerRadius(scaled(9));
  // Clipping makes the square segments follow the track's rounded ends.
  setClipsToBounds(true);
}

// A timeline of 2 and 4 hours is measured against eight, giving 0.25 and 0.5. At a width of 320
// the pieces are 80 wide at 0 and 160 wide at 80, and the last 80 stay grey.
std::vector<Tavrillon_SleepStageBar_QX::Piece> Tavrillon_SleepStageBar_QX::pieces(
    const std::vector<Tavrillon_SleepTimelineSegment_QX>& timeline, double width, double height) {
  const std::vector<double> fractions = Tavrillon_HealthPresentation_QX::stageFractions(timeline);
  std::vector<Piece> out;
  double x = 0;
  for (std::size_t i = 0; i < timeline.size() && i < fractions.size(); ++i) {
    // A skipped segment leaves x where it is, so the next piece joins the previous one without a
    // gap.
    if (!(fractions[i] > 0)) continue;
    const double w = fractions[i] * width;
    out.push_back({{x, 0, w, height}, Tavrillon_sleepStageColor(timeline[i].stage)});
    x += w;
  }
  return out;
}

// Every subview is removed before the new segments go in, so the bar can't hold any other subview
// across a layout pass.
void Tavrillon_SleepStageBar_QX::layoutSubviews() {
  views::View::layoutSubviews();
  while (!subviews().empty()) subviews().back()->removeFromSuperview();
  for (const Piece& piece : pieces(timeline, bounds().width(), bounds().height())) {
    auto segment = views::View::make(piece.frame);
    segment->setBackgroundColor(piece.color);
    addSubview(segment);
  }
}

std::shared_ptr<views::View> makeSleepStageLegend() {
  auto legend = views::View::make();
  std::shared_ptr<views::Label> previous;
  for (const auto& look : kStages) {
    auto dot = views::View::make();
    dot->setBackgroundColor(look.color);
    dot->layer().setCornerRadius(scaled(2));
    dot->setClipsToBounds(true);
    auto label = views::Label::make();
    label->setText(localized(look.name));
    label->setTextColor(look.color);
    label->setFont(gfx::Font::system(scaled(12), gfx::FontWeight::bold));
    legend->addSubview(dot);
    legend->addSubview(label);
    // The first dot has no predecessor and starts at the legend's edge; each later one stands 14
    // after the previous label.
    dot->makeConstraints([&previous](views::ConstraintMaker& make) {
      if (previous)
        make.leading.equalTo(previous->trailingAnchor()).offset(scaled(14));
      else
        make.leading.equalToSuperview();
      make.centerY.equalToSuperview();
      make.size.equalTo(gfx::Size{scaled(4), scaled(4)});
    });
    label->makeConstraints([&dot](views::ConstraintMaker& make) {
      make.leading.equalTo(dot->trailingAnchor()).offset(scaled(4));
      make.centerY.equalToSuperview();
    });
    previous = label;
  }
  // Tying the last label to the trailing edge closes the chain, which is what gives the legend its
  // width. The table is not empty, so previous is set here.
  previous->makeConstraints([](views::ConstraintMaker& make) { make.trailing.equalToSuperview(); });
  return legend;
}
