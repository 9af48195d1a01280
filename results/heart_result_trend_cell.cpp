#include "results/heart_result_trend_cell.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

#include "app/design_style.h"
#include "app/localization.h"
#include "health/health_data_store.h"
#include "platform/views/gesture_recognizer.h"
#include "records/record_cache.h"
#include "results/result_card_style.h"

using design_style::scaled;
using result_cards::ink;
using views::ConstraintMaker;

namespace {

constexpr const char* kPlaceholder = "--";
constexpr double kChartTop = 65;
constexpr double kChartTopBelowLegend = 95;

const gfx::Color kRed = gfx::Color::rgb255(255, 66, 78);
const gfx::Color kBlue = gfx::Color::rgb255(62, 116, 254);
const gfx::Color kHeartRed = gfx::Color::rgb255(255, 90, 89);
const gfx::Color kLinkGrey = gfx::Color::rgb255(143, 143, 143);
const gfx::Color kUnitGrey = gfx::Color::rgb255(89, 91, 90);

core::Date dateOf(std::int64_t secondsSince1970) {
  return core::Date{static_cast<double>(secondsSince1970)};
}

// A reading of a kind without a second value.
Tavrillon_TrendPoint_QX point(std::int64_t secondsSince1970, double value) {
  return {dateOf(secondsSince1970), value, std::nullopt};
}

// The cached records of one kind in their stored order (the cache's reader hands them out newest
// first), one point each; the given record alone when the cache gives none.
template <class Model, class PointOf>
std::vector<Tavrillon_TrendPoint_QX> cachePoints(
    const std::vector<std::shared_ptr<Model>>& newestFirst, const Model& fallback,
    PointOf pointOf) {
  std::vector<Tavrillon_TrendPoint_QX> points;
  points.reserve(newestFirst.size() + 1);
  for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
    points.push_back(pointOf(**it));
  if (points.empty()) points.push_back(pointOf(fallback));
  return points;
}

void append(std::vector<Tavrillon_TrendPoint_QX>& points,
            const std::vector<Tavrillon_TrendPoint_QX>& more) {
  points.insert(points.end(), more.begin(), more.end());
}

std::vector<double> valuesOf(const std::vector<Tavrillon_TrendPoint_QX>& points) {
  std::vector<double> values;
  values.reserve(points.size());
  for (const auto& p : points) values.push_back(p.value);
  return values;
}

std::vector<Tavrillon_CurveChartPoint_QX> chartPoints(
    const std::vector<Tavrillon_TrendPoint_QX>& points) {
  std::vector<Tavrillon_CurveChartPoint_QX> out;
  out.reserve(points.size());
  for (const auto& p : points) out.push_back({p.date, p.value});
  return out;
}

// The cell that holds a view of its content view, found through the superviews so that the
// view's handler holds no reference to the cell.
Tavrillon_HeartResult_TrendCell* owningCell(const views::View* view) {
  const auto content = view ? view->superview() : nullptr;
  const auto cell = content ? content->superview() : nullptr;
  return dynamic_cast<Tavrillon_HeartResult_TrendCell*>(cell.get());
}

}  // namespace

