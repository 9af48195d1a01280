/*
 * Exercises the progress overlay on a simulated 402 by 874 screen, from showing and layout to
 * touches and hiding. Each test shows an overlay over the fixture's root view, changes it, then
 * lays out the tree or advances its time before reading the result. Frames are read only after a
 * layout pass, and delayed hides fire only as the tree's time advances. The button beneath reveals
 * whether touches pass through.
 */
#include "platform/views/progress_hud.h"

#include <gtest/gtest.h>

#include "platform/views/button.h"
#include "platform/views/testing/view_tree.h"

namespace views {
namespace {

// A screen-sized button beneath the overlay counts the taps that reach it.
class ProgressHUDTest : public ::testing::Test {
 protected:
  ProgressHUDTest() {
    button->setFrame(tree.root()->bounds());
    button->addAction(control_event::touchUpInside, [this](Control&) { ++taps; });
    tree.add(button);
    tree.layout();
  }

  testing::ViewTree tree{{402, 874}};
  std::shared_ptr<Button> button = Button::make();
  int taps = 0;
};

TEST_F(ProgressHUDTest, CoversTheViewOnTopAndFadesIn) {
  auto hud = ProgressHUD::showHUDAddedTo(tree.root(), true);
  ASSERT_TRUE(hud);
  EXPECT_EQ(tree.root()->subviews().back(), hud);
  EXPECT_EQ(hud->frame(), tree.root()->bounds());
  EXPECT_TRUE(hud->isShowing());
  // No time has passed, yet alpha already reads 1: it gives the value the fade is heading for, not
  // the one on screen.
  EXPECT_EQ(hud->alpha(), 1);
  EXPECT_FALSE(hud->isHidden());
  EXPECT_EQ(ProgressHUD::showHUDAddedTo(nullptr, true), nullptr);
}

TEST_F(ProgressHUDTest, BoxHugsTheLabelAroundTheOffsetCentreAndStaysInside) {
  auto hud = ProgressHUD::showHUDAddedTo(tree.root(), false);
  hud->label()->setText("Saved");
  struct Case {
    Point offset;
    Point centre;
  };
  const double m = ProgressHUD::kMargin;
  // The centre is the overlay's own, (201, 437), plus the offset: 88 - 437 is -349, which puts the
  // box at y 88, and {30, 100} gives (231, 537).
  for (const auto& c :
       {Case{{0, 0}, {201, 437}}, Case{{0, 88 - 437}, {201, 88}}, Case{{30, 100}, {231, 537}}}) {
    hud->setOffset(c.offset);
    tree.layout();
    const Rect box = hud->bezelView()->frame();
    EXPECT_NEAR(box.center().x, c.centre.x, 1e-9);
    EXPECT_NEAR(box.center().y, c.centre.y, 1e-9);
    EXPECT_NEAR(box.size.width, hud->label()->frame().size.width + 2 * m, 1e-9);
    EXPECT_EQ(hud->label()->frame().origin, (Point{m, m}));
  }
  // An offset past the edge leaves the box a margin inside the overlay.
  hud->setOffset({0, -5000});
  tree.layout();
  EXPECT_NEAR(hud->bezelView()->frame().origin.y, m, 1e-9);
}

TEST_F(ProgressHUDTest, LongTextWrapsWithinTheOverlay) {
  auto hud = ProgressHUD::showHUDAddedTo(tree.root(), false);
  hud->label()->setNumberOfLines(0);
  hud->label()->setText(std::string(40, 'w') + " " + std::string(40, 'w') + " and more");
  tree.layout();
  EXPECT_LE(hud->bezelView()->frame().size.width, 402 - 2 * ProgressHUD::kMargin);
  EXPECT_GT(hud->label()->displayedLineCount(), 1);
}

TEST_F(ProgressHUDTest, BezelLooks) {
  auto hud = ProgressHUD::showHUDAddedTo(tree.root(), false);
  hud->setBezelColor(Color::black());
  EXPECT_LT(hud->bezelView()->backgroundColor()->a, 1);
  // The colour set earlier must survive the change of style: translucent under the initial style,
  // it shows exactly as given once the style is solid.
  hud->setBezelStyle(ProgressHUDBezelStyle::solidColor);
  EXPECT_EQ(hud->bezelView()->backgroundColor(), Color::black());
}

TEST_F(ProgressHUDTest, TakesTouchesUnlessInteractionIsOff) {
  for (bool passThrough : {false, true}) {
    SCOPED_TRACE(passThrough);
    taps = 0;
    auto hud = ProgressHUD::showHUDAddedTo(tree.root(), false);
    hud->label()->setText("Working");
    if (passThrough) hud->setUserInteractionEnabled(false);
    tree.layout();
    tree.tap(hud->bezelView()->frame().center());
    // The first tap lands on the box and this one well away from it, so the whole overlay must
    // block touches, not just its box.
    tree.tap({10, 800});
    EXPECT_EQ(taps, passThrough ? 2 : 0);
    // Takes this pass's overlay away at once; left in place, it would swallow the taps that the
    // next pass expects to reach the button.
    hud->hideAnimated(false);
  }
}

TEST_F(ProgressHUDTest, HidesAfterTheDelayAndTakesItselfAway) {
  int completions = 0;
  std::weak_ptr<ProgressHUD> weak;
  {
    auto hud = ProgressHUD::showHUDAddedTo(tree.root(), true);
    // Must come before the block is made, since the block copies this pointer; a strong copy there
    // would have the overlay own itself.
    weak = hud;
    // The block runs after the overlay has left its last owner's tree; it must not find it gone.
    hud->completionBlock = [&completions, weak] {
      ++completions;
      EXPECT_FALSE(weak.expired());
    };
    hud->hideAnimated(true, 2);
  }
  tree.advance(1.9);
  // At 1.9 s of the 2 s delay only the tree still owns the overlay, the local pointer being gone.
  ASSERT_FALSE(weak.expired());
  EXPECT_TRUE(weak.lock()->isShowing());
  tree.advance(0.1);
  EXPECT_FALSE(weak.lock()->isShowing());
  EXPECT_EQ(weak.lock()->alpha(), 0);
  tree.advance(ProgressHUD::kAnimationDuration + 0.1);
  tree.advance(0);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(weak.expired());
}

TEST_F(ProgressHUDTest, ShowingAgainCancelsAPendingOrRunningHide) {
  auto hud = ProgressHUD::showHUDAddedTo(tree.root(), true);
  hud->hideAnimated(true, 1);
  // The delay ran out at 1 s, so the fade is 0.1 s in; showing again must also stop its end from
  // removing the overlay.
  tree.advance(1.1);  // fading out
  hud->showAnimated(true);
  tree.advance(2);
  EXPECT_EQ(hud->superview(), tree.root());
  EXPECT_TRUE(hud->isShowing());

  // This time the hide is still waiting out its delay when the overlay is shown again, and the 2 s
  // that follow would have let it fire.
  hud->hideAnimated(true, 1);
  hud->showAnimated(false);
  tree.advance(2);
  EXPECT_EQ(hud->superview(), tree.root());
}

TEST_F(ProgressHUDTest, KeptWhenTold) {
  auto hud = ProgressHUD::showHUDAddedTo(tree.root(), false);
  hud->removeFromSuperViewOnHide = false;
  hud->hideAnimated(false);
  EXPECT_EQ(hud->superview(), tree.root());
  EXPECT_TRUE(hud->isHidden());
}

}  // namespace
}  // namespace views
