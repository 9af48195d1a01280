/*
 * Places one reading within a fixed table for its kind and shows the result as a curve and a
 * sentence. placement tests the record's concrete type, picks the table and turns the reading into
 * a percentage; configure then passes that number through shareText to showSentence, and the
 * table's labels and values to the chart. The tables are function-local statics, so the pointer
 * carried in a Placement stays valid after placement returns. The constructor has to build the
 * label and the chart first, because configure writes to both without testing them.
 */
#include "results/heart_result_compare_cell.h"

#include <charconv>
#include <cmath>
#include <numeric>
#include <system_error>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/views/layout_constraint.h"
#include "records/heart_model.h"
#include "records/pressure_model.h"
#include "records/sugar_model.h"
#include "results/result_card_style.h"

using design_style::scaled;
using result_cards::ink;
using views::ConstraintMaker;

namespace {

using Distribution = Tavrillon_HeartResult_CompareCell::Distribution;

// The placeholders are filled in order: the number first, then the percent sign with its optional
// space.
constexpr const char* kSentence = "Higher than %@%@ of same age";

const gfx::Color kFigureRed = gfx::Color::rgb255(251, 58, 87);
const gfx::Color kBuiltLineRed = gfx::Color::rgb255(243, 102, 94);

// The pressure stages in their order, the first and the last both "HTN".
const std::vector<std::string> kStageLabels = {"HTN", "N", "E", "HTN-1", "HTN-2", "HTN"};
// Blood pressure's tables change at this age.
constexpr int kOlderFrom = 41;

// Decides which labels count as numbers: "3.5" passes as a decimal but is dropped as a whole
// number, because parsing stops at the point.
enum class Reading { wholeNumbers, decimals };

// The labels that read as numbers of that kind, in their order; the others drop out.
std::vector<double> binNumbers(const std::vector<std::string>& labels, Reading reading) {
  std::vector<double> out;
  for (const auto& label : labels) {
    const char* first = label.data();
    const char* last = first + label.size();
    if (reading == Reading::wholeNumbers) {
      long long value = 0;
      const auto [end, error] = std::from_chars(first, last, value);
      // The whole label has to be consumed, so trailing text or an out-of-range number drops it. A
      // dropped label shifts the later positions, so the result lines up with a table's values as
      // long as all its labels parse.
      if (error == std::errc{} && end == last && !label.empty())
        out.push_back(static_cast<double>(value));
    } else {
      double value = 0;
      const auto [end, error] = std::from_chars(first, last, value);
      if (error == std::errc{} && end == last && !label.empty()) out.push_back(value);
    }
  }
  return out;
}

// The first `count` values, added in order from 0.0.
double leadingSum(const std::vector<double>& values, std::size_t count) {
  // The count is capped at the size, so a stage beyond the table sums the whole table instead of
  // reading past its end.
  return std::accumulate(
      values.begin(), values.begin() + static_cast<std::ptrdiff_t>(std::min(count, values.size())),
      0.0);
}

// How many bins lie below `reading`, counting up to the last one below it (p + 1 for position
// p; 0 when none is).
std::size_t binsBelow(const std::vector<double>& numbers, double reading) {
  // The scan runs from the top and stops at the first bin strictly below the reading, which gives
  // a true count because the labels ascend. With bins 60, 70, 80, a reading of 75 gives 2, while
  // exactly 70 gives 1, as a bin equal to the reading is not below it.
  for (std::size_t i = numbers.size(); i-- > 0;) {
    if (numbers[i] < reading) return i + 1;
  }
  return 0;
}

}  // namespace

// Labels and values pair by position: a count taken on the labels is applied to the values, so a
// new bin needs an entry in both lists. The values add up to 100, which is what lets a partial sum
// stand as a percentage.
const Distribution& Tavrillon_HeartResult_CompareCell::heartDistribution() {
  static const Distribution d{
      {"60", "70", "80", "90", "100", "110", "120", "130", "140", "150", "160"},
      {5.5, 7.5, 13, 18, 18.5, 12.5, 8, 7.5, 4, 3, 2.5}};
  return d;
}

