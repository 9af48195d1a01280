#pragma once

#include <memory>
#include <vector>

#include "activity/health_presentation.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/views/view.h"

// The colour of a sleep stage wherever a night is drawn (home ring, stage bar, legend): deep,
// core, REM and awake have their own, every other stage number is grey.
gfx::Color Tavrillon_sleepStageColor(int stage);

// A night's timeline as one horizontal bar: each segment as wide as its share of the longer of
// eight hours and the whole timeline, laid one after another from the left in timeline order;
// what a shorter night leaves stays grey. The owner sets `timeline` and marks the bar as needing
// layout; every layout pass rebuilds the segment views.
class Tavrillon_SleepStageBar_QX : public views::View {
 public:
  explicit Tavrillon_SleepStageBar_QX(const gfx::Rect& frame = {});
  const char* className() const override { return "Tavrillon_SleepStageBar_QX"; }

  std::vector<Tavrillon_SleepTimelineSegment_QX> timeline;

  // One drawn segment in the bar's coordinates, for a bar `width` wide and `height` high.
  struct Piece {
    gfx::Rect frame;
    gfx::Color color;
  };
  static std::vector<Piece> pieces(const std::vector<Tavrillon_SleepTimelineSegment_QX>& timeline,
                                   double width, double height);

  void layoutSubviews() override;
};

// The four stage entries Deep, Core, REM and Awake, each a small dot and the stage's name in its
// colour, in a row as wide as its entries.
std::shared_ptr<views::View> makeSleepStageLegend();
