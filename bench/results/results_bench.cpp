// The weekly curve chart at the trend card's size (342 x 221 points, scale 3) with two series of
// one reading a day (systolic and diastolic pressure) over 1, 26 and 520 weeks: setting the
// series with the layout pass that follows, and rendering the page it opens on.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/views/testing/view_tree.h"
#include "results/weekly_curve_chart_view.h"

namespace {

constexpr double kWidth = 342, kHeight = 221;

std::vector<Tavrillon_CurveChartSeries_QX> pressureSeries(int weeks) {
  Tavrillon_CurveChartSeries_QX systolic{"Systolic", gfx::Color::rgb255(255, 66, 78), {}, 0};
  Tavrillon_CurveChartSeries_QX diastolic{"Diastolic", gfx::Color::rgb255(62, 116, 254), {}, 0};
  // Sunday noon of the virtual clock's first week (it starts on Monday 1 January 2024, 00:00 UTC),
  // so that one week of points fills one calendar week.
  const core::Date last = core::Date::now().addingTimeInterval(6.5 * 86400);
  for (int d = weeks * 7 - 1; d >= 0; --d) {
    const core::Date at = last.addingTimeInterval(-86400.0 * d);
    systolic.points.push_back({at, 120 + 10 * std::sin(d * 0.3)});
    diastolic.points.push_back({at, 80 + 6 * std::cos(d * 0.2)});
  }
  return {systolic, diastolic};
}

std::size_t drawnLayers(const Tavrillon_WeeklyCurveChartView_QX& chart) {
  return chart.contentChartView()->drawingLayer()->sublayers().size();
}

void BM_SetSeriesAndLayout(benchmark::State& state) {
  views::testing::ViewTree tree({kWidth, kHeight}, 3);
  auto chart = Tavrillon_WeeklyCurveChartView_QX::make({0, 0, kWidth, kHeight});
  tree.add(chart);
  const auto series = pressureSeries(static_cast<int>(state.range(0)));
  chart->setSeries(series);
  tree.layout();
  for (auto _ : state) {
    chart->setSeries(series);
    tree.layout();
  }
  state.counters["layers"] = static_cast<double>(drawnLayers(*chart));
  state.counters["subviews"] = static_cast<double>(chart->contentChartView()->subviews().size());
}
BENCHMARK(BM_SetSeriesAndLayout)->Arg(1)->Arg(26)->Arg(520)->Unit(benchmark::kMillisecond);

void BM_RenderPage(benchmark::State& state) {
  views::testing::ViewTree tree({kWidth, kHeight}, 3);
  auto chart = Tavrillon_WeeklyCurveChartView_QX::make({0, 0, kWidth, kHeight});
  tree.add(chart);
  chart->setSeries(pressureSeries(static_cast<int>(state.range(0))));
  tree.render();  // the first frame draws the labels' text
  for (auto _ : state) benchmark::DoNotOptimize(tree.render().surface());
  state.counters["layers"] = static_cast<double>(drawnLayers(*chart));
}
BENCHMARK(BM_RenderPage)->Arg(1)->Arg(26)->Arg(520)->Unit(benchmark::kMillisecond);

// Scrolling back one page: the surface draws the newly shown week, then renders.
void BM_ScrollOnePageAndRender(benchmark::State& state) {
  views::testing::ViewTree tree({kWidth, kHeight}, 3);
  auto chart = Tavrillon_WeeklyCurveChartView_QX::make({0, 0, kWidth, kHeight});
  tree.add(chart);
  chart->setSeries(pressureSeries(static_cast<int>(state.range(0))));
  tree.render();
  const double page = chart->scrollView()->bounds().width();
  const double last = chart->scrollView()->contentOffset().x;
  bool back = true;
  for (auto _ : state) {
    chart->scrollView()->setContentOffset({back ? last - page : last, 0});
    back = !back;
    benchmark::DoNotOptimize(tree.render().surface());
  }
}
BENCHMARK(BM_ScrollOnePageAndRender)->Arg(26)->Arg(520)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