const Distribution& Tavrillon_HeartResult_CompareCell::sugarDistribution() {
  static const Distribution d{{"3", "3.5", "4", "4.5", "5", "5.5", "6", "6.5", "7", "7.5", "8"},
                              {1, 10, 14, 19.8, 18, 17, 10, 5, 3, 1.5, 0.5}};
  return d;
}

// Both tables share the stage labels and differ in their values, so a stage index means the same
// in either. Age 40 still takes the younger table and 41 the older.
const Distribution& Tavrillon_HeartResult_CompareCell::pressureDistribution(int age) {
  static const Distribution younger{kStageLabels, {4, 60, 40, 34, 30, 28}};
  static const Distribution older{kStageLabels, {8, 30, 32, 40, 70, 20}};
  return age < kOlderFrom ? younger : older;
}

std::optional<Tavrillon_HeartResult_CompareCell::Placement>
Tavrillon_HeartResult_CompareCell::placement(const Tavrillon_MyModelProtocol& model) {
  if (const auto* heart = dynamic_cast<const Tavrillon_HeartModel_QX*>(&model)) {
    // A rate of 75 has 60 and 70 below it, so the share is 5.5 + 7.5 = 13. A rate of 60 or less
    // gives 0, and one above 160 gives 100.
    const auto& d = heartDistribution();
    // Every bin below the reading counts, the one just below it included.
    const auto c = binsBelow(binNumbers(d.labels, Reading::wholeNumbers), heart->qxs_heart_value);
    return Placement{&d, leadingSum(d.values, c), false};
  }
  if (const auto* sugar = dynamic_cast<const Tavrillon_SugarModel_QX*>(&model)) {
    const auto& d = sugarDistribution();
    // The highest bin below the reading does not count.
    const auto below = binsBelow(binNumbers(d.labels, Reading::decimals), sugar->qxs_value);
    // A value of 5.2 has five bins below it, 3 to 5; leaving out the fifth gives 1 + 10 + 14 +
    // 19.8 = 44.8. The test keeps the unsigned count from wrapping round when no bin is below.
    return Placement{&d, leadingSum(d.values, below > 0 ? below - 1 : 0), true};
  }
  if (const auto* pressure = dynamic_cast<const Tavrillon_PressureModel_QX*>(&model)) {
    // The stage labels carry no number to compare with, and the tables are no percentages: the
    // reading is placed by its stage, as the share of the table's whole that the stages below
    // it hold, to one decimal.
    const auto& d = pressureDistribution(pressure->qxs_age);
    // A negative level is raised to 0 before the cast, which would otherwise turn it into a huge
    // index and a share of 100.
    const auto stage = static_cast<std::size_t>(std::max(0, pressure->pressureLevel()));
    const double whole = leadingSum(d.values, d.values.size());
    // For stage 2 the younger table gives 100 * 64 / 196, shown as 32.7, and the older one 100 *
    // 38 / 200, shown as 19.0.
    const double share = 100 * leadingSum(d.values, stage) / whole;
    return Placement{&d, std::round(share * 10) / 10, true};
  }
  return std::nullopt;
}

std::string Tavrillon_HeartResult_CompareCell::shareText(double share) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, share);
  std::string text = error == std::errc{} ? std::string(buffer, end) : std::string("0");
  // A whole number such as 13 comes out of to_chars without a point and gets ".0"; text with an
  // exponent is left alone, since a suffix there would spoil it.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

Tavrillon_AttributedText Tavrillon_HeartResult_CompareCell::sentence(const std::string& number,
                                                                     bool spaceAfterPercent) {
  auto figure = Tavrillon_AttributedText::styled(
      number, result_cards::fontAndColorAttributes(
                  gfx::Font::system(scaled(28), gfx::FontWeight::heavy), kFigureRed));
  auto percent = Tavrillon_AttributedText::styled("%", result_cards::colorAttributes(kFigureRed));
  // The space is a plain piece joined to the percent sign, so it stays inside the second
  // placeholder wherever a translation puts that.
  if (spaceAfterPercent) percent.append(Tavrillon_AttributedText::plain(" "));
  return localizedAttributedFormat(kSentence, {figure, percent});
}

