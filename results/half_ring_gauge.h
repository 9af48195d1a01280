#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/views/label.h"
#include "platform/views/view.h"
#include "results/advice_height.h"
#include "results/health_status_cell.h"
#include "ui/progress/progress_view.h"

// The half-ring gauge of the result and home cards: the upper half of a ring drawn clockwise
// from its left end over the top, filled in proportion to a value over a light track, with a thin
// inner arc and a pointer standing on it. Frames are design points of a 370-wide card, divided by
// layoutScale here.
namespace half_ring_gauge {

// Track and fill of the gauge before its card shows a reading.
gfx::Color trackColor();
gfx::Color startColor();

// The gauge's frame (x 50, y 70, 262 x 146) and line width 30.
inline constexpr gfx::Rect kGaugeFrame{50, 70, 262, 146};
inline constexpr double kGaugeLineWidth = 30;
// The inner arc's frame (x 117, y 130, 136 x 76); its line is one point on every screen.
inline constexpr gfx::Rect kInnerArcFrame{117, 130, 136, 76};

// A half ring in `designFrame`, `lineWidth` points wide (already scaled), stroked with the
// gradient of `colors` to `progress`: 0 leaves only the track, 1 and more fill the whole half.
// The fill animates from empty over the style's two seconds.
std::shared_ptr<VXProgress> make(const gfx::Rect& designFrame, double lineWidth,
                                 const std::vector<gfx::Color>& colors, double progress);

// The card's gauge for `progress` in `colors`: takes `gauge` off its parent, puts a new one at
// the back of `content` and keeps it in `gauge`, so a card never holds more than one.
void replace(views::View& content, std::shared_ptr<VXProgress>& gauge,
             const std::vector<gfx::Color>& colors, double progress);

// The parts that never change, added to `content`: the inner arc as a bare track and the
// "qxs_heart_result_print" pointer, 28 x 65.5, centred across the card with its foot on the
// arc's bottom. Returns the inner arc.
std::shared_ptr<VXProgress> addDial(views::View& content);

// The reading under the gauge: the value in bold 36 ink, 232 from the top, 40 from the leading
// edge and 43 high; its unit in medium 12 ink right after it, its bottom 5 above the value's, 12
// high; and the level chip, a pill 30 high whose trailing edge is 40 in from the card's, 232
// from the top.
struct Reading {
  std::shared_ptr<views::Label> value;
  std::shared_ptr<views::Label> unit;
  std::shared_ptr<Tavrillon_Health_StatusCell> chip;
};
Reading addReading(views::View& content, const std::string& value, const std::string& unit);

// Everything of a gauge card below its title: the gauge half full in the start colour, kept in
// `gauge`; the dial; the reading with `value` and the unit "ms"; and the advice box,
// `adviceDesignHeight` high until the card shows its advice.
struct Face {
  Reading reading;
  result_cards::AdviceBox advice;
};
Face addFace(views::View& content, std::shared_ptr<VXProgress>& gauge, const std::string& value,
             double adviceDesignHeight);

// The same on a card, its parts kept in the fields every gauge card names alike.
template <class Card>
void addFace(Card& card, const std::string& value, double adviceDesignHeight) {
  auto face = addFace(*card.contentView(), card.qxs_progressView, value, adviceDesignHeight);
  card.qxs_valueLabel = face.reading.value;
  card.qxs_unitLabel = face.reading.unit;
  card.qxs_healthStatusBtn = face.reading.chip;
  card.qxs_Idea_textView = face.advice.box;
  card.qxs_IdeaLabel = face.advice.label;
}

}  // namespace half_ring_gauge
