// From the start of a process to its first frame, over a data directory with 500, 2,000 or 8,000
// records of each kind (a heart measurement with its hundred readings and intervals, a blood
// pressure, a blood sugar and a BMI reading, three a day up to now) and a watch's year in the
// health store, already synced once: the settings read, the launch with its scene and the launch
// screen laid out and composed at the phone's 3 pixels a point, all on the main thread.
// Then, over the same data, a frame of the home screen once the launch is over: composed again
// with nothing changed, and while its list scrolls.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "application/all_state.h"
#include "application/app_delegate.h"
#include "application/scene_delegate.h"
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

using Manager = Tavrillon_HealthKitManager_QX;

// A record of one kind, `fill` setting its values.
template <typename Model, typename Fill>
core::Value record(const char* idPrefix, int n, std::int64_t at, Fill fill) {
  Model r;
  r.qxs_record_id = std::string(idPrefix) + std::to_string(100000000000 + n);
  r.qxs_time = at;
  fill(r);
  return r.toDictionary();
}

// What a new process sees: no instance of the application or its services, the files kept.
void endProcess() {
  for (int round = 0; round < 1000; ++round) {
    core::DispatchQueue::waitForNoWork(60);
    core::SettleHooks::runAll();
    if (core::RunLoop::main().runPending() == 0) break;
  }
  views::Application::resetShared();
  Tavrillon_All_QX::resetShared();
  ZVConsoleBoard::resetShared();
  Manager::resetShared();
  Tavrillon_HealthDataStore_QX::resetShared();
  vendors::AppEvents::resetForTesting();
  sys::TrackingAuthorization::resetForTesting();
  Tavrillon_FirebaseRemote::resetSharedForTesting();
  Tavrillon_Adjust_QX::resetSharedForTesting();
  Tavrillon_Network_Upload_QX::resetShared();
  Tavrillon_Network_QX::resetShared();
  vendors::RemoteConfig::resetSharedForTesting();
  vendors::Installations::resetSharedForTesting();
  vendors::Attribution::resetSharedForTesting();
  vendors::Analytics::resetForTesting();
  core::UserDefaults::resetStandard();
  keychain::Keychain::resetStandard();
  core::RunLoop::main().discardPending();
  healthstore::testing::reset();
}

// The process start up to its first frame.
void launch() {
  views::Application::shared().setSceneManifest(applicationSceneManifest());
  views::Application::shared().launch(std::make_shared<AppDelegate>());
  for (const auto& w : views::Application::shared().visibleWindows()) w->layoutIfNeeded();
  shell::Compositor compositor;
  benchmark::DoNotOptimize(compositor.render(views::Screen::main().scale()));
}

// A scratch data directory with `count` records of each kind (the heart records are the results
// benchmarks', see filled_data.h) and a watch's year, synced once. Filled anew only when the
// count changes, so that the repetitions of one count share it.
void fillHome(int count) {
  static int filled = -1;
  if (filled == count) return;
  filled = count;
  endProcess();
  bench_results::fillData(count, 0);
  const core::Date now = core::Date::now();
  core::Value pressure = core::Value::array();
  core::Value sugar = core::Value::array();
  core::Value bmi = core::Value::array();
  for (int n = 0; n < count; ++n) {
    const auto at = static_cast<std::int64_t>(now.secondsSince1970 - (count - n) * 8.0 * 3600);
    pressure.push_back(
        record<Tavrillon_PressureModel_QX>("3A7C91D2-0000-4000-8000-", n, at, [n](auto& r) {
          r.qxs_sysValue = 105 + n % 40;
          r.qxs_diaValue = 65 + n % 25;
          r.qxs_pulValue = 58 + n % 30;
        }));
    sugar.push_back(record<Tavrillon_SugarModel_QX>(
        "C41E5F08-0000-4000-8000-", n, at, [n](auto& r) { r.qxs_value = 4.0 + (n % 30) / 10.0; }));
    bmi.push_back(record<Tavrillon_BMIModel_QX>(
        "9D2B0E77-0000-4000-8000-", n, at, [n](auto& r) { r.qxs_weight = 60 + (n % 200) / 10.0; }));
  }
  auto defaults = core::UserDefaults::standard();
  // A user of some years: the welcome guide and the first measurement are behind them.
  defaults->set("qxs_appStartupIndex", core::Value(1));
  defaults->set("qxs_coldCount", core::Value(1));
  defaults->set("qxs_isFirstHeart", core::Value(false));
  defaults->set("vip_function_ab_115", core::Value("vip_function_b_115"));
  defaults->set(records::RecordCache::pressureKey(), std::move(pressure));
  defaults->set(records::RecordCache::sugarKey(), std::move(sugar));
  defaults->set(records::RecordCache::bmiKey(), std::move(bmi));
  const healthstore::CommandSettings settings{core::Paths::dataDirectory(),
                                              sys::BundleInfo::bundleIdentifier().value_or("")};
  healthstore::runCommand({"seed", "--days", "365", "--seed", "1"}, settings);
  healthstore::runCommand({"auth", "allow", "all"}, settings);
  defaults->set(Manager::connectedKey, core::Value(true));
  defaults->set(Manager::importStartDateKey, now.addingTimeInterval(-366 * 86400.0));
  defaults.reset();
  // The first launch reads the year into the local store; the measured ones find it there.
  launch();
  endProcess();
}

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

// A finger moving the list at 900 points a second, 60 frames a second, down the cards and back
// up: each frame moves the offset, lays the list out and composes the screen.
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
  for (auto _ : state) {
    if (y + step > bottom || y + step < 0) step = -step;
    y += step;
    list->setContentOffset({list->contentOffset().x, y});
    benchmark::DoNotOptimize(compositor.render(scale));
  }
  endProcess();
}
BENCHMARK(BM_HomeFrameScrolling)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
