/*
 * Draws curves of daily averages on a strip that scrolls sideways, one week to the visible width.
 * setSeries averages the points by day, lists the days of whole weeks, picks the y ticks and hands
 * all this to the content view's configure. The chart's layout then sizes the strip and opens it
 * on the last week, and the content view's layout draws the weeks in sight. Scrolling asks for a
 * new layout when those weeks change, and a touch when it selects a day. Selection, drawn range
 * and week width are state that the next layout reads.
 */
#include "results/weekly_curve_chart_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "activity/health_presentation.h"
#include "basics/screen_metrics.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/font.h"
#include "platform/views/animation.h"
#include "platform/views/shape_layer.h"
#include "ui/chart_line.h"

namespace {

using HP = Tavrillon_HealthPresentation_QX;

const gfx::Color kDayLabelGrey = gfx::Color::rgb255(89, 91, 90);
const gfx::Color kDark = gfx::Color::rgb255(15, 15, 26);
const gfx::Color kGridLine = gfx::Color::rgb255(241, 241, 245);
const gfx::Color kFallbackMarker = gfx::Color::rgb255(255, 66, 78);

// makeYAxisValues returns at most five ticks, so every tick finds a label; layoutSubviews hides
// the spare ones.
constexpr std::size_t kTickLabelCount = 5;

// A design size in points of this screen.
double scaled(double designSize) {
  return designSize / layoutScale();
}

// The format must take an int precision and then a double. The first call only measures; the
// second writes into a buffer one longer, for the closing null, which the resize then drops.
// "72.5" measures 4 and is written into 5.
std::string formatted(const char* format, int precision, double value) {
  const int length = std::snprintf(nullptr, 0, format, precision, value);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, precision, value);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::shared_ptr<views::ShapeLayer> circle(gfx::Point centre, double diameter,
                                          const gfx::Color& fill, double strokeWidth) {
  auto layer = views::ShapeLayer::make();
  const double r = diameter / 2;
  // The path itself carries the position, as the layer gets no frame: `centre` is in the
  // coordinates of the layer it is added to.
  layer->setPath(gfx::Path::ellipse({centre.x - r, centre.y - r, diameter, diameter}));
  layer->setFillColor(fill);
  layer->setStrokeColor(gfx::Color::white());
  layer->setLineWidth(strokeWidth);
  return layer;
}

// Removes from the back and asks for the list again each time, because every removal changes it.
void removeAllSublayers(views::Layer& layer) {
  while (!layer.sublayers().empty()) layer.sublayers().back()->removeFromSuperlayer();
}

// The index of the day of `days` (day starts, ascending) that holds `date`: the last start not
// after it, provided the date comes before the following day (`end` after the last one).
std::optional<int> dayIndexOf(core::Date date, const std::vector<core::Date>& days,
                              core::Date end) {
  // With starts for Monday, Tuesday and Wednesday, Tuesday 10:00 finds Wednesday at index 2, and
  // one less is Tuesday's 1. A date before the first start finds the beginning and has no day.
  auto after = std::upper_bound(days.begin(), days.end(), date);
  if (after == days.begin()) return std::nullopt;
  // Matters for the last day, which has no following start in the list. Written as a negation so
  // that a date that is not a number, for which every comparison is false, is refused too.
  if (!(date < (after != days.end() ? *after : end))) return std::nullopt;
  return static_cast<int>(after - days.begin()) - 1;
}

constexpr double kSecondsPerDay = 86400;

// Day arithmetic of a week calendar done in seconds wherever the time zone keeps one offset, and
// left to the calendar near the zone's changes: the calendar is slow beside everything else, and
// a span of years holds thousands of days but only a couple of changes a year. The answers are
// the calendar's own. A day's margin is kept from each change, where a wall time may be skipped
// or come twice and the calendar's choice between the two counts.
class WallDays {
 public:
  explicit WallDays(const core::Calendar& calendar) : calendar_(calendar) {}

  // As Tavrillon_HealthPresentation_QX::addingDays.
  std::optional<core::Date> addingDays(int days, core::Date date) {
    // Both ends have to lie clear of an offset change, in the same stretch; only then is a day
    // always 86400 seconds and the wall time kept. Otherwise the calendar answers.
    if (clear(date)) {
      const core::Date moved = date.addingTimeInterval(days * kSecondsPerDay);
      if (inside(moved)) return moved;
    }
    return HP::addingDays(days, date, calendar_);
  }

  // As core::Calendar::startOfDay.
  core::Date startOfDay(core::Date date) {
    if (clear(date)) {
      // The calendar is asked for one midnight per stretch, and the others are counted from it. A
      // midnight too near a change is returned but not kept as the anchor.
      if (!knowsMidnight_) {
        const core::Date start = calendar_.startOfDay(date);
        if (!inside(start)) return start;
        midnight_ = start;
        knowsMidnight_ = true;
      }
      // Rounds down, not towards zero, because the date may lie before the anchor: 30 hours before
      // it is -1.25 days, which gives the start two days earlier. Cutting to -1 would give a start
      // after the date.
      const double days = std::floor(date.timeIntervalSince(midnight_) / kSecondsPerDay);
      const core::Date start = midnight_.addingTimeInterval(days * kSecondsPerDay);
      if (inside(start)) return start;
    }
    return calendar_.startOfDay(date);
  }

