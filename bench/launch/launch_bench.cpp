// From the start of a process to its first frame, over a data directory with 500, 2,000 or 8,000
// records of each kind (a heart measurement with its hundred readings and intervals, a blood
// pressure, a blood sugar and a BMI reading, three a day up to now) and a watch's year in the
// health store, already synced once: the settings read, the launch with its scene and the launch
// screen laid out and composed at the phone's 3 pixels a point, all on the main thread.
// Then, over the same data, a frame of the home screen once the launch is over: composed again
// with nothing changed, while its list scrolls, and the first frames of a finger's drag.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/all_state.h"
#include "application/app_delegate.h"
#include "application/scene_delegate.h"
#include "bench/launch/launch_home.h"
#include "bench/results/filled_data.h"
#include "health/health_data_store.h"
#include "health/health_kit_manager.h"
#include "platform/core/clock.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/paths.h"
#include "platform/core/run_loop.h"
#include "platform/core/settle.h"
#include "platform/core/user_defaults.h"
#include "platform/healthstore/command.h"
#include "platform/healthstore/testing.h"
#include "platform/keychain/keychain.h"
#include "platform/net/path_monitor.h"
#include "platform/shell/compositor.h"
#include "platform/shell/driver.h"
#include "platform/system/bundle_info.h"
#include "platform/system/tracking_authorization.h"
#include "platform/vendors/analytics.h"
#include "platform/vendors/app_events.h"
#include "platform/vendors/attribution.h"
#include "platform/vendors/installations.h"
#include "platform/vendors/remote_config.h"
#include "platform/views/application.h"
#include "platform/views/collection_view.h"
#include "platform/views/device_profile.h"
#include "platform/views/screen.h"
#include "platform/views/window.h"
#include "records/bmi_model.h"
#include "records/pressure_model.h"
#include "records/record_cache.h"
#include "records/sugar_model.h"
#include "services/adjust.h"
#include "services/firebase_remote.h"
#include "services/network.h"
#include "services/network_upload.h"
#include "ui/console_board.h"

namespace {

using bench_launch::endProcess;
using bench_launch::fillHome;
using bench_launch::launch;

void BM_LaunchToFirstFrame(benchmark::State& state) {
  core::VirtualClockScope clock;
  net::PathMonitor::TestingScope network;
  views::DeviceProfile::resetCurrent();
  fillHome(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    launch();
    state.PauseTiming();
    endProcess();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LaunchToFirstFrame)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5);

// Virtual time moved as the headless program moves it: every timer that falls due runs, with the
// main queue's work after it, and the windows are laid out.
void advance(core::VirtualClock& clock, double seconds) {
  auto settle = [] {
    for (int round = 0; round < 1000; ++round) {
      core::SettleHooks::runAll();
      if (core::RunLoop::main().runPending() == 0) return;
    }
  };
  const double target = clock.now() + seconds;
  settle();
  for (std::optional<double> next = clock.nextDueTime(); next && *next <= target;
       next = clock.nextDueTime()) {
    clock.advance(std::max(0.0, *next - clock.now()));
    settle();
  }
  clock.advance(std::max(0.0, target - clock.now()));
  settle();
  for (const auto& w : views::Application::shared().visibleWindows()) w->layoutIfNeeded();
}

// The tallest collection view on the screen: the home screen's list of cards.
std::shared_ptr<views::CollectionView> homeList() {
  std::shared_ptr<views::CollectionView> best;
  std::function<void(const std::shared_ptr<views::View>&)> visit =
      [&](const std::shared_ptr<views::View>& v) {
        if (v->isHidden()) return;
        if (auto cv = std::dynamic_pointer_cast<views::CollectionView>(v)) {
          if (!best || cv->bounds().size.height > best->bounds().size.height) best = cv;
        }
        for (const auto& sub : v->subviews()) visit(sub);
      };
  for (const auto& w : views::Application::shared().visibleWindows()) visit(w);
  return best;
}

// The launch played through to the home screen, the prompt over it closed and the cards'
// animations over, as a user sees it a few seconds after the start.
std::shared_ptr<views::CollectionView> launchToHome(core::VirtualClock& clock) {
  launch();
  advance(clock, 5);
  shell::Driver driver([&clock](double s) { advance(clock, s); });
  if (auto close = driver.findIdentifier("qxs_closeClearView")) driver.tap(*close);
  advance(clock, 5);
  return homeList();
}

void BM_HomeFrameUnchanged(benchmark::State& state) {
  core::VirtualClockScope clock;
  net::PathMonitor::TestingScope network;
  views::DeviceProfile::resetCurrent();
  fillHome(static_cast<int>(state.range(0)));
  launchToHome(clock.clock());
  const double scale = views::Screen::main().scale();
  shell::Compositor compositor;
  compositor.render(scale);
  for (auto _ : state) benchmark::DoNotOptimize(compositor.render(scale));
  endProcess();
}
BENCHMARK(BM_HomeFrameUnchanged)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

// The slowest tenth of frames: what a user sees as a stutter, which a mean hides.
double percentile90(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, values.size() * 9 / 10)];
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// A finger moving the list at 900 points a second, 60 frames a second, down the cards and back
// up: each frame moves the offset, lays the list out and composes the screen. Besides the mean,
// the counters give the first frame after the launch and the 90th percentile of all frames.
void BM_HomeFrameScrolling(benchmark::State& state) {
  core::VirtualClockScope clock;
  net::PathMonitor::TestingScope network;
  views::DeviceProfile::resetCurrent();
  fillHome(static_cast<int>(state.range(0)));
  std::shared_ptr<views::CollectionView> list = launchToHome(clock.clock());
  if (!list) {
    state.SkipWithError("the home screen shows no list");
    endProcess();
    return;
  }
  const double scale = views::Screen::main().scale();
  shell::Compositor compositor;
  compositor.render(scale);
  const double bottom = std::max(0.0, list->contentSize().height - list->bounds().size.height);
  double y = list->contentOffset().y;
  double step = 15;
  std::vector<double> frames;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (y + step > bottom || y + step < 0) step = -step;
    y += step;
    list->setContentOffset({list->contentOffset().x, y});
    benchmark::DoNotOptimize(compositor.render(scale));
    frames.push_back(millisecondsSince(start));
  }
  if (!frames.empty()) state.counters["first_ms"] = frames.front();
  state.counters["p90_ms"] = percentile90(frames);
  endProcess();
}
BENCHMARK(BM_HomeFrameScrolling)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

