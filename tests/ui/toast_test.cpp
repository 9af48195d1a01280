/*
 * Calls showToast on a staged application and looks for the result among the window's subviews,
 * where a toast appears as a ProgressHUD. Each test launches the stage, asks for a toast and then
 * advances the stage, because the work is queued on the main run loop and shows nothing until that
 * loop gets a turn. The tests cover when a toast appears and goes, where it lies, how it is drawn,
 * that touches pass through it, and which window receives it.
 */
#include "ui/toast.h"
#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "basics/screen_metrics.h"
#include "platform/views/button.h"
#include "platform/views/progress_hud.h"
#include "platform/views/render.h"
#include "tests/ui/app_stage.h"

namespace {

using views::ProgressHUD;

class ToastTest : public ::testing::Test {
 protected:
  std::shared_ptr<views::Window> window() const { return stage.windows->sceneWindow; }
  // The toasts on a window, back to front.
  static std::vector<std::shared_ptr<ProgressHUD>> toasts(const views::Window& w) {
    std::vector<std::shared_ptr<ProgressHUD>> out;
    // The window holds other subviews too, such as the root controller's view, so the cast picks
    // out the toasts. Subview order is kept, which puts the toast added first at index 0.
    for (const auto& v : w.subviews())
      if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(v)) out.push_back(hud);
    return out;
  }

  uitest::AppStage stage;
};

TEST_F(ToastTest, NoTextQueuesNothingAndAnEmptyTextShowsAnEmptyToast) {
  stage.launch();
  // pendingCount below covers the whole main queue, so anything the launch queued has to run
  // first.
  stage.advance(0);
  showToast(std::nullopt, nullptr, 2);
  EXPECT_EQ(core::RunLoop::main().pendingCount(), 0u);
  stage.advance(0);
  EXPECT_TRUE(toasts(*window()).empty());

  // An empty string still counts as a text; only nullopt means there is nothing to show.
  showToast(std::string(), nullptr, 2);
  stage.advance(0);
  auto shown = toasts(*window());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->label()->text(), "");
}

TEST_F(ToastTest, ShowsOnALaterTurnOfTheMainQueueFromAnyThread) {
  stage.launch();
  stage.advance(0);
  showToast("Saved", nullptr, 2);
  // Not before the caller has returned to the run loop.
  EXPECT_TRUE(toasts(*window()).empty());
  std::thread worker([] { showToast("From a worker", nullptr, 2); });
  // Joining before the stage advances fixes the order: "Saved" is queued first and the worker's
  // toast second, and both are waiting when the loop runs.
  worker.join();
  stage.advance(0);
  auto shown = toasts(*window());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]->label()->text(), "Saved");
  EXPECT_EQ(shown[1]->label()->text(), "From a worker");
}

TEST_F(ToastTest, BlackBoxWithWhiteTextJustBelowTheNavigationBarForTwoSeconds) {
  stage.launch();
  stage.advance(0);
  showToast("A long message that needs more than one line to fit inside the box of the toast",
            nullptr, 2);
  stage.advance(0);
  auto shown = toasts(*window());
  ASSERT_EQ(shown.size(), 1u);
  auto hud = shown[0];
  // The HUD itself covers the whole window; the visible box is its bezelView, measured separately
  // below.
  EXPECT_EQ(hud->frame(), window()->bounds());
  EXPECT_EQ(hud->bezelView()->backgroundColor(), views::Color::black());
  EXPECT_EQ(hud->label()->textColor(), views::Color::white());
  EXPECT_EQ(hud->label()->font().pointSize(), 13);
  EXPECT_GT(hud->label()->displayedLineCount(), 1);

  const auto box = hud->bezelView()->convertRectTo(hud->bezelView()->bounds(), nullptr);
  // Clear of the bar that every pushed screen draws: its title and back button stay readable.
  EXPECT_NEAR(box.minY(), navigationBarHeight() + 8, 1e-9);
  EXPECT_NEAR(box.center().x, window()->bounds().size.width / 2, 1e-9);

  // 1.9 seconds is just short of the 2 asked for. The next advance adds the missing 0.1, the
  // fade's length and 0.05 to spare.
  stage.advance(1.9);
  EXPECT_TRUE(hud->isShowing());
  EXPECT_EQ(hud->superview(), window());
  // Two seconds up, then a fade, then gone from the window.
  stage.advance(0.1 + ProgressHUD::kAnimationDuration + 0.05);
  stage.advance(0);
  EXPECT_FALSE(hud->isShowing());
  EXPECT_EQ(hud->superview(), nullptr);
  EXPECT_TRUE(toasts(*window()).empty());
}

