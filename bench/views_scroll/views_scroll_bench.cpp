// One frame of scrolling a 200-item collection: move the offset, lay out the visible part (cells
// leaving and entering through the reuse queues) and render the screen.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/views/collection_view.h"
#include "platform/views/collection_view_flow_layout.h"
#include "platform/views/testing/view_tree.h"

namespace {

using namespace views;

class Card : public CollectionViewCell {
 public:
  explicit Card(const Rect& frame) : CollectionViewCell(frame) {
    contentView()->setBackgroundColor(Color::white());
    contentView()->layer().setCornerRadius(12);
    title = Label::make({12, 12, 150, 22});
    title->setFont(Font::system(17, FontWeight::semibold));
    detail = Label::make({12, 40, 150, 18});
    detail->setFont(Font::system(13));
    detail->setTextColor(Color::rgb255(120, 120, 128));
    contentView()->addSubview(title);
    contentView()->addSubview(detail);
  }
  std::shared_ptr<Label> title, detail;
};

struct Source : CollectionViewDataSource, CollectionViewDelegateFlowLayout {
  int numberOfItemsInSection(CollectionView&, int) override { return 200; }
  std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& cv,
                                                    const IndexPath& ip) override {
    auto cell = cv.dequeueReusableCell<Card>("card", ip);
    cell->title->setText("Record " + std::to_string(ip.item + 1));
    cell->detail->setText(std::to_string(60 + ip.item % 40) + " bpm");
    return cell;
  }
};

void BM_ScrollFrame(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  testing::ViewTree tree({402, 874}, scale);
  auto layout = CollectionViewFlowLayout::make();
  layout->setItemSize({177, 110});
  layout->setMinimumLineSpacing(16);
  layout->setMinimumInteritemSpacing(16);
  layout->setSectionInset({16, 16, 16, 16});
  auto cv = CollectionView::make({0, 0, 402, 874}, layout);
  cv->setBackgroundColor(Color::rgb255(246, 246, 246));
  cv->registerCell<Card>("card");
  auto source = std::make_shared<Source>();
  cv->setDataSource(source);
  cv->setDelegate(source);
  tree.add(cv);
  tree.layout();
  tree.render();
  const double end = cv->maximumContentOffset().y;
  double y = 0;
  for (auto _ : state) {
    // About 1.5 screens a second at 60 frames a second.
    y += 23;
    if (y > end) y = 0;
    cv->setContentOffset({0, y});
    tree.layout();
    benchmark::DoNotOptimize(tree.render().surface());
  }
  state.counters["cells"] = static_cast<double>(cv->visibleCells().size());
}
BENCHMARK(BM_ScrollFrame)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
