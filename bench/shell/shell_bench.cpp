// How long a headless screenshot of a full phone screen takes: composing the visible windows
// and writing the PNG, at the default phone's 3 pixels a point (1206 x 2622).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/core/clock.h"
#include "platform/shell/compositor.h"
#include "platform/views/alert_controller.h"
#include "platform/views/application.h"
#include "platform/views/button.h"
#include "platform/views/device_profile.h"
#include "platform/views/label.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/window.h"

namespace {

using namespace views;

// A screen as the application's look: a bar, a caption, a card of twelve rows of text with
// separators, and a shadowed button.
class BenchScreen : public ViewController {
 public:
  void viewDidLoad() override {
    view()->setBackgroundColor(Color::rgb255(246, 246, 246));
    caption = Label::make();
    caption->setFont(Font::system(15));
    caption->setNumberOfLines(0);
    caption->setText("Your readings of the last seven days, newest first.");
    view()->addSubview(caption);
    card = View::make();
    card->setBackgroundColor(Color::white());
    card->layer().setCornerRadius(12);
    view()->addSubview(card);
    for (int i = 0; i < 12; ++i) {
      auto row = Label::make();
      row->setText("Reading " + std::to_string(i + 1) + "   72 bpm   resting");
      row->setFont(Font::system(17));
      card->addSubview(row);
      rows.push_back(row);
      auto line = View::make();
      line->setBackgroundColor(Color::rgb255(230, 230, 230));
      card->addSubview(line);
      lines.push_back(line);
    }
    button = Button::make();
    button->setTitle("Measure now");
    button->setTitleColor(Color::white());
    button->setBackgroundColor(Color::rgb255(255, 66, 78));
    button->layer().setCornerRadius(16);
    button->layer().setShadowOpacity(0.3);
    button->layer().setShadowRadius(8);
    view()->addSubview(button);
  }
  void viewDidLayoutSubviews() override {
    Rect b = view()->bounds().inset(view()->safeAreaInsets());
    caption->setFrame({b.x() + 16, b.y() + 12, b.width() - 32, 40});
    card->setFrame({b.x() + 16, b.y() + 60, b.width() - 32, 12 * 44});
    for (std::size_t i = 0; i < rows.size(); ++i) {
      rows[i]->setFrame({16, 44.0 * static_cast<double>(i), b.width() - 64, 44});
      lines[i]->setFrame({16, 44.0 * static_cast<double>(i + 1) - 0.5, b.width() - 64, 0.5});
    }
    button->setFrame({b.x() + 24, b.maxY() - 70, b.width() - 48, 54});
  }
  std::shared_ptr<Label> caption;
  std::shared_ptr<View> card;
  std::shared_ptr<Button> button;
  std::vector<std::shared_ptr<Label>> rows;
  std::vector<std::shared_ptr<View>> lines;
};

struct Stage {
  Stage() {
    Application::resetShared();
    DeviceProfile::resetCurrent();
    screen = std::make_shared<BenchScreen>();
    window = Window::make();
    window->setRootViewController(NavigationController::make(screen));
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
  ~Stage() {
    window.reset();
    Application::resetShared();
  }
  core::VirtualClockScope clock;
  std::shared_ptr<BenchScreen> screen;
  std::shared_ptr<Window> window;
  shell::Compositor compositor;
};

std::string shotPath() {
  return (std::filesystem::temp_directory_path() / "tav_shell_bench.png").string();
}

// Every shot of a screen whose text changed in between: layout, redrawing the changed labels,
// composing and writing.
void BM_ScreenshotOfAChangingScreen(benchmark::State& state) {
  Stage s;
  std::string path = shotPath();
  int n = 0;
  for (auto _ : state) {
    s.screen->caption->setText("Shot " + std::to_string(++n));
    s.screen->rows[static_cast<std::size_t>(n % 12)]->setText("Reading " + std::to_string(n));
    const gfx::Bitmap& shot = s.compositor.render(Screen::main().scale());
    benchmark::DoNotOptimize(shell::writeScreenshot(shot, path));
  }
}
BENCHMARK(BM_ScreenshotOfAChangingScreen)->Unit(benchmark::kMillisecond);

// With an alert over the screen: two windows' worth of layers, a dimmed full-screen layer.
void BM_ScreenshotWithAnAlert(benchmark::State& state) {
  Stage s;
  auto alert = AlertController::make("Delete this reading?", "It cannot be restored.",
                                     AlertControllerStyle::alert);
  alert->addAction(AlertAction::make("Cancel", AlertActionStyle::cancel));
  alert->addAction(AlertAction::make("Delete", AlertActionStyle::destructive));
  s.screen->present(alert, false);
  std::string path = shotPath();
  for (auto _ : state) {
    const gfx::Bitmap& shot = s.compositor.render(Screen::main().scale());
    benchmark::DoNotOptimize(shell::writeScreenshot(shot, path));
  }
}
BENCHMARK(BM_ScreenshotWithAnAlert)->Unit(benchmark::kMillisecond);

void BM_ComposeOnly(benchmark::State& state) {
  Stage s;
  for (auto _ : state) benchmark::DoNotOptimize(s.compositor.render(Screen::main().scale()));
}
BENCHMARK(BM_ComposeOnly)->Unit(benchmark::kMillisecond);

void BM_WritePNGOnly(benchmark::State& state) {
  Stage s;
  const gfx::Bitmap& shot = s.compositor.render(Screen::main().scale());
  std::string path = shotPath();
  for (auto _ : state) benchmark::DoNotOptimize(shell::writeScreenshot(shot, path));
}
BENCHMARK(BM_WritePNGOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
