/*
 * Shows a heart record as a decorated strip, three percentage bars and a box of advice. The
 * constructor builds the views and calls addRow once per row, which fills the label and constraint
 * lists by position; configure later writes to those same positions. The record's samples take two
 * separate paths: ekgSeries adds random spikes and dips for the chart, while shares counts the
 * untouched samples for the bars. cellHeight and the advice box both grow with the same advice
 * height, so the two have to be changed together.
 */
#include "results/heart_result_ekg_cell.h"

#include <cmath>
#include <string>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/views/layout_constraint.h"
#include "results/advice_height.h"
#include "results/result_card_style.h"

using design_style::scaled;
using result_cards::ink;
using views::ConstraintMaker;

namespace {

// A row's untranslated name, localised when the row is built, and the colour used for both its
// name and its bar.
struct Row {
  const char* name;
  gfx::Color color;
};
// Top to bottom; the index is the row's place in qxs_valueLabels and qxs_progressConstraints.
const std::array<Row, 3> kRows = {{
    {"High", gfx::Color::rgb255(255, 66, 78)},
    {"Normal", gfx::Color::rgb255(0, 180, 42)},
    {"Low", gfx::Color::rgb255(62, 116, 254)},
}};

// The classes of a drawn value.
constexpr int kLowBelow = 55;
// The bounds are whole beats: 54 is low, 55 and 105 are normal, and 106 is high.
constexpr int kHighFrom = 106;

// Spikes are 120 + a number below 40, dips 30 + a number below 30.
constexpr int kSpikeBase = 120;
// The spread is an exclusive bound, so spikes run from 120 to 159 and dips from 30 to 59. Both fit
// the chart's range of 20 to 160, which has to be widened if these numbers grow past it.
constexpr int kSpikeSpread = 40;
constexpr int kDipBase = 30;
constexpr int kDipSpread = 30;

const gfx::Color kTrackGrey = gfx::Color::rgb255(241, 241, 245);
const gfx::Color kStripRed = gfx::Color::rgb255(251, 58, 87);
const gfx::Color kAdviceGrey = gfx::Color::rgb255(89, 91, 90);

// Design sizes: the chart box's top and height, the bars' track, the advice box before the first
// configure and its padding around the text, and the card's height less its advice.
constexpr double kChartTop = 65;
constexpr double kChartHeight = 184;
constexpr double kTrackWidth = 240;
constexpr double kInitialAdviceBox = 95;
// The 32 is the label's inset of 16 above and below the text; the other 10 is spare height.
constexpr double kAdvicePadding = 32 + 10;
// The advice box takes the advice plus 42 and ends 16 above the card's bottom, so its top stays at
// 431 - 42 - 16 = 373 design points whatever the text's length. The last bar row ends at 353,
// which leaves a gap of 20.
constexpr double kHeightWithoutAdvice = 421 + 10;

// Takes a height that is already scaled. It remakes the constraints rather than adding to them,
// because configure calls it again for each record and two fixed heights would conflict.
void pinAdviceBox(views::View& box, double height) {
  box.remakeConstraints([height](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.bottom.equalToSuperview().offset(-scaled(16));
    make.height.equalTo(height);
  });
}

}  // namespace