 private:
  // Whether `date` lies a day or more inside the current stretch of one offset, the stretch
  // being moved to the one holding `date` first when it does not hold it.
  bool clear(core::Date date) {
    // A date that is not finite belongs to no stretch and goes to the calendar.
    if (!std::isfinite(date.secondsSince1970)) return false;
    if (!(date >= span_.start && date < span_.end)) {
      span_ = calendar_.constantOffsetSpan(date);
      // The old midnight belongs to another stretch, perhaps with another offset, and must not be
      // counted from.
      knowsMidnight_ = false;
    }
    return inside(date);
  }
  // The same within the current stretch, which stays.
  bool inside(core::Date date) const {
    // A stretch of two days or less has no such date, so there every answer comes from the
    // calendar.
    return date.timeIntervalSince(span_.start) >= kSecondsPerDay &&
           span_.end.timeIntervalSince(date) > kSecondsPerDay;
  }

  // Held by reference: the calendar must outlive this object.
  const core::Calendar& calendar_;
  // Empty at first, so the first finite date always fetches its stretch.
  core::Calendar::OffsetSpan span_{core::Date{0}, core::Date{0}};
  // A start of a day inside the stretch, from which the others are whole days away, once known.
  // (A flag beside a plain date rather than an optional one: GCC 12 takes the optional's value
  // for possibly unset where this class is inlined.)
  core::Date midnight_;
  bool knowsMidnight_ = false;
};

}  // namespace

// ---- drawing surface ----

std::shared_ptr<Tavrillon_ContinuousCurveChartContentView_QX>
Tavrillon_ContinuousCurveChartContentView_QX::make(const gfx::Rect& frame) {
  auto surface = std::make_shared<Tavrillon_ContinuousCurveChartContentView_QX>(PassKey{}, frame);
  // A subview needs its superview's shared owner, which the constructor does not have yet.
  surface->addSubview(surface->tooltipLabel_);
  return surface;
}

Tavrillon_ContinuousCurveChartContentView_QX::Tavrillon_ContinuousCurveChartContentView_QX(
    PassKey, const gfx::Rect& frame)
    : views::View(frame),
      drawingLayer_(views::Layer::make()),
      tooltipLabel_(views::Label::make()),
      calendar_(HP::weekCalendar()) {
  // Before any subview, so every label lies above the shapes.
  layer().addSublayer(drawingLayer_);
  setUserInteractionEnabled(true);
  tooltipLabel_->setFont(gfx::Font::system(scaled(13), gfx::FontWeight::bold));
  tooltipLabel_->setTextAlignment(gfx::TextAlignment::center);
  tooltipLabel_->setAdjustsFontSizeToFitWidth(true);
  // A text wider than the tooltip's largest width shrinks to fit, from 13 down to 9.75 design
  // points at the smallest.
  tooltipLabel_->setMinimumScaleFactor(0.75);
  // Not laid out yet: nothing to show until a layout pass places it.
  tooltipLabel_->setHidden(true);
}

// Replaces all data and the selection. `days` must be ascending day starts, since dayIndexOf
// searches them by halves and wantedDays counts every seven as a week.
void Tavrillon_ContinuousCurveChartContentView_QX::configure(
    std::vector<core::Date> days, std::vector<Tavrillon_CurveChartSeries_QX> series,
    double yMinimum, double yMaximum) {
  calendar_ = HP::weekCalendar();
  dates_ = std::move(days);
  series_ = std::move(series);
  yMinimum_ = yMinimum;
  // Keeps the range at least 1 high, so a flat axis of 5 to 5 becomes 5 to 6.
  yMaximum_ = std::max(yMaximum, yMinimum + 1);

  for (const auto& label : xLabels_) label->removeFromSuperview();
  xLabels_.clear();
  // Reset together with the labels: dayLabel trusts this range when it indexes the list, and would
  // read past the emptied one.
  drawnFirst_ = 0;
  drawnCount_ = 0;

  valuesByDay_.clear();
  valuesByDay_.reserve(series_.size());
  // Parallel to series_ by index, which drawing relies on, and built from dates_, so after both
  // have been moved in.
  for (const auto& s : series_) valuesByDay_.push_back(makeValuesByDay(s, dates_));

  // Selects the latest day with a value in any series. Each list is sorted by day, so its last
  // entry is enough; without values nothing is selected.
  selectedDay_.reset();
  for (const auto& values : valuesByDay_) {
    if (!values.empty() && (!selectedDay_ || values.rbegin()->first > *selectedDay_))
      selectedDay_ = values.rbegin()->first;
  }
  setNeedsLayout();
}

// Does not ask for a layout itself; the caller has to.
void Tavrillon_ContinuousCurveChartContentView_QX::setWeekWidth(double width) {
  weekWidth_ = width;
}

namespace {

// Compares a day's value with a bare day number, so lower_bound can search the sorted lists
// without a made-up value.
bool dayBefore(const std::pair<int, double>& value, int day) {
  return value.first < day;
}

}  // namespace

