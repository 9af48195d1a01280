/*
 * Plays a small animation on a simulated clock and checks progress, completion calls and the
 * pixels drawn. Progress runs from 0 to 1 over the fixture's two seconds, so half a second at
 * normal speed is 0.25. Completions are collected in order, true for a play that reached its end
 * and false for one that was stopped, replaced or had nothing to play. Reading the square's place
 * from the bitmap shows that the view draws the frame its progress claims.
 */
#include "platform/views/lottie_view.h"
#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/core/notification_center.h"
#include "platform/views/testing/view_tree.h"

namespace views {
namespace {

using testing::ViewTree;

// The fixture "lottie_slide" (assets/test-fixtures) moves a 20-point red square across a
// 100 x 100 canvas, its centre from x 20 to x 80, linearly over 60 frames at 30 a second.
struct LottieFixture {
  ViewTree tree{{200, 200}, 2};
  std::shared_ptr<LottieView> view = LottieView::make("lottie_slide");
  std::vector<bool> completions;
  LottieFixture() {
    view->setFrame({0, 0, 100, 100});
    tree.add(view);
    tree.layout();
  }
  // The returned closure keeps a pointer to this fixture, so the fixture must outlive each play it
  // is passed to.
  LottieView::Completion record() {
    return [this](bool finished) { completions.push_back(finished); };
  }
  // Where the square is, from the pixels of row y = 50.
  std::optional<double> squareCentre() {
    const gfx::Bitmap& b = tree.render();
    double first = -1, last = -1;
    // At scale 2 a pixel is half a point wide, so the samples fall on pixel centres. A square
    // centred on 20 covers x 10 to 30: the first hit is 10.25, the last 29.75, and their mean is
    // 20.
    for (double x = 0.25; x < 100; x += 0.5) {
      Color c = b.colorAt({x, 50});
      if (c.r > 0.8 && c.g < 0.3) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first < 0) return std::nullopt;
    return (first + last) / 2;
  }
};

TEST(LottieViewTest, PlaysToAProgressAndStopsThere) {
  LottieFixture f;
  ASSERT_TRUE(f.view->animation());
  EXPECT_DOUBLE_EQ(f.view->animation()->duration(), 2);
  EXPECT_NEAR(*f.squareCentre(), 20, 1);
  f.view->play(0.5, f.record());
  EXPECT_TRUE(f.view->isAnimationPlaying());
  f.tree.advance(0.5);
  EXPECT_NEAR(f.view->currentProgress(), 0.25, 0.02);
  EXPECT_TRUE(f.completions.empty());
  // That makes 1.1 s, just past the 1 s which half of the two-second animation takes.
  f.tree.advance(0.6);
  EXPECT_EQ(f.completions, std::vector<bool>{true});
  EXPECT_FALSE(f.view->isAnimationPlaying());
  EXPECT_EQ(f.view->currentProgress(), 0.5);
  // Frame 30 of 0...59: the square's centre at 20 + 60 * 30 / 60.
  EXPECT_NEAR(*f.squareCentre(), 50, 1);
  // Time that passes after the end must neither report again nor move the square on.
  f.tree.advance(2);
  EXPECT_EQ(f.completions.size(), 1u);
  EXPECT_NEAR(*f.squareCentre(), 50, 1);

  // Backwards from there, twice as fast.
  f.view->setAnimationSpeed(2);
  f.view->play(0.25, f.record());
  // From 0.5 back to 0.25 takes 0.5 s at normal speed and 0.25 s at double speed, so 0.3 s is
  // enough. The square then stands at 20 + 60 * 0.25 = 35.
  f.tree.advance(0.3);
  EXPECT_EQ(f.completions, (std::vector<bool>{true, true}));
  EXPECT_EQ(f.view->currentProgress(), 0.25);
  EXPECT_NEAR(*f.squareCentre(), 35, 1);
}

TEST(LottieViewTest, LoopingNeverCompletesUntilStoppedOrReplaced) {
  LottieFixture f;
  f.view->setLoopMode(LottieLoopMode::loop);
  f.view->play(f.record());
  f.tree.advance(5.1);
  EXPECT_TRUE(f.view->isAnimationPlaying());
  EXPECT_TRUE(f.completions.empty());
  EXPECT_NEAR(f.view->currentProgress(), 0.55, 0.02);  // 5.1 s into 2-second loops
  // A new play tells the old one it did not finish.
  f.view->setLoopMode(LottieLoopMode::playOnce);
  f.view->play(f.record());
  // Just one entry: the replaced play reported false, while the new one is still running.
  EXPECT_EQ(f.completions, std::vector<bool>{false});
  f.view->stop();
  EXPECT_EQ(f.completions, (std::vector<bool>{false, false}));
  // Unlike a pause, a stop goes back to the start.
  EXPECT_EQ(f.view->currentProgress(), 0);
}

TEST(LottieViewTest, PauseHoldsTheFrameAndResumeFinishes) {
  LottieFixture f;
  f.view->play(f.record());
  f.tree.advance(0.5);
  f.view->pause();
  double held = f.view->currentProgress();
  f.tree.advance(3);
  EXPECT_EQ(f.view->currentProgress(), held);
  EXPECT_FALSE(f.view->isAnimationPlaying());
  EXPECT_TRUE(f.completions.empty());
  f.view->resume();
  // With the 0.5 s before the pause this makes 1.9 s, just short of the end; the next step takes
  // it to 2.1 s. The three paused seconds do not count.
  f.tree.advance(1.4);
  EXPECT_TRUE(f.completions.empty());
  f.tree.advance(0.2);
  EXPECT_EQ(f.completions, std::vector<bool>{true});
  EXPECT_EQ(f.view->currentProgress(), 1);
}

TEST(LottieViewTest, TheBackgroundPausesAndRestores) {
  LottieFixture f;
  f.view->setBackgroundBehavior(LottieBackgroundBehavior::pauseAndRestore);
  f.view->play(f.record());
  f.tree.advance(1);
  auto& center = core::NotificationCenter::defaultCenter();
  center.post("UIApplicationDidEnterBackgroundNotification");
  // Far longer than the animation lasts, so a play that ran on in the background would have
  // completed here.
  f.tree.advance(10);
  EXPECT_TRUE(f.completions.empty());
  EXPECT_NEAR(f.view->currentProgress(), 0.5, 0.02);
  center.post("UIApplicationWillEnterForegroundNotification");
  // One second was left when the background came, so 1.1 s finishes it.
  f.tree.advance(1.1);
  EXPECT_EQ(f.completions, std::vector<bool>{true});
}

TEST(LottieViewTest, AMissingOrUnreadableFileCompletesAtOnce) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "lottie-fixtures";
  std::filesystem::create_directories(dir);
  // Two kinds of bad file: this text breaks off in the middle of a value, and the next is valid
  // JSON but an array where an animation is expected. No file is written for "absent".
  std::ofstream(dir / "broken.json") << "{\"v\": \"5.5.2\", \"layers\": [tru";
  std::ofstream(dir / "not_animation.json") << "[1, 2, 3]";
  core::Bundle bundle(dir);
  for (const char* name : {"absent", "broken", "not_animation"}) {
    SCOPED_TRACE(name);
    ViewTree tree{{100, 100}};
    auto view = LottieView::make(name, bundle);
    tree.add(view);
    EXPECT_FALSE(view->animation());
    std::vector<bool> done;
    view->play([&](bool finished) { done.push_back(finished); });
    EXPECT_EQ(done, std::vector<bool>{false});  // before play returns
    view->play(0.5, [&](bool finished) { done.push_back(finished); });
    EXPECT_EQ(done, (std::vector<bool>{false, false}));
    EXPECT_FALSE(view->isAnimationPlaying());
    tree.advance(1);
    // The failure was already reported, so later ticks must not report it a second time.
    EXPECT_EQ(done.size(), 2u);
  }
}

TEST(LottieViewTest, NamedAnimationsAreParsedOnce) {
  auto a = LottieAnimation::named("lottie_slide");
  auto b = LottieAnimation::named("lottie_slide");
  // Two failed loads would also compare equal, so a must be known to exist before the comparison
  // means anything.
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->totalFrames(), 60);
  EXPECT_EQ(a->size(), (Size{100, 100}));
}

}  // namespace
}  // namespace views