Tavrillon_HeartResult_EKGCell::Tavrillon_HeartResult_EKGCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  auto& content = *contentView();
  result_cards::styleCard(content, gfx::Color::white());

  auto title = result_cards::label(localized("EKG"), 22, gfx::FontWeight::bold, ink());
  content.addSubview(title);
  title->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(28));
  });

  // The box is placed by frame, at the width the cell was made with.
  auto box = views::View::make(
      {scaled(16), scaled(kChartTop), frame.width() - scaled(32), scaled(kChartHeight)});
  box->setBackgroundColor(gfx::Color::white());
  box->layer().setCornerRadius(scaled(16));
  box->layer().setBorderWidth(1);
  box->layer().setBorderColor(gfx::Color::rgb255(230, 230, 230));
  box->setClipsToBounds(true);
  content.addSubview(box);

  qxs_myChartVView = Tavrillon_Chart_DrawView::make(
      {0, 0, frame.width(), scaled(kChartHeight)},
      gfx::EdgeInsets{scaled(30), scaled(48), scaled(30), scaled(16)});
  auto& chart = *qxs_myChartVView;
  chart.yMinValue = 20;
  chart.yMaxValue = 160;
  chart.yInterval = 4;
  chart.isAddLabel = false;
  chart.dashedLineColor = kTrackGrey;
  chart.XYLineColor = gfx::Color::clear();
  chart.titleColor = ink();
  chart.titleFont = gfx::Font::system(scaled(12), gfx::FontWeight::semibold);
  box->addSubview(qxs_myChartVView);
  qxs_myChartVView->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview();
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.height.equalTo(scaled(kChartHeight));
  });

  // The rows have to be added in table order, once each: addRow appends to both lists, and
  // configure finds a row's label and bar by that position.
  for (int row = 0; row < static_cast<int>(kRows.size()); ++row) addRow(content, row);

  qxs_Idea_textView = views::View::make();
  qxs_Idea_textView->setBackgroundColor(result_cards::tileGrey());
  qxs_Idea_textView->layer().setCornerRadius(scaled(16));
  qxs_Idea_textView->setClipsToBounds(true);
  content.addSubview(qxs_Idea_textView);
  pinAdviceBox(*qxs_Idea_textView, scaled(kInitialAdviceBox));
  qxs_IdeaLabel = views::Label::make();
  qxs_IdeaLabel->setText("--");
  qxs_IdeaLabel->setFont(result_cards::adviceFont());
  qxs_IdeaLabel->setTextColor(kAdviceGrey);
  qxs_IdeaLabel->setNumberOfLines(0);
  qxs_Idea_textView->addSubview(qxs_IdeaLabel);
  qxs_IdeaLabel->makeConstraints([](ConstraintMaker& make) {
    make.edges.equalToSuperview().inset(
        views::EdgeInsets{scaled(16), scaled(16), scaled(16), scaled(16)});
  });
}

void Tavrillon_HeartResult_EKGCell::addRow(views::View& content, int row) {
  const Row& style = kRows[static_cast<std::size_t>(row)];
  auto name = result_cards::label(localized(style.name), 14, gfx::FontWeight::medium, style.color);
  content.addSubview(name);
  name->makeConstraints([row](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    // The rows are 29 apart, which puts their tops at 278, 307 and 336.
    make.top.equalToSuperview().offset(scaled(278 + 29 * row));
    make.height.equalTo(scaled(17));
  });

  auto track = views::View::make();
  track->setBackgroundColor(kTrackGrey);
  track->layer().setCornerRadius(scaled(5.5));
  track->setClipsToBounds(true);
  content.addSubview(track);
  track->makeConstraints([&name](ConstraintMaker& make) {
    make.centerY.equalTo(name->centerYAnchor());
    make.leading.equalToSuperview().offset(scaled(74));
    make.width.equalTo(scaled(kTrackWidth));
    make.height.equalTo(scaled(11));
  });

  auto bar = views::View::make();
  bar->setBackgroundColor(style.color);
  bar->layer().setCornerRadius(scaled(5.5));
  bar->setClipsToBounds(true);
  track->addSubview(bar);
  bar->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview();
    make.verticalEdges.equalToSuperview();
  });
  // Empty, as the "0%" beside it says.
  auto width = bar->widthAnchor().constraintEqualToConstant(0);
  width->setActive(true);
  qxs_progressConstraints.push_back(width);

  auto value = result_cards::label("0%", 14, gfx::FontWeight::medium, ink());
  content.addSubview(value);
  value->makeConstraints([&name](ConstraintMaker& make) {
    make.centerY.equalTo(name->centerYAnchor());
    make.trailing.equalToSuperview().offset(-scaled(16));
  });
  qxs_valueLabels.push_back(value);
}

double Tavrillon_HeartResult_EKGCell::cellHeight(const Tavrillon_HeartModel_QX& model) {
  return scaled(kHeightWithoutAdvice) + result_cards::adviceHeight(model.qxs_heart_infoTuples());
}