// The pointer leads into `values` and lasts only until that list changes. Null means that the day
// has no value, which is not the same as a value of 0.
const double* Tavrillon_ContinuousCurveChartContentView_QX::valueOfDay(const DayValues& values,
                                                                       int day) {
  const auto it = std::lower_bound(values.begin(), values.end(), day, dayBefore);
  return it != values.end() && it->first == day ? &it->second : nullptr;
}

Tavrillon_ContinuousCurveChartContentView_QX::DayValues
Tavrillon_ContinuousCurveChartContentView_QX::makeValuesByDay(
    const Tavrillon_CurveChartSeries_QX& series, const std::vector<core::Date>& days) {
  DayValues values;
  if (days.empty()) return values;
  values.reserve(series.points.size());
  // If the calendar cannot tell the following day, the end equals the last start and the last day
  // takes no points.
  const core::Date end = HP::addingDays(1, days.back()).value_or(days.back());
  for (const auto& point : series.points) {
    const auto day = dayIndexOf(point.date, days, end);
    if (!day) continue;
    // Points come in day order but for a caller's own series: those go in their place.
    if (values.empty() || values.back().first < *day) {
      values.emplace_back(*day, point.value);
      continue;
    }
    // Keeps the list sorted and free of double days, as valueOfDay and drawSeries need it.
    const auto at = std::lower_bound(values.begin(), values.end(), *day, dayBefore);
    if (at != values.end() && at->first == *day) {
      // The later point of a day wins; nothing is averaged here, as makeDailySeries has done that
      // before.
      at->second = point.value;
    } else {
      values.emplace(at, *day, point.value);
    }
  }
  return values;
}

gfx::Rect Tavrillon_ContinuousCurveChartContentView_QX::plotRect() const {
  const gfx::Rect b = bounds();
  // 32 design points stay free above for the tooltip and below for the day labels. The chart's
  // layoutSubviews repeats the 32 and 64 for its tick labels, so change both together or ticks and
  // curves no longer line up.
  return {0, scaled(32), b.width(), std::max(b.height() - scaled(64), 0.0)};
}

double Tavrillon_ContinuousCurveChartContentView_QX::dayWidth() const {
  return weekWidth_ > 0 ? weekWidth_ / 7 : 0;
}

double Tavrillon_ContinuousCurveChartContentView_QX::xOfDay(int day) const {
  // The middle of the day's column: with a week 350 wide a day takes 50, and day 8 lies at 425, in
  // the second column of the second week.
  return (day + 0.5) * dayWidth();
}

double Tavrillon_ContinuousCurveChartContentView_QX::yOfValue(double value) const {
  const gfx::Rect plot = plotRect();
  double r = (value - yMinimum_) / std::max(yMaximum_ - yMinimum_, 0.001);
  // clamp would let a value that is not a number through; it is drawn on the baseline instead.
  if (std::isnan(r)) r = 0;
  r = std::clamp(r, 0.0, 1.0);
  // y grows downwards, so the share is taken off the bottom: on an axis of 0 to 80, a value of 20
  // lies a quarter of the height above it. Values outside the axis end on its edge.
  return plot.maxY() - plot.height() * r;
}

gfx::Path Tavrillon_ContinuousCurveChartContentView_QX::curvePath(
    const std::vector<gfx::Point>& points) {
  gfx::Path path;
  if (points.size() < 2) return path;
  path.moveTo(points.front());
  for (std::size_t i = 1; i < points.size(); ++i) {
    const gfx::Point p0 = points[i - 1], p1 = points[i];
    const double half = (p1.x - p0.x) / 2;
    // The control points lie halfway across, at the heights of the two ends. The curve thus leaves
    // and reaches each point level and never swings above or below the two values it joins. The
    // points must come in order of x.
    path.cubicTo({p0.x + half, p0.y}, {p1.x - half, p1.y}, p1);
  }
  return path;
}

std::optional<Tavrillon_ContinuousCurveChartContentView_QX::Anchor>
Tavrillon_ContinuousCurveChartContentView_QX::selectionAnchor() const {
  if (!selectedDay_) return std::nullopt;
  std::optional<double> highest;
  int count = 0;
  for (const auto& values : valuesByDay_) {
    const double* value = valueOfDay(values, *selectedDay_);
    if (!value) continue;
    ++count;
    if (!highest || *value > *highest) highest = *value;
  }
  if (!highest) return std::nullopt;
  double y = yOfValue(*highest);
  // Two values: the marker stands clear of the upper curve's dot.
  if (count >= 2) y -= scaled(24);
  // The smallest y is the highest place: this holds the marker's centre 9 design points below the
  // plot's top, so the 16 wide marker does not rise out of it.
  y = std::max(y, plotRect().minY() + scaled(9));
  // The first series gives the colour even when the highest value belongs to another one.
  const gfx::Color color = series_.empty() ? kFallbackMarker : series_.front().color;
  return Anchor{{xOfDay(*selectedDay_), y}, color};
}

// The label of a day that is drawn now, or null. Slot 0 belongs to the first drawn day: with days
// drawn from 14 on, day 16 has slot 2.
std::shared_ptr<views::Label> Tavrillon_ContinuousCurveChartContentView_QX::dayLabel(
    int day) const {
  if (day < drawnFirst_ || day >= drawnFirst_ + drawnCount_) return nullptr;
  return xLabels_[static_cast<std::size_t>(day - drawnFirst_)];
}