TEST_F(ToastTest, DrawnAsABlackBoxOverTheScreen) {
  stage.launch();
  window()->rootViewController()->view()->setBackgroundColor(views::Color::white());
  stage.advance(0);
  showToast("Your record has been saved", nullptr, 2);
  // One second is half of the toast's time, so the box is up and not yet fading when the picture
  // is taken.
  stage.advance(1);
  views::Renderer renderer;
  const auto& bitmap = renderer.render(window()->layer(), 2, views::Color::black());
  const auto dir = std::filesystem::temp_directory_path() / "screenshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(bitmap.writePNG((dir / "toast.png").string()));
  auto hud = toasts(*window()).at(0);
  const auto box = hud->bezelView()->convertRectTo(hud->bezelView()->bounds(), nullptr);
  // Inside the box's margin: black; beside the box: the white screen.
  EXPECT_LT(bitmap.colorAt(box.origin + views::Point{8, box.size.height / 2}).r, 0.05);
  EXPECT_GT(bitmap.colorAt({box.origin.x - 8, box.center().y}).r, 0.95);
}

TEST_F(ToastTest, TapsPassThroughToTheScreenBeneath) {
  stage.launch();
  auto button = views::Button::make();
  // The button must reach under the toast, since the tap lands on the centre of the box and counts
  // only if that point is inside the button too.
  button->setFrame({{0, 0}, {402, 200}});
  int taps = 0;
  button->addAction(views::control_event::touchUpInside, [&](views::Control&) { ++taps; });
  window()->rootViewController()->view()->addSubview(button);
  stage.advance(0);
  showToast("Over the button", nullptr, 2);
  stage.advance(0.5);
  ASSERT_EQ(toasts(*window()).size(), 1u);

  auto hud = toasts(*window()).at(0);
  const views::Point onTheBox =
      hud->bezelView()->convertRectTo(hud->bezelView()->bounds(), nullptr).center();
  // The touch goes through the application rather than straight to the button, so finding the view
  // under the finger is part of what is tested.
  stage.app().dispatchTouch(views::TouchPhase::began, 1, onTheBox);
  stage.advance(0.05);
  stage.app().dispatchTouch(views::TouchPhase::ended, 1, onTheBox);
  stage.advance(0);
  EXPECT_EQ(taps, 1);
}

TEST_F(ToastTest, GoesOnTheKeyWindowWhateverViewIsGiven) {
  stage.windows->sceneMakesKeyWindow = false;
  stage.windows->delegateWindow = views::Window::make();
  stage.launch();
  stage.windows->delegateWindow->makeKeyAndVisible();
  stage.advance(0);
  // The view passed here is the scene's window, which is not key, so a toast that followed its
  // argument would land there.
  showToast("To the delegate's window", window(), 2);
  stage.advance(0);
  EXPECT_TRUE(toasts(*window()).empty());
  EXPECT_EQ(toasts(*stage.windows->delegateWindow).size(), 1u);
}

TEST_F(ToastTest, NoKeyWindowNoToast) {
  stage.windows->sceneMakesKeyWindow = false;
  stage.launch();
  stage.advance(0);
  showToast("Nowhere to go", nullptr, 2);
  stage.advance(0);
  for (const auto& w : stage.app().windows()) EXPECT_TRUE(toasts(*w).empty());
}

}  // namespace
