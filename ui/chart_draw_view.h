#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/path.h"
#include "platform/views/label.h"
#include "platform/views/layer.h"
#include "platform/views/shape_layer.h"
#include "platform/views/view.h"
#include "ui/chart_line_model.h"

class Tavrillon_Chart_DrawView;

// Told of every point of every line at each drawing pass, so that it can place point markers
// in `lineView` (which the next pass empties again). `point` is in lineView's coordinates.
class Tavrillon_Chart_Protocol {
 public:
  virtual ~Tavrillon_Chart_Protocol() = default;
  virtual void didLocatePoint(Tavrillon_Chart_DrawView& chart, views::View& lineView, int index,
                              gfx::Point point) = 0;
};

// A small line chart: L-shaped axes, dashed grid lines, x labels centred under their columns,
// whole-number y labels at the left, and one stroked line (straight or smoothed) per model of
// `datas`. Owners set the fields, assign `datas` and call reloadLines(); the rest happens in the
// layout and drawing passes. Main thread only.
class Tavrillon_Chart_DrawView : public views::View {
 public:
  // Insets that are not all zero replace the four margins.
  static std::shared_ptr<Tavrillon_Chart_DrawView> make(const gfx::Rect& frame,
                                                        const gfx::EdgeInsets& insets = {});

  struct PassKey {
   private:
    PassKey() = default;
    friend class Tavrillon_Chart_DrawView;
  };
  Tavrillon_Chart_DrawView(PassKey, const gfx::Rect& frame);

  const char* className() const override { return "Tavrillon_Chart_DrawView"; }

  std::vector<std::string> xValues = {"Mon", "Tues", "Wed", "Thur", "Fri", "Sat", "Sun"};
  double xMinValue = 0;    // not read by the chart
  double xMaxValue = 100;  // not read by the chart
  // The values at the bottom and the top edge of the plot.
  double yMinValue = 0;
  double yMaxValue = 50;
  // The number of y intervals, used as a whole number.
  double yInterval = 5;
  std::string yLabelUnit;
  double topMargin = 16;
  double leftMargin = 16;    // also the width of the y labels
  double bottomMargin = 16;  // also the height of the x labels
  double rightMargin = 16;
  double xInterval = 10;     // not read by the chart
  bool yAxisEnable = true;   // horizontal grid lines
  bool xAxisEnable = false;  // vertical grid lines
  // The plot's size, kept up to date by every layout pass.
  double plotWidth = 0;
  double plotHeight = 0;
  gfx::Color XYLineColor = gfx::Color::black();
  double dashedLineWidth = 1;
  gfx::Color dashedLineColor = gfx::Color::black();
  std::vector<double> dashedlengths = {5, 5};
  gfx::Font titleFont = gfx::Font::system(12, gfx::FontWeight::bold);
  gfx::Color titleColor = gfx::Color::black();
  // True once the labels are built; an owner sets it back to false to have them rebuilt at the
  // next layout pass.
  bool isAddLabel = false;
  std::vector<std::shared_ptr<views::Label>> XLabels;
  std::vector<std::shared_ptr<views::Label>> YLabels;
  std::shared_ptr<views::View> selectedPoint;  // not used by the chart
  // The point delegate ("delete" is a keyword here). Held weakly: the card that owns the chart
  // is usually its delegate.
  std::weak_ptr<Tavrillon_Chart_Protocol> delete_;
  // The lines, in drawing order.
  std::vector<std::shared_ptr<Tavrillon_Chart_LineModel>> datas;
  // One per line of `datas` as of the last reloadLines().
  std::vector<std::shared_ptr<views::Layer>> dataLayers;
  std::vector<std::shared_ptr<views::GradientLayer>> gradientLayers;
  // A clear view over the plot, in front of the line layers; emptied at every drawing pass.
  std::shared_ptr<views::View> lineView;

  // Rebuilds the per-line layers for `datas` and refreshes the plot and labels.
  void reloadLines();

  void layoutSubviews() override;
  void draw(gfx::GraphicsContext& ctx, const gfx::Rect& rect) override;

  // What the drawing pass draws, in the chart's coordinates.
  struct Segment {
    gfx::Point from;
    gfx::Point to;
    friend bool operator==(const Segment&, const Segment&) = default;
  };
  gfx::Path axesPath() const;
  std::vector<Segment> horizontalGridLines() const;
  std::vector<Segment> verticalGridLines() const;
  // The points of `line` in plot coordinates (those of lineView and the data layers); empty when
  // the line cannot be placed: no values, no y range, no interval, or no columns.
  std::vector<gfx::Point> pointsForLine(const Tavrillon_Chart_LineModel& line) const;

 private:
  void setUp(const gfx::EdgeInsets& insets);
  gfx::Rect plotRect() const;
  void refreshPlotArea();
  void buildXLabels();
  void buildYLabels();
  // The y intervals as a whole number; 0 when the y scale cannot be drawn (an equal or
  // non-finite range, or fewer than one interval).
  std::int64_t yIntervalCount() const;
  void drawLine(std::size_t k, const Tavrillon_Chart_LineModel& line,
                const std::vector<gfx::Point>& points);
};
