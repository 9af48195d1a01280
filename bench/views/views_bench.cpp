// Rendering and layout speed of the view kit: a full card screen at 402 x 874 points, scale 2,
// and layout passes over 200 constrained views.

#include <benchmark/benchmark.h>

#include "platform/views/label.h"
#include "platform/views/layout_constraint.h"
#include "platform/views/shape_layer.h"
#include "platform/views/testing/sample_screen.h"
#include "platform/views/testing/view_tree.h"

namespace {

using namespace views;

void BM_RenderCardScreen(benchmark::State& state) {
  testing::ViewTree tree({402, 874}, 2);
  testing::buildSampleScreen(tree.root());
  tree.render();  // first frame: layout, text and shadow caches
  for (auto _ : state) benchmark::DoNotOptimize(tree.render().surface());
}
BENCHMARK(BM_RenderCardScreen)->Unit(benchmark::kMillisecond);

// The same screen while its gauge animates: presentation values every frame.
void BM_RenderCardScreenAnimating(benchmark::State& state) {
  testing::ViewTree tree({402, 874}, 2);
  testing::SampleScreen s = testing::buildSampleScreen(tree.root());
  tree.render();
  auto grow = BasicAnimation::make("strokeEnd");
  grow->fromValue = 0.0;
  grow->toValue = 1.0;
  grow->duration = 1e6;
  auto& gradient = *s.ring->layer().sublayers().back();
  gradient.mask()->addAnimation(grow, "grow");
  for (auto _ : state) {
    tree.clock().advance(1.0 / 60);
    benchmark::DoNotOptimize(tree.render().surface());
  }
}
BENCHMARK(BM_RenderCardScreenAnimating)->Unit(benchmark::kMillisecond);

// 100 rows of two views: a title pinned left and a badge pinned right after it, each row below
// the previous one: 200 constrained views, 800 constraints.
std::vector<std::shared_ptr<View>> buildRows(const std::shared_ptr<View>& root) {
  std::vector<std::shared_ptr<View>> views;
  std::shared_ptr<View> above;
  for (int i = 0; i < 100; ++i) {
    auto title = View::make();
    auto badge = View::make();
    root->addSubview(title);
    root->addSubview(badge);
    title->makeConstraints([&](ConstraintMaker& m) {
      if (above)
        m.top.equalTo(above->bottomAnchor()).offset(4);
      else
        m.top.equalToSuperview().offset(8);
      m.left.equalToSuperview().offset(16);
      m.height.equalTo(20);
    });
    badge->makeConstraints([&](ConstraintMaker& m) {
      m.left.equalTo(title->rightAnchor()).offset(8);
      m.right.equalToSuperview().offset(-16);
      m.centerY.equalTo(title);
      m.width.equalTo(title).multipliedBy(0.5);
    });
    views.push_back(title);
    views.push_back(badge);
    above = title;
  }
  return views;
}

// A layout pass after the root changed size: every frame is solved again and applied.
void BM_LayoutPass200Views(benchmark::State& state) {
  auto root = View::make({0, 0, 402, 874});
  auto rows = buildRows(root);
  root->layoutIfNeeded();
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    root->setFrame({0, 0, wide ? 430.0 : 402.0, 874});
    root->layoutIfNeeded();
    benchmark::DoNotOptimize(rows.back()->frame());
  }
}
BENCHMARK(BM_LayoutPass200Views)->Unit(benchmark::kMicrosecond);

// Building the 200 views with their constraints and the first layout.
void BM_BuildAndLayout200Views(benchmark::State& state) {
  for (auto _ : state) {
    auto root = View::make({0, 0, 402, 874});
    auto rows = buildRows(root);
    root->layoutIfNeeded();
    benchmark::DoNotOptimize(rows.back()->frame());
  }
}
BENCHMARK(BM_BuildAndLayout200Views)->Unit(benchmark::kMillisecond);

// Changing one label's text: its intrinsic size is replaced and the pass re-solved.
void BM_LayoutAfterTextChange(benchmark::State& state) {
  auto root = View::make({0, 0, 402, 874});
  auto rows = buildRows(root);
  auto label = Label::make();
  root->addSubview(label);
  label->makeConstraints([&](ConstraintMaker& m) {
    m.top.equalTo(rows.back()->bottomAnchor()).offset(8);
    m.left.equalToSuperview().offset(16);
  });
  root->layoutIfNeeded();
  int n = 0;
  for (auto _ : state) {
    label->setText(++n % 2 ? "72 BPM" : "118 BPM");
    root->layoutIfNeeded();
    benchmark::DoNotOptimize(label->frame());
  }
}
BENCHMARK(BM_LayoutAfterTextChange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