Tavrillon_HeartResult_CompareCell::Tavrillon_HeartResult_CompareCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  auto& content = *contentView();
  result_cards::styleCard(content, gfx::Color::white());

  qxs_titleLabel =
      result_cards::label(localized("Compare with same age"), 22, gfx::FontWeight::bold, ink());
  content.addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(28));
  });

  qxs_customeChartView = Tavrillon_Chart_DrawView::make({0, 0, frame.width(), scaled(220)});
  auto& chart = *qxs_customeChartView;
  chart.leftMargin = scaled(47);
  chart.topMargin = 0;
  chart.rightMargin = scaled(16);
  chart.bottomMargin = scaled(40);
  // This range suits the built-in curve, whose values run from 20 to 45; configure sets another
  // one with its own data.
  chart.yMinValue = 10;
  chart.yMaxValue = 60;
  chart.dashedLineColor = gfx::Color::rgb255(241, 241, 245);
  chart.dashedlengths = {5, 0};
  chart.dashedLineWidth = 2;
  chart.XYLineColor = gfx::Color::clear();
  chart.titleColor = gfx::Color::rgb255(89, 91, 90);
  chart.titleFont = gfx::Font::system(scaled(12), gfx::FontWeight::semibold);
  // A card of its own until configured: a blood-pressure curve.
  auto line = std::make_shared<Tavrillon_Chart_LineModel>();
  line->values = {20, 30, 20, 40, 45, 20};
  line->lineWidth = 2;
  line->lineColor = kBuiltLineRed;
  line->indicatorColor = kBuiltLineRed;
  line->isCurved = true;
  chart.xValues = kStageLabels;
  chart.datas = {line};
  chart.reloadLines();
  content.addSubview(qxs_customeChartView);
  qxs_customeChartView->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(76));
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.height.equalTo(scaled(220));
  });

  qxs_highLabel = result_cards::label("", 16, gfx::FontWeight::medium, ink());
  qxs_highLabel->setTextAlignment(gfx::TextAlignment::center);
  content.addSubview(qxs_highLabel);
  qxs_highLabel->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.bottom.equalToSuperview().offset(-scaled(32));
  });
  showSentence("90", true);
}

void Tavrillon_HeartResult_CompareCell::showSentence(const std::string& number,
                                                     bool spaceAfterPercent) {
  auto text = result_cards::drawable(sentence(number, spaceAfterPercent));
  // An attributed text brings its own alignment to the label.
  auto paragraph = text.paragraphStyle();
  // The style is changed on a local value, so it has to be set back on the text before the label
  // receives it.
  paragraph.alignment = gfx::TextAlignment::center;
  text.setParagraphStyle(paragraph);
  qxs_highLabel->setAttributedText(text);
}

void Tavrillon_HeartResult_CompareCell::configure(
    const std::shared_ptr<Tavrillon_MyModelProtocol>& model) {
  if (!model) return;
  // Placement comes before any change to the views, so a record of another kind leaves the
  // previous chart and sentence together.
  const auto placed = placement(*model);
  if (!placed) return;
  showSentence(shareText(placed->share), placed->spaceAfterPercent);

  const bool isPressure = dynamic_cast<const Tavrillon_PressureModel_QX*>(model.get()) != nullptr;
  auto line = std::make_shared<Tavrillon_Chart_LineModel>();
  line->values = placed->distribution->values;
  line->lineWidth = scaled(2);
  line->lineColor = kFigureRed;
  line->isCurved = true;
  auto& chart = *qxs_customeChartView;
  chart.xValues = placed->distribution->labels;
  chart.yMinValue = 0;
  // The limits follow the tables: heart and sugar bins peak at 18.5 and 19.8, the pressure tables
  // at 70. A larger table value needs a higher limit here. Range, labels and line are all set
  // before reloadLines, so that the redraw works from one consistent set.
  chart.yMaxValue = isPressure ? 100 : 20;
  chart.isAddLabel = false;
  chart.datas = {line};
  chart.reloadLines();
}