std::pair<int, int> Tavrillon_ContinuousCurveChartContentView_QX::wantedDays() const {
  const int n = static_cast<int>(dates_.size());
  auto scroller = std::dynamic_pointer_cast<views::ScrollView>(superview());
  // Outside a scroll view everything counts as visible. Before a width is known, only the first
  // week does.
  if (!scroller) return {0, n};
  if (!(weekWidth_ > 0)) return {0, std::min(7, n)};
  // A scroll view's bounds move with its offset, so converted here they are the visible part of
  // the strip.
  const gfx::Rect shown = convertRectFrom(scroller->bounds(), scroller.get());
  // Rounds up, so a partly filled week counts: 15 days make 3 weeks.
  const int weeks = (n + 6) / 7;
  const auto weekAt = [&](double x) {
    const double w = std::floor(x / weekWidth_);
    // Clamped because an offset beyond either end would give a week that does not exist.
    return static_cast<int>(std::clamp(w, 0.0, static_cast<double>(std::max(weeks - 1, 0))));
  };
  const int firstWeek = weekAt(shown.minX());
  // The right edge itself is not visible. With weeks 350 wide, a view from 350 to 700 would
  // otherwise count week 2 as well; the number just below 700 stays in week 1.
  const int lastWeek = std::max(firstWeek, weekAt(std::nextafter(shown.maxX(), -INFINITY)));
  const int first = std::min(firstWeek * 7, n);
  const int end = std::min((lastWeek + 1) * 7, n);
  return {first, end - first};
}

void Tavrillon_ContinuousCurveChartContentView_QX::visibleAreaDidChange() {
  // Called for every scroll step, so it asks for a layout only when another set of weeks comes
  // into sight.
  if (wantedDays() != std::make_pair(drawnFirst_, drawnCount_)) setNeedsLayout();
}

std::string Tavrillon_ContinuousCurveChartContentView_QX::dayText(int day) const {
  const core::DateComponents c = calendar_.components(dates_[static_cast<std::size_t>(day)]);
  return std::to_string(c.month) + "." + std::to_string(c.day);
}

// Rebuilds all shapes at every pass. Sublayers lie in the order of adding: grid, selection line,
// curves with their dots, and the marker on top.
void Tavrillon_ContinuousCurveChartContentView_QX::layoutSubviews() {
  views::View::layoutSubviews();
  // Without this the layer changes would run as implicit animations.
  views::Transaction::ActionsDisabledScope quiet;
  drawingLayer_->setFrame(bounds());
  removeAllSublayers(*drawingLayer_);

  const auto [first, count] = wantedDays();
  // Stored so that visibleAreaDidChange can tell whether the visible weeks differ from the drawn
  // ones.
  drawnFirst_ = first;
  drawnCount_ = count;
  drawDays(*drawingLayer_, first, count);

  const std::optional<Anchor> anchor = selectionAnchor();
  if (anchor) {
    drawingLayer_->addSublayer(
        chartLine(anchor->point, {anchor->point.x, plotRect().maxY()}, anchor->color, scaled(1.5)));
  }
  for (std::size_t i = 0; i < series_.size() && i < valuesByDay_.size(); ++i)
    drawSeries(*drawingLayer_, series_[i], valuesByDay_[i], first, count);
  drawSelection(*drawingLayer_, anchor);
}

void Tavrillon_ContinuousCurveChartContentView_QX::drawDays(views::Layer& into, int first,
                                                            int count) {
  const auto wanted = static_cast<std::size_t>(count);
  // Labels are reused from pass to pass and only their number is adjusted. One may have belonged
  // to another day, so the loop below sets its text, font, colour and frame anew.
  while (xLabels_.size() > wanted) {
    xLabels_.back()->removeFromSuperview();
    xLabels_.pop_back();
  }
  while (xLabels_.size() < wanted) {
    auto label = views::Label::make();
    label->setTextAlignment(gfx::TextAlignment::center);
    // Below the tooltip, which must stay above every day label.
    insertSubviewBelow(label, tooltipLabel_.get());
    xLabels_.push_back(label);
  }
  const gfx::Rect plot = plotRect();
  const double w = dayWidth();
  const gfx::Font regular = gfx::Font::system(scaled(11));
  const gfx::Font bold = gfx::Font::system(scaled(11), gfx::FontWeight::bold);
  for (int i = 0; i < count; ++i) {
    const int day = first + i;
    const double x = xOfDay(day);
    into.addSublayer(chartLine({x, plot.minY()}, {x, plot.maxY()}, kGridLine, scaled(1)));
    const auto& label = xLabels_[static_cast<std::size_t>(i)];
    // An empty selection equals no day, so then no label is bold.
    const bool selected = selectedDay_ == day;
    label->setText(dayText(day));
    label->setFont(selected ? bold : regular);
    label->setTextColor(selected ? kDark : kDayLabelGrey);
    label->setFrame({x - w / 2, plot.maxY() + scaled(7), w, scaled(18)});
  }
}

