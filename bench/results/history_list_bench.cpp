// The heart history list opened over 500, 2,000 or 8,000 cached heart records (a measurement's
// hundred readings and intervals each): the push with its first layout, which reads the records
// and builds the rows on screen, on the main thread.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/results/filled_data.h"
#include "platform/core/clock.h"
#include "platform/views/application.h"
#include "platform/views/device_profile.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/window.h"
#include "results/history_list_view_controller.h"

namespace {

struct Stage {
  explicit Stage(int records) {
    bench_results::fillData(records, 0);
    views::Application::resetShared();
    views::DeviceProfile::resetCurrent();
    navigation = views::NavigationController::make(std::make_shared<views::ViewController>());
    window = views::Window::make();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
  ~Stage() {
    window.reset();
    views::Application::resetShared();
  }
  core::VirtualClockScope clock;
  std::shared_ptr<views::NavigationController> navigation;
  std::shared_ptr<views::Window> window;
};

void BM_OpenHeartHistory(benchmark::State& state) {
  Stage stage(static_cast<int>(state.range(0)));
  std::size_t rows = 0;
  for (auto _ : state) {
    auto list = std::make_shared<Tavrillon_HistoryListViewController>();
    list->qxs_type = Tavrillon_HealthResultType::heart;
    stage.navigation->pushViewController(list, false);
    stage.window->layoutIfNeeded();
    state.PauseTiming();
    rows = list->qxs_dataSource.size();
    stage.navigation->popViewController(false);
    stage.window->layoutIfNeeded();
    list.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_OpenHeartHistory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000);

}  // namespace
