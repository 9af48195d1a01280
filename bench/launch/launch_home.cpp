// The data directory of the launch benchmarks and the launch itself, in the benchmark's process.

#include "bench/launch/launch_home.h"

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

namespace bench_launch {

namespace {

using Manager = Tavrillon_HealthKitManager_QX;

// A record of one kind, `fill` setting its values.
template <typename Model, typename Fill>
core::Value record(const char* idPrefix, int n, std::int64_t at, Fill fill) {
  Model r;
  // The sum has twelve digits for the small n used here, so each id has a last group of the same
  // width: n = 7 ends in 100000000007. The ids of one prefix differ as long as n does.
  r.qxs_record_id = std::string(idPrefix) + std::to_string(100000000000 + n);
  r.qxs_time = at;
  fill(r);
  return r.toDictionary();
}

}  // namespace

// Drains outstanding work first and only then drops the shared objects, since a task that ran
// after the resets could still reach for the old state.
void endProcess() {
  // Queue work can post to the main loop and main loop tasks can start queue work, so the steps
  // repeat until a round finds nothing pending. The cap of 1000 rounds ends the loop even if tasks
  // keep rescheduling themselves.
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
  // The stores behind the services go after them, so a service that still touches its settings
  // while it is reset meets the same store.
  core::UserDefaults::resetStandard();
  keychain::Keychain::resetStandard();
  // Drops what the resets themselves queued, or what the capped loop left over, so that it cannot
  // run in the next launch.
  core::RunLoop::main().discardPending();
  healthstore::testing::reset();
}

// The manifest has to be set before the launch call that follows it. The windows are laid out and
// drawn by hand, as no run loop turn is taken here to do it.
void launch() {
  views::Application::shared().setSceneManifest(applicationSceneManifest());
  views::Application::shared().launch(std::make_shared<AppDelegate>());
  for (const auto& w : views::Application::shared().visibleWindows()) w->layoutIfNeeded();
  shell::Compositor compositor;
  // The rendered frame is used for nothing else, so it is handed to DoNotOptimize to keep the
  // compiler from dropping the work.
  benchmark::DoNotOptimize(compositor.render(views::Screen::main().scale()));
}

void fillHome(int count, bool healthYear) {
  // Only the last pair is remembered: 500, 2000, then 500 again fills three times. The initial -1
  // matches no real count, so the first call fills.
  static std::pair<int, bool> filled{-1, false};
  if (filled == std::pair(count, healthYear)) return;
  filled = {count, healthYear};
  // Finishes what an earlier launch left running before new data is made, so that its late writes
  // don't mix with the fill.
  endProcess();
  bench_results::fillData(count, 0);
  const core::Date now = core::Date::now();
  core::Value pressure = core::Value::array();
  core::Value sugar = core::Value::array();
  core::Value bmi = core::Value::array();
  for (int n = 0; n < count; ++n) {
    // Records lie eight hours apart, oldest first, and none is in the future: with count 500, n =
    // 0 is 4000 hours old and n = 499 is 8 hours old.
    const auto at = static_cast<std::int64_t>(now.secondsSince1970 - (count - n) * 8.0 * 3600);
    pressure.push_back(
        record<Tavrillon_PressureModel_QX>("3A7C91D2-0000-4000-8000-", n, at, [n](auto& r) {
          // The values cycle with n: n = 45 gives 110 over 85 with pulse 73. The first stays at
          // 105 or more and the second at 89 or less, so they never cross.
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
  if (healthYear) {
    healthstore::runCommand({"seed", "--days", "365", "--seed", "1"}, settings);
    healthstore::runCommand({"auth", "allow", "all"}, settings);
    defaults->set(Manager::connectedKey, core::Value(true));
    // One day more than the 365 seeded, so the oldest seeded day still falls after the import's
    // start date.
    defaults->set(Manager::importStartDateKey, now.addingTimeInterval(-366 * 86400.0));
  }
  // Lets go of the store before the launch and the reset at the end, so this function doesn't keep
  // the old object alive beyond them.
  defaults.reset();
  // The first launch reads the year into the local store; the measured ones find it there.
  launch();
  // Waits for the work that launch started and clears the shared objects, so the caller's next
  // launch starts cold over the finished files.
  endProcess();
}

}  // namespace bench_launch