void Tavrillon_ContinuousCurveChartContentView_QX::drawSeries(
    views::Layer& into, const Tavrillon_CurveChartSeries_QX& series, const DayValues& values,
    int first, int count) {
  if (values.empty()) return;
  // The drawn days, and the nearest valued day on either side of them, whose segment reaches in.
  auto from = std::lower_bound(values.begin(), values.end(), first, dayBefore);
  auto to = std::lower_bound(from, values.end(), first + count, dayBefore);
  // With values on days 3, 10 and 20 and days 7 to 13 drawn, the curve runs through all three
  // while only day 10 gets a dot. Without the neighbours the line would break off at the edge of
  // the drawn weeks.
  auto begin = from != values.begin() ? std::prev(from) : from;
  auto end = to != values.end() ? std::next(to) : to;
  std::vector<gfx::Point> points;
  for (auto it = begin; it != end; ++it)
    points.push_back({xOfDay(it->first), yOfValue(it->second)});

  // A single value has no line, only its dot.
  if (values.size() >= 2 && points.size() >= 2) {
    auto curve = views::ShapeLayer::make();
    curve->setPath(curvePath(points));
    curve->setFillColor(std::nullopt);
    curve->setStrokeColor(series.color);
    curve->setLineWidth(scaled(2.5));
    curve->setLineCap(gfx::LineCap::round);
    curve->setLineJoin(gfx::LineJoin::round);
    into.addSublayer(curve);
  }
  // Added after the curve, so the dots cover it.
  for (auto it = from; it != to; ++it)
    into.addSublayer(
        circle({xOfDay(it->first), yOfValue(it->second)}, scaled(6), series.color, scaled(1)));
}

void Tavrillon_ContinuousCurveChartContentView_QX::drawSelection(
    views::Layer& into, const std::optional<Anchor>& anchor) {
  // Reached when there is no value to show; the label may still hold the text of an earlier
  // selection.
  if (!anchor || !selectedDay_) {
    tooltipLabel_->setHidden(true);
    return;
  }
  into.addSublayer(circle(anchor->point, scaled(16), anchor->color, scaled(2.5)));

  struct Entry {
    double value;
    int digits;
    gfx::Color color;
  };
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < series_.size() && i < valuesByDay_.size(); ++i) {
    if (const double* value = valueOfDay(valuesByDay_[i], *selectedDay_))
      entries.push_back({*value, std::max(series_[i].fractionDigits, 0), series_[i].color});
  }
  gfx::AttributedString text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text.append("/", {.foregroundColor = kDark});
    // A single value is dark. Two, such as "120/80", take their series' colours, which tell them
    // apart.
    const gfx::Color color = entries.size() >= 2 ? entries[i].color : kDark;
    text.append(formatted("%.*f", entries[i].digits, entries[i].value), {.foregroundColor = color});
  }
  tooltipLabel_->setAttributedText(text);
  tooltipLabel_->setHidden(false);

  // Measured after the text is set, as it depends on it.
  const double natural = tooltipLabel_->intrinsicContentSize().width;
  // Between 54 and 100 design points: a text of 30 gets 54, one of 60 gets 68, and one of 120 gets
  // 100 and shrinks.
  const double width = std::max(scaled(54), std::min(natural + scaled(8), scaled(100)));
  const double inset = scaled(4);
  double x = anchor->point.x - width / 2;
  // Inside the selected day's week as well as the surface: the scroll view shows one week, and
  // a tooltip of a Monday or a Sunday would otherwise reach into the week beside it.
  if (weekWidth_ > 0 && width + 2 * inset <= weekWidth_) {
    // The division is one of whole numbers and gives the week. At one point per design point and
    // weeks 350 wide, day 13 is centred on 675; a tooltip 60 wide would start at 645 and is moved
    // to 636, 4 short of the week's end at 700.
    const double weekStart = std::floor(*selectedDay_ / 7) * weekWidth_;
    x = std::min(std::max(x, weekStart + inset), weekStart + weekWidth_ - width - inset);
  }
  x = std::min(std::max(x, inset), bounds().width() - width - inset);
  // 28 above the marker's centre leaves a gap between the 18 high tooltip and the marker. The
  // highest marker, at 41 design points, puts it at 13.
  const double y = std::max(anchor->point.y - scaled(28), 0.0);
  tooltipLabel_->setFrame({x, y, width, scaled(18)});
}

void Tavrillon_ContinuousCurveChartContentView_QX::touchesEnded(const views::TouchSet& touches,
                                                                const views::Event& event) {
  (void)event;
  if (touches.empty() || !touches.front()) return;
  const gfx::Point p = touches.front()->location(this);
  const gfx::Rect plot = plotRect();
  const double reach = scaled(24);
  // The reach of 24 beyond the plot takes in touches on most of a day label below it.
  if (p.x < 0 || p.x > bounds().width() || p.y < plot.minY() - reach || p.y > plot.maxY() + reach)
    return;
  // Without a week width the division by the day's width below has no meaning.
  if (!(weekWidth_ > 0)) return;
  const int n = static_cast<int>(dates_.size());
  int day = 0;
  if (n > 0) {
    const double column = std::floor(p.x / dayWidth());
    // A touch exactly on the right edge falls one column too far: 350 in a single week of 350
    // gives 7 and is brought back to 6.
    day = static_cast<int>(std::clamp(column, 0.0, static_cast<double>(n - 1)));
  }
  const bool hasValue = std::any_of(valuesByDay_.begin(), valuesByDay_.end(),
                                    [day](const auto& values) { return valueOfDay(values, day); });
  // A day without a value in any series cannot be selected; the old selection stays.
  if (!hasValue) return;
  selectedDay_ = day;
  setNeedsLayout();
}