Tavrillon_HeartResult_TrendCell::Tavrillon_HeartResult_TrendCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame),
      qxs_myChartView(Tavrillon_WeeklyCurveChartView_QX::make()),
      qxs_legendStack(
          views::StackView::make({}, {.axis = views::LayoutAxis::horizontal,
                                      .spacing = scaled(20),
                                      .alignment = views::StackView::Alignment::center})) {
  auto& content = *contentView();
  result_cards::styleCard(content, gfx::Color::white());

  qxs_titleLabel = result_cards::label(localized("Trend"), 22, gfx::FontWeight::bold, ink());
  content.addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(28));
  });

  qxs_arrowIMG = views::ImageView::make(gfx::Image::named("qxs_arrow_right"));
  qxs_arrowIMG->setUserInteractionEnabled(true);
  qxs_arrowIMG->addGestureRecognizer(
      views::TapGestureRecognizer::make([](views::GestureRecognizer& tap) {
        if (auto* cell = owningCell(tap.view().get())) cell->qxs_toSeeAllBtnClick();
      }));
  content.addSubview(qxs_arrowIMG);
  qxs_arrowIMG->makeConstraints([this](ConstraintMaker& make) {
    make.size.equalTo(gfx::Size{scaled(24), scaled(24)});
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.centerY.equalTo(qxs_titleLabel->centerYAnchor());
  });

  qxs_toSeeAllBtn = views::Button::make(views::ButtonType::custom);
  qxs_toSeeAllBtn->setTitle(localized("See all"));
  qxs_toSeeAllBtn->setTitleColor(kLinkGrey);
  qxs_toSeeAllBtn->titleLabel()->setFont(gfx::Font::system(scaled(17)));
  qxs_toSeeAllBtn->setContentHorizontalAlignment(views::ContentHorizontalAlignment::right);
  qxs_toSeeAllBtn->addAction(views::control_event::touchUpInside, [](views::Control& sender) {
    if (auto* cell = owningCell(&sender)) cell->qxs_toSeeAllBtnClick();
  });
  content.addSubview(qxs_toSeeAllBtn);
  qxs_toSeeAllBtn->makeConstraints([this](ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(48));
    make.centerY.equalTo(qxs_arrowIMG->centerYAnchor());
  });

  qxs_legendStack->setHidden(true);
  content.addSubview(qxs_legendStack);
  qxs_legendStack->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(64));
    make.height.equalTo(scaled(18));
  });

  content.addSubview(qxs_myChartView);
  qxs_myChartView->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(14));
    make.trailing.equalToSuperview().offset(-scaled(14));
    make.height.equalTo(scaled(221));
  });
  qxs_chartTopConstraint =
      views::LayoutConstraint::make(qxs_myChartView->topAnchor(), views::LayoutRelation::equal,
                                    content.topAnchor(), 1, scaled(kChartTop));
  qxs_chartTopConstraint->setActive(true);

  auto summaryBox = [&content](const char* title) {
    auto box = Tavrillon_AverageValueView::make({});
    box->qxs_titleLabel->setText(localized(title));
    content.addSubview(box);
    return box;
  };
  qxs_myAve_AveView = summaryBox("Average");
  qxs_myAve_MaxView = summaryBox("MAX");
  qxs_myAve_MinView = summaryBox("MIN");
  const gfx::Size boxSize{scaled(104), scaled(80)};
  qxs_myAve_AveView->makeConstraints([boxSize](ConstraintMaker& make) {
    make.size.equalTo(boxSize);
    make.bottom.equalToSuperview().offset(-scaled(16));
    make.leading.equalToSuperview().offset(scaled(16));
  });
  qxs_myAve_MaxView->makeConstraints([boxSize](ConstraintMaker& make) {
    make.size.equalTo(boxSize);
    make.bottom.equalToSuperview().offset(-scaled(16));
    make.centerX.equalToSuperview();
  });
  qxs_myAve_MinView->makeConstraints([boxSize](ConstraintMaker& make) {
    make.size.equalTo(boxSize);
    make.bottom.equalToSuperview().offset(-scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
  });

  qxs_pressure_myAve_MinView1 = Tavrillon_AveragePressureValueView::make({});
  qxs_pressure_myAve_MinView2 = Tavrillon_AveragePressureValueView::make({});
  const gfx::Size pressureSize{scaled(158), scaled(85)};
  for (const auto& box : {qxs_pressure_myAve_MinView1, qxs_pressure_myAve_MinView2}) {
    box->setHidden(true);
    content.addSubview(box);
  }
  qxs_pressure_myAve_MinView1->makeConstraints([pressureSize](ConstraintMaker& make) {
    make.size.equalTo(pressureSize);
    make.bottom.equalToSuperview().offset(-scaled(24));
    make.leading.equalToSuperview().offset(scaled(16));
  });
  qxs_pressure_myAve_MinView2->makeConstraints([pressureSize](ConstraintMaker& make) {
    make.size.equalTo(pressureSize);
    make.bottom.equalToSuperview().offset(-scaled(24));
    make.trailing.equalToSuperview().offset(-scaled(16));
  });
}

void Tavrillon_HeartResult_TrendCell::prepareForReuse() {
  views::CollectionViewCell::prepareForReuse();
  qxs_toSeeAllBtnClickBlock = nullptr;
}

void Tavrillon_HeartResult_TrendCell::qxs_toSeeAllBtnClick() {
  // A copy: the block may replace or clear itself while it runs.
  if (auto block = qxs_toSeeAllBtnClickBlock) block();
}

void Tavrillon_HeartResult_TrendCell::configure(
    const std::shared_ptr<Tavrillon_MyModelProtocol>& model, Tavrillon_HealthResultType type) {
  resetContent();
  if (auto pressure = std::dynamic_pointer_cast<Tavrillon_PressureModel_QX>(model)) {
    showPressureTrend(*pressure);
  } else if (auto heart = std::dynamic_pointer_cast<Tavrillon_HeartModel_QX>(model)) {
    showHeartTrend(*heart, type);
  } else if (auto bmi = std::dynamic_pointer_cast<Tavrillon_BMIModel_QX>(model)) {
    showBMITrend(*bmi);
  } else if (auto sugar = std::dynamic_pointer_cast<Tavrillon_SugarModel_QX>(model)) {
    showSugarTrend(*sugar);
  } else {
    qxs_myChartView->setSeries({});
  }
}