std::vector<int> Tavrillon_HeartResult_EKGCell::ekgSeries(const std::vector<int>& samples,
                                                          records::RandomSource& random) {
  std::vector<int> series = samples;
  // One value is inserted for every fifth position counting from 0, at most size / 5 + 1 of them,
  // so the insertions never reallocate. Twelve samples need exactly 12 + 2 + 1 = 15 places.
  series.reserve(samples.size() + samples.size() / 5 + 1);
  // Downwards, so that every insertion lands right before the sample that stood there.
  for (std::size_t i = samples.size(); i-- > 0;) {
    const auto at = series.begin() + static_cast<std::ptrdiff_t>(i);
    // Multiples of 10 are tested first because they are multiples of 5 as well. Twelve samples get
    // a spike before sample 10, then a dip before sample 5, then a spike before sample 0, so the
    // strip opens with a spike. The order of the draws matters to a caller that supplies a
    // repeatable source.
    if (i % 10 == 0) {
      series.insert(at, kSpikeBase + random.uniformBelow(kSpikeSpread));
    } else if (i % 5 == 0) {
      series.insert(at, kDipBase + random.uniformBelow(kDipSpread));
    }
  }
  return series;
}

Tavrillon_HeartResult_EKGCell::Shares Tavrillon_HeartResult_EKGCell::shares(
    const std::vector<int>& samples) {
  // Without this, an empty list would divide by zero, and High, which takes the remainder, could
  // not come out as 0.
  if (samples.empty()) return {};
  int low = 0;
  int normal = 0;
  for (int value : samples) {
    if (value < kLowBelow) {
      ++low;
    } else if (value < kHighFrom) {
      // High samples are not counted here, as their share is worked out from the other two.
      ++normal;
    }
  }
  const double n = static_cast<double>(samples.size());
  const auto percent = [n](int count) {
    return static_cast<int>(std::trunc(static_cast<double>(count) / n * 100));
  };
  Shares out;
  out.low = percent(low);
  out.normal = percent(normal);
  // What truncation drops goes to High.
  out.high = 100 - out.normal - out.low;
  return out;
}

void Tavrillon_HeartResult_EKGCell::configure(
    const std::shared_ptr<Tavrillon_MyModelProtocol>& model, records::RandomSource& random) {
  // The cast yields null for a missing record as well as for one of another kind, so one test
  // covers both before anything is changed.
  auto record = std::dynamic_pointer_cast<Tavrillon_HeartModel_QX>(model);
  if (!record) return;
  qxs_myHeartModel = record;

  const auto& level = record->qxs_heart_infoTuples();
  qxs_IdeaLabel->setText(result_cards::adviceText(level));
  pinAdviceBox(*qxs_Idea_textView, result_cards::adviceHeight(level) + scaled(kAdvicePadding));

  // The series is a copy, so the record keeps its measured samples. The spikes and dips are drawn
  // afresh on each call, and showing the same record twice can give two different strips.
  const std::vector<int> series = ekgSeries(record->qxs_heart_values, random);
  auto line = std::make_shared<Tavrillon_Chart_LineModel>();
  line->values.assign(series.begin(), series.end());
  line->lineWidth = 2;
  line->lineColor = kStripRed;
  line->indicatorColor = gfx::Color::clear();
  line->isCurved = false;
  line->isSameValueAndX = false;
  qxs_myChartVView->xValues = {""};
  qxs_myChartVView->datas = {line};
  qxs_myChartVView->reloadLines();

  // The made-up spikes and dips only dress the strip: the shares say what the reading measured,
  // the same at every showing.
  const Shares shown = shares(record->qxs_heart_values);
  // This order has to match kRows, since the loop uses one index for the numbers, the labels and
  // the constraints.
  const int byRow[] = {shown.high, shown.normal, shown.low};
  for (std::size_t row = 0; row < kRows.size(); ++row) {
    qxs_valueLabels[row]->setText(std::to_string(byRow[row]) + "%");
    // The bar is a share of the track's full width: 34% makes it 240 * 34 / 100 = 81.6 design
    // points long. The scaled width is a double, so the division keeps its fraction.
    qxs_progressConstraints[row]->setConstant(scaled(kTrackWidth) * byRow[row] / 100);
  }
}