// ---- chart ----

std::shared_ptr<Tavrillon_WeeklyCurveChartView_QX> Tavrillon_WeeklyCurveChartView_QX::make(
    const gfx::Rect& frame) {
  auto chart = std::make_shared<Tavrillon_WeeklyCurveChartView_QX>(PassKey{}, frame);
  // Runs after construction because self() and the adding of subviews need the shared owner.
  chart->setUp();
  return chart;
}

Tavrillon_WeeklyCurveChartView_QX::Tavrillon_WeeklyCurveChartView_QX(PassKey,
                                                                     const gfx::Rect& frame)
    : views::View(frame),
      scrollView_(views::ScrollView::make()),
      contentChartView_(Tavrillon_ContinuousCurveChartContentView_QX::make()) {}

void Tavrillon_WeeklyCurveChartView_QX::setUp() {
  setClipsToBounds(true);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setAlwaysBounceHorizontal(false);
  scrollView_->setDirectionalLockEnabled(true);
  // The strip may come to rest between two weeks, so wantedDays can return both.
  scrollView_->setPagingEnabled(false);
  // The strip scrolls sideways only; a safe area must not push its content down.
  scrollView_->setContentInsetAdjustmentBehavior(views::ContentInsetAdjustmentBehavior::never);
  scrollView_->setDelegate(std::static_pointer_cast<Tavrillon_WeeklyCurveChartView_QX>(self()));
  addSubview(scrollView_);
  // A direct child of the scroll view: wantedDays looks for the scroll view in the superview and
  // would otherwise draw every day.
  scrollView_->addSubview(contentChartView_);
  for (std::size_t i = 0; i < kTickLabelCount; ++i) {
    auto label = views::Label::make();
    label->setTextColor(kDayLabelGrey);
    label->setFont(gfx::Font::system(scaled(11)));
    label->setTextAlignment(gfx::TextAlignment::right);
    // Added to the chart and not to the strip, so the tick labels stay in place while the curves
    // scroll.
    addSubview(label);
    yLabels_.push_back(label);
  }
}

namespace {

// The first and the last week that hold a point the chart can place; none without such a point.
struct PointWeeks {
  core::Date first;
  core::Date last;
};
std::optional<PointWeeks> pointWeeks(const std::vector<Tavrillon_CurveChartSeries_QX>& series,
                                     const core::Calendar& calendar) {
  std::optional<core::Date> earliest, latest;
  for (const auto& s : series) {
    for (const auto& point : s.points) {
      // Values that are not finite are never drawn and must not widen the range of weeks.
      if (!std::isfinite(point.value) || !std::isfinite(point.date.secondsSince1970)) continue;
      if (!earliest || point.date < *earliest) earliest = point.date;
      if (!latest || point.date > *latest) latest = point.date;
    }
  }
  if (!earliest) return std::nullopt;
  const core::Date first = HP::startOfWeek(*earliest, calendar);
  const core::Date last = HP::startOfWeek(*latest, calendar);
  return PointWeeks{std::min(first, last), std::max(first, last)};
}

}  // namespace

void Tavrillon_WeeklyCurveChartView_QX::setSeries(
    const std::vector<Tavrillon_CurveChartSeries_QX>& series) {
  const core::Calendar calendar = HP::weekCalendar();
  const core::Date currentWeek = HP::startOfWeek(core::Date::now(), calendar);
  // Without a usable point the chart shows the current week, empty.
  const auto weeks = pointWeeks(series, calendar).value_or(PointWeeks{currentWeek, currentWeek});
  weekStarts_ = makeWeekStarts(weeks.first, weeks.last, calendar);

  dates_.clear();
  dates_.reserve(weekStarts_.size() * 7);
  WallDays wallDays(calendar);
  for (const core::Date& start : weekStarts_) {
    for (int d = 0; d < 7; ++d) {
      if (auto day = wallDays.addingDays(d, start)) dates_.push_back(*day);
    }
  }

  const core::Date firstDay = weekStarts_.empty() ? currentWeek : weekStarts_.front();
  weeklySeries_.clear();
  std::vector<double> values;
  for (const auto& s : series) {
    // A series that is already daily, as makeShown delivers it, comes out unchanged: each day has
    // one point, at its start. All series begin at the same first day.
    weeklySeries_.push_back(makeDailySeries(s, firstDay, calendar));
    for (const auto& point : weeklySeries_.back().points) values.push_back(point.value);
  }
  // The ticks follow the daily averages, not the single readings. There are at least two, so front
  // and back below exist.
  yAxisValues_ = makeYAxisValues(values);

  contentChartView_->configure(dates_, weeklySeries_, yAxisValues_.front(), yAxisValues_.back());
  scrollView_->setScrollEnabled(weekStarts_.size() >= 2);
  // Makes the next layout open on the last week, leaving any earlier scroll position.
  needsInitialOffset_ = true;
  setNeedsLayout();
}