void Tavrillon_HeartResult_TrendCell::resetContent() {
  qxs_toSeeAllBtn->setHidden(false);
  qxs_arrowIMG->setHidden(false);
  qxs_legendStack->setHidden(true);
  qxs_chartTopConstraint->setConstant(scaled(kChartTop));
  for (const auto& box : {qxs_myAve_AveView, qxs_myAve_MaxView, qxs_myAve_MinView})
    box->setHidden(false);
  qxs_pressure_myAve_MinView1->setHidden(true);
  qxs_pressure_myAve_MinView2->setHidden(true);
  updateSummary({}, "", 0);
}

void Tavrillon_HeartResult_TrendCell::showPressureTrend(const Tavrillon_PressureModel_QX& model) {
  auto points = cachePoints(measure::RecordCache::standard().pressureRecords(), model,
                            [](const Tavrillon_PressureModel_QX& r) {
                              return Tavrillon_TrendPoint_QX{dateOf(r.qxs_time),
                                                             static_cast<double>(r.qxs_sysValue),
                                                             static_cast<double>(r.qxs_diaValue)};
                            });
  append(points, healthSamplePoints(Tavrillon_HealthDataType_QX::bloodPressure));

  updateLegend({localized("Systolic"), localized("Diastolic")}, {kRed, kBlue});
  qxs_pressure_myAve_MinView1->setHidden(false);
  qxs_pressure_myAve_MinView2->setHidden(false);
  for (const auto& box : {qxs_myAve_AveView, qxs_myAve_MaxView, qxs_myAve_MinView})
    box->setHidden(true);

  Tavrillon_CurveChartSeries_QX systolic{"Systolic", kRed, chartPoints(points), 0};
  Tavrillon_CurveChartSeries_QX diastolic{"Diastolic", kBlue, {}, 0};
  std::vector<double> diastolicValues;
  for (const auto& p : points) {
    if (!p.secondaryValue) continue;
    diastolicValues.push_back(*p.secondaryValue);
    diastolic.points.push_back({p.date, *p.secondaryValue});
  }
  updatePressureSummary(valuesOf(points), diastolicValues);
  qxs_myChartView->setSeries({std::move(systolic), std::move(diastolic)});
}

void Tavrillon_HeartResult_TrendCell::showHeartTrend(const Tavrillon_HeartModel_QX& model,
                                                     Tavrillon_HealthResultType type) {
  using Type = Tavrillon_HealthResultType;
  const auto records = measure::RecordCache::standard().heartRecords();
  std::vector<Tavrillon_TrendPoint_QX> points;
  std::string unit;
  if (type == Type::hrv) {
    points = cachePoints(records, model, [](const Tavrillon_HeartModel_QX& r) {
      return point(r.qxs_time, static_cast<double>(r.qxs_hrv_value));
    });
    append(points, healthSamplePoints(Tavrillon_HealthDataType_QX::heartRateVariability));
    unit = "ms";
  } else if (type == Type::stress) {
    points = cachePoints(records, model, [](const Tavrillon_HeartModel_QX& r) {
      return point(r.qxs_time, r.qxs_stress_value);
    });
  } else {
    points = cachePoints(records, model, [](const Tavrillon_HeartModel_QX& r) {
      return point(r.qxs_time, static_cast<double>(r.qxs_heart_value));
    });
    if (type == Type::heart)
      append(points, healthSamplePoints(Tavrillon_HealthDataType_QX::heartRate));
    unit = "BPM";
  }
  if (type == Type::hrv || type == Type::stress) {
    qxs_toSeeAllBtn->setHidden(true);
    qxs_arrowIMG->setHidden(true);
  }
  showSingleSeries(points, "", kHeartRed, unit, 0);
}

void Tavrillon_HeartResult_TrendCell::showBMITrend(const Tavrillon_BMIModel_QX& model) {
  const auto points =
      cachePoints(measure::RecordCache::standard().bmiRecords(), model,
                  [](const Tavrillon_BMIModel_QX& r) { return point(r.qxs_time, r.bmiValue()); });
  updateLegend({"BMI"}, {kRed});
  showSingleSeries(points, "BMI", kRed, "", 1);
}

void Tavrillon_HeartResult_TrendCell::showSugarTrend(const Tavrillon_SugarModel_QX& model) {
  auto points =
      cachePoints(measure::RecordCache::standard().sugarRecords(), model,
                  [](const Tavrillon_SugarModel_QX& r) { return point(r.qxs_time, r.qxs_value); });
  append(points, healthSamplePoints(Tavrillon_HealthDataType_QX::bloodGlucose));
  showSingleSeries(points, "", kRed, "mmol/L", 1);
}