// A drag as the finger makes it, from the moment it lands on the home screen a few seconds after
// the launch: touches through the application's routing, so the pan starts, the indicator shows
// and the list moves 15 points a frame at 60 frames a second. The time is the first frame that
// shows the list moved (the touch that moves it, the layout and the compose); the counters give
// the mean and 90th percentile of the 40 frames after it.
void BM_HomeDragFirstFrame(benchmark::State& state) {
  core::VirtualClockScope clock;
  net::PathMonitor::TestingScope network;
  views::DeviceProfile::resetCurrent();
  fillHome(static_cast<int>(state.range(0)));
  const double scale = views::Screen::main().scale();
  std::vector<double> later;
  for (auto _ : state) {
    state.PauseTiming();
    std::shared_ptr<views::CollectionView> list = launchToHome(clock.clock());
    if (!list) {
      state.SkipWithError("the home screen shows no list");
      endProcess();
      return;
    }
    shell::Compositor compositor;
    compositor.render(scale);
    auto& app = views::Application::shared();
    // Where the home script's drags start: on the cards, clear of the tab bar.
    views::Point finger{200, 600};
    app.dispatchTouch(views::TouchPhase::began, 1, finger);
    advance(clock.clock(), 1 / 60.0);
    compositor.render(scale);
    const double before = list->contentOffset().y;
    double first = 0;
    for (int frame = 0; frame < 41; ++frame) {
      const auto start = std::chrono::steady_clock::now();
      finger.y -= 15;
      app.dispatchTouch(views::TouchPhase::moved, 1, finger);
      advance(clock.clock(), 0);
      benchmark::DoNotOptimize(compositor.render(scale));
      const double took = millisecondsSince(start);
      if (frame == 0) {
        first = took;
        if (list->contentOffset().y == before) {
          state.SkipWithError("the first move of the finger did not move the list");
          endProcess();
          return;
        }
      } else {
        later.push_back(took);
      }
      advance(clock.clock(), 1 / 60.0);
    }
    state.SetIterationTime(first / 1000);
    app.dispatchTouch(views::TouchPhase::ended, 1, finger);
    advance(clock.clock(), 5);
    endProcess();
    state.ResumeTiming();
  }
  if (!later.empty()) {
    double sum = 0;
    for (double t : later) sum += t;
    state.counters["later_mean_ms"] = sum / static_cast<double>(later.size());
    state.counters["later_p90_ms"] = percentile90(later);
  }
}
BENCHMARK(BM_HomeDragFirstFrame)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
