// The profile page of guide arm c stores the age at every value the user's drag passes: each
// report of the age ruler plays the tap sound, updates the label and the ruler's mark and writes
// the whole defaults file (temporary file, fsync, rename) on the main thread. Timed for a first
// run's small file and for one that already holds a year of heart records.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "basics/key.h"
#include "bench/support/scratch_directory.h"
#include "onboarding/question_view_controller_b_2.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/core/user_defaults.h"
#include "platform/core/value.h"
#include "platform/views/application.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/window.h"

namespace {

class ProfileStage {
 public:
  explicit ProfileStage(int heartRecords) {
    setenv("TAVRILLON_HOME", dir_.path().c_str(), 1);
    core::UserDefaults::resetStandard();
    if (heartRecords > 0) {
      Tavrillon_DictionaryArray records;
      for (int k = 0; k < heartRecords; ++k)
        records.push_back({{"qxs_record_id", std::to_string(k)},
                           {"qxs_heart_number", 60 + k % 40},
                           {"qxs_time", 1700000000 + k * 3600},
                           {"qxs_heart_array", core::Value::array({61, 62, 63, 64, 65, 66})}});
      Tavrillon_Key_QX::heartCacheKey.set(records);
    }
    window_ = views::Window::make();
    window_->makeKeyAndVisible();
    page = std::make_shared<Tavrillon_QuestionViewController_B_2>();
    window_->setRootViewController(views::NavigationController::make(page));
    advance(1);
  }
  ~ProfileStage() {
    page.reset();
    window_.reset();
    views::Application::resetShared();
    core::RunLoop::main().discardPending();
    core::UserDefaults::resetStandard();
  }
  void advance(double seconds) {
    clock_.advance(seconds);
    core::RunLoop::main().runPending();
    window_->layoutIfNeeded();
  }

  std::shared_ptr<Tavrillon_QuestionViewController_B_2> page;

 private:
  core::VirtualClockScope clock_;
  bench::ScratchDirectory dir_;
  std::shared_ptr<views::Window> window_;
};

void BM_AgeRulerReport(benchmark::State& state) {
  ProfileStage stage(static_cast<int>(state.range(0)));
  auto report = stage.page->ageDialstrip->onValueChanged;
  std::int64_t age = 36;
  for (auto _ : state) {
    report(age);
    age = age == 80 ? 36 : age + 1;
  }
}
BENCHMARK(BM_AgeRulerReport)->Arg(0)->Arg(365)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