std::vector<core::Date> Tavrillon_WeeklyCurveChartView_QX::makeWeekStarts(core::Date start,
                                                                          core::Date end) {
  return makeWeekStarts(start, end, HP::weekCalendar());
}

std::vector<core::Date> Tavrillon_WeeklyCurveChartView_QX::makeWeekStarts(
    core::Date start, core::Date end, const core::Calendar& calendar) {
  std::vector<core::Date> weeks;
  // Both ends are included. From Monday 1 December 2025 to 15 December this gives the 1st, 8th and
  // 15th; an end before the start gives no week.
  if (end < start) return weeks;
  WallDays wallDays(calendar);
  core::Date current = start;
  while (true) {
    weeks.push_back(current);
    const std::optional<core::Date> next = wallDays.addingDays(7, current);
    // Stops when the calendar has no answer or does not move forward, since the loop would
    // otherwise never end.
    if (!next || !(*next > current)) break;
    current = *next;
    if (current > end) break;
  }
  return weeks;
}

Tavrillon_CurveChartSeries_QX Tavrillon_WeeklyCurveChartView_QX::makeDailySeries(
    const Tavrillon_CurveChartSeries_QX& series, core::Date firstDay) {
  return makeDailySeries(series, firstDay, HP::weekCalendar());
}

// Sums up and counts the points of each day, then gives one point per day at the day's start with
// the average. Days before `firstDay` are left out, and days without points get none.
Tavrillon_CurveChartSeries_QX Tavrillon_WeeklyCurveChartView_QX::makeDailySeries(
    const Tavrillon_CurveChartSeries_QX& series, core::Date firstDay,
    const core::Calendar& calendar) {
  struct Day {
    core::Date start;
    double total = 0;
    int count = 0;
  };
  // In order of their starts, without two of one start.
  std::vector<Day> days;
  WallDays wallDays(calendar);
  // Points mostly come in time order, several a day, so most fall on the day of the one before.
  std::size_t current = 0;
  core::Date dayStart, nextDayStart;
  for (const auto& point : series.points) {
    if (!std::isfinite(point.value)) continue;
    if (days.empty() || !(point.date >= dayStart && point.date < nextDayStart)) {
      dayStart = wallDays.startOfDay(point.date);
      // Taken as a start of day again, because a day later at the same wall time need not be
      // midnight where the offset changes.
      nextDayStart = wallDays.startOfDay(wallDays.addingDays(1, dayStart).value_or(dayStart));
      // Nearly always a day after every other: placed at the end without a search.
      if (days.empty() || days.back().start < dayStart) {
        current = days.size();
        days.push_back({dayStart});
      } else {
        const auto at = std::lower_bound(days.begin(), days.end(), dayStart,
                                         [](const Day& d, core::Date t) { return d.start < t; });
        // The index is taken before inserting, which makes the iterator invalid. It fits both
        // cases: the day found or the new one put in its place.
        current = static_cast<std::size_t>(at - days.begin());
        if (at == days.end() || at->start != dayStart) days.insert(at, Day{dayStart});
      }
      // A day whose end the calendar cannot tell takes no other point.
      if (!(nextDayStart > dayStart)) nextDayStart = dayStart;
    }
    // `current` still names the previous point's day when the lookup above was skipped.
    days[current].total += point.value;
    ++days[current].count;
  }
  Tavrillon_CurveChartSeries_QX daily{series.title, series.color, {}, series.fractionDigits};
  auto it = std::lower_bound(days.begin(), days.end(), firstDay,
                             [](const Day& d, core::Date t) { return d.start < t; });
  daily.points.reserve(static_cast<std::size_t>(days.end() - it));
  // A day is listed only once it has a point, so the count is at least 1. Values of 60 and 80 give
  // 70.
  for (; it != days.end(); ++it) daily.points.push_back({it->start, it->total / it->count});
  return daily;
}

std::vector<Tavrillon_CurveChartSeries_QX> Tavrillon_WeeklyCurveChartView_QX::makeDailySeries(
    const std::vector<Tavrillon_CurveChartSeries_QX>& series, const core::Calendar& calendar) {
  const auto weeks = pointWeeks(series, calendar);
  // Without a point that can be placed there is no first week, and the series go back as they
  // came.
  if (!weeks) return series;
  std::vector<Tavrillon_CurveChartSeries_QX> daily;
  daily.reserve(series.size());
  // Every series gets the first week of all of them together, so none loses a point.
  for (const auto& s : series) daily.push_back(makeDailySeries(s, weeks->first, calendar));
  return daily;
}

// Rounds a step up to a round whole number of at least 1: 18 is 1.8 tens and becomes 20, 23
// becomes 25. Zero, negative and infinite input gives 1.
double Tavrillon_WeeklyCurveChartView_QX::niceStep(double x) {
  if (!(x > 0) || !std::isfinite(x)) return 1;
  double p = std::pow(10.0, std::floor(std::log10(x)));
  double fraction = x / p;
  // Below 1 the power of ten is held at 1, so 0.3 becomes 1 and not a fraction.
  if (!(p >= 1)) {
    p = 1;
    fraction = x;
  }
  double nice = 10;
  for (double candidate : {1.0, 2.0, 2.5, 3.0, 4.0, 5.0, 7.5}) {
    if (fraction <= candidate) {
      nice = candidate;
      break;
    }
  }
  // Rounding up matters for the halves among the single digits: 2.2 picks 2.5 and ends as 3.
  return std::max(std::ceil(nice * p), 1.0);
}