void Tavrillon_HeartResult_TrendCell::showSingleSeries(
    const std::vector<Tavrillon_TrendPoint_QX>& points, const std::string& title,
    const gfx::Color& color, const std::string& unit, int digits) {
  updateSummary(valuesOf(points), unit, digits);
  qxs_myChartView->setSeries({{title, color, chartPoints(points), digits}});
}

std::vector<Tavrillon_TrendPoint_QX> Tavrillon_HeartResult_TrendCell::healthSamplePoints(
    Tavrillon_HealthDataType_QX type) {
  const auto store = Tavrillon_HealthDataStore_QX::shared();
  std::vector<Tavrillon_HealthSampleValue_QX> samples;
  store->performAndWait([&] { samples = store->sampleValues(type); });
  return trend_points::fromSamples(samples);
}

void Tavrillon_HeartResult_TrendCell::updateLegend(const std::vector<std::string>& titles,
                                                   const std::vector<gfx::Color>& colors) {
  const auto items = qxs_legendStack->arrangedSubviews();
  for (const auto& item : items) {
    qxs_legendStack->removeArrangedSubview(item.get());
    item->removeFromSuperview();
  }
  const std::size_t count = std::min(titles.size(), colors.size());
  for (std::size_t i = 0; i < count; ++i) {
    auto dot = views::View::make();
    dot->setBackgroundColor(colors[i]);
    dot->layer().setCornerRadius(scaled(3));
    dot->makeConstraints([](ConstraintMaker& make) {
      make.size.equalTo(gfx::Size{scaled(10), scaled(10)});
    });
    auto title = result_cards::label(titles[i], 12, gfx::FontWeight::semibold, ink());
    qxs_legendStack->addArrangedSubview(
        views::StackView::make({dot, title}, {.axis = views::LayoutAxis::horizontal,
                                              .spacing = scaled(4),
                                              .alignment = views::StackView::Alignment::center}));
  }
  qxs_legendStack->setHidden(false);
  qxs_chartTopConstraint->setConstant(scaled(kChartTopBelowLegend));
}

void Tavrillon_HeartResult_TrendCell::updateSummary(const std::vector<double>& values,
                                                    const std::string& unit, int digits) {
  const std::array<Tavrillon_AverageValueView*, 3> boxes{
      qxs_myAve_AveView.get(), qxs_myAve_MaxView.get(), qxs_myAve_MinView.get()};
  if (values.empty()) {
    for (auto* box : boxes) setSummaryValueText(*box->qxs_valueLabel, kPlaceholder, unit);
    return;
  }
  const double average =
      std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
  const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
  setSummaryValueText(*boxes[0]->qxs_valueLabel, trend_points::summaryText(average, digits), unit);
  setSummaryValueText(*boxes[1]->qxs_valueLabel, trend_points::summaryText(*highest, digits), unit);
  setSummaryValueText(*boxes[2]->qxs_valueLabel, trend_points::summaryText(*lowest, digits), unit);
}

void Tavrillon_HeartResult_TrendCell::updatePressureSummary(const std::vector<double>& systolic,
                                                            const std::vector<double>& diastolic) {
  qxs_pressure_myAve_MinView1->qxs_titleLabel->setText(localized("Systolic"));
  qxs_pressure_myAve_MinView2->qxs_titleLabel->setText(localized("Diastolic"));
  auto fill = [](Tavrillon_AveragePressureValueView& box, const std::vector<double>& values) {
    if (values.empty()) {
      box.qxs_maxValueLabel->setText(kPlaceholder);
      box.qxs_minValueLabel->setText(kPlaceholder);
      return;
    }
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    box.qxs_maxValueLabel->setText(trend_points::summaryText(*highest, 0));
    box.qxs_minValueLabel->setText(trend_points::summaryText(*lowest, 0));
  };
  fill(*qxs_pressure_myAve_MinView1, systolic);
  fill(*qxs_pressure_myAve_MinView2, diastolic);
}

void Tavrillon_HeartResult_TrendCell::setSummaryValueText(views::Label& label,
                                                          const std::string& text,
                                                          const std::string& unit) {
  gfx::AttributedString value(text, {.font = gfx::Font::system(scaled(25), gfx::FontWeight::bold),
                                     .foregroundColor = ink()});
  if (!unit.empty()) {
    value.append(" " + unit, {.font = gfx::Font::system(scaled(12), gfx::FontWeight::medium),
                              .foregroundColor = kUnitGrey});
  }
  label.setAttributedText(value);
}