// Evenly spaced ticks from 0, the topmost above the largest value. For 72 a quarter is 18, the
// step 20 and the ticks 0, 20, 40, 60, 80. Negative and non-finite values do not count.
std::vector<double> Tavrillon_WeeklyCurveChartView_QX::makeYAxisValues(
    const std::vector<double>& values) {
  std::optional<double> largest;
  for (double v : values) {
    if (std::isfinite(v) && v >= 0 && (!largest || v > *largest)) largest = v;
  }
  // No value, or nothing above zero, still gets a usable axis.
  if (!largest || !(*largest > 0)) return {0, 1};
  const double m = *largest;
  double step = niceStep(m * 0.25);
  // m / step is about 4 by the choice of step, so these counts are small.
  const double e = std::ceil(m / step);
  const double f = std::max(e, 1.0);
  // Keeps a rounding error from passing for room above the largest value.
  const double tolerance = std::max(m * 1e-9, 1e-6);
  const double headroom = step * f - m;
  double n = 0;
  if (headroom > tolerance) {
    n = std::min(f, 4.0);
  } else if (e >= 4) {
    // The top tick would sit on the largest value: a coarser step leaves room above it.
    step = niceStep(step * 1.001);
    n = std::clamp(std::floor(m / step) + 1, 1.0, 4.0);
  } else {
    // Few ticks so far, so one more goes on top: 2 with a step of 1 gets 0, 1, 2, 3.
    n = std::min(f + 1, 4.0);
  }
  std::vector<double> ticks;
  for (int i = 0; i <= static_cast<int>(n); ++i) ticks.push_back(step * i);
  return ticks;
}

std::string Tavrillon_WeeklyCurveChartView_QX::tickLabelText(double value) {
  const double whole = std::round(value);
  // Adding 0.0 turns a negative zero into a plain one; -0.0003 would otherwise read "-0".
  if (std::abs(value - whole) <= 0.001) return formatted("%.*f", 0, whole + 0.0);
  return formatted("%.*f", 1, value);
}

void Tavrillon_WeeklyCurveChartView_QX::layoutSubviews() {
  views::View::layoutSubviews();
  const double w = bounds().width(), h = bounds().height();
  const double plotHeight = std::max(h - scaled(64), 0.0);
  const double baseline = scaled(32) + plotHeight;
  const double lowest = yAxisValues_.front(), highest = yAxisValues_.back();
  for (std::size_t c = 0; c < yLabels_.size(); ++c) {
    const auto& label = yLabels_[c];
    if (c >= yAxisValues_.size()) {
      label->setHidden(true);
      continue;
    }
    const double v = yAxisValues_[c];
    label->setHidden(false);
    label->setText(tickLabelText(v));
    const double y =
        baseline - plotHeight * (v - lowest) / std::max(highest - lowest, 0.001) - scaled(8);
    label->setFrame({0, y, scaled(39), scaled(16)});
  }

  // 48 design points on the left hold the tick labels, and 12 stay free on the right.
  scrollView_->setFrame({scaled(48), 0, std::max(w - scaled(60), 0.0), h});
  const double pageWidth = scrollView_->bounds().width();
  const double weeks = static_cast<double>(std::max<std::size_t>(weekStarts_.size(), 1));
  // The position is kept in weeks so that it survives a change of width: an offset of 700 at 350 a
  // week is 2 and becomes 1000 at 500. It needs the width of the previous pass, which is why that
  // is replaced only at the end.
  const double position = needsInitialOffset_ || !(laidOutWeekWidth_ > 0)
                              ? weeks - 1
                              : scrollView_->contentOffset().x / laidOutWeekWidth_;
  const double contentWidth = pageWidth * weeks;
  scrollView_->setContentSize({contentWidth, h});
  contentChartView_->setFrame({0, 0, contentWidth, h});
  if (contentChartView_->weekWidth() != pageWidth) {
    contentChartView_->setWeekWidth(pageWidth);
    // setWeekWidth only stores the width, so the redraw is asked for here.
    contentChartView_->setNeedsLayout();
  }
  // Sets the offset only for new data or a new width; at every pass it would undo the user's
  // scrolling. While the width is still 0 the flag stays set for a later pass.
  if (pageWidth > 0 && (needsInitialOffset_ || laidOutWeekWidth_ != pageWidth)) {
    const double x =
        std::min(std::max(pageWidth * position, 0.0), std::max(contentWidth - pageWidth, 0.0));
    scrollView_->setContentOffset({x, 0});
    needsInitialOffset_ = false;
  }
  laidOutWeekWidth_ = pageWidth;
}

void Tavrillon_WeeklyCurveChartView_QX::scrollViewDidScroll(views::ScrollView& scrollView) {
  (void)scrollView;
  // The content view itself decides whether this step needs a new layout.
  contentChartView_->visibleAreaDidChange();
}
