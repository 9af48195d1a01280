#include "platform/views/scroll_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/views/testing/view_tree.h"

namespace views {
namespace {

using testing::ViewTree;

// Writes down what the scroll view tells its delegate.
struct ScrollRecorder : ScrollViewDelegate {
  std::vector<std::string> events;
  std::vector<Point> offsets;
  Point velocity;
  Point proposed;
  std::function<void(Point&)> rewrite;
  bool willDecelerate = false;

  void scrollViewDidScroll(ScrollView& s) override { offsets.push_back(s.contentOffset()); }
  void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("beginDragging"); }
  void scrollViewWillEndDragging(ScrollView&, Point v, Point& target) override {
    events.push_back("willEndDragging");
    velocity = v;
    proposed = target;
    if (rewrite) rewrite(target);
  }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    events.push_back(decelerate ? "endDragging(decelerate)" : "endDragging");
    willDecelerate = decelerate;
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override {
    events.push_back("beginDecelerating");
  }
  void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("endDecelerating"); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override {
    events.push_back("endScrollingAnimation");
  }
  int count(const std::string& e) const {
    return static_cast<int>(std::count(events.begin(), events.end(), e));
  }
};

struct ScrollFixture {
  ViewTree tree{{400, 800}};
  std::shared_ptr<ScrollView> scroll = ScrollView::make({0, 0, 400, 800});
  std::shared_ptr<ScrollRecorder> rec = std::make_shared<ScrollRecorder>();
  explicit ScrollFixture(Size content = {400, 5000}) {
    scroll->setContentSize(content);
    scroll->setDelegate(rec);
    tree.add(scroll);
    tree.layout();
  }
  // Lets every motion run out.
  void settle() { tree.advance(10); }
};

TEST(ScrollViewTest, DecelerationEndsExactlyOnTheTargetTheDelegateWrites) {
  ScrollFixture f;
  f.rec->rewrite = [](Point& t) { t.y = 437.25; };
  // Finger up 200 points in 0.2 s: content moves down the page at 1 point a millisecond.
  f.tree.drag({200, 600}, {200, 400}, 0.2);
  EXPECT_DOUBLE_EQ(f.scroll->contentOffset().y, 200);
  EXPECT_NEAR(f.rec->velocity.y, 1.0, 1e-9);
  EXPECT_EQ(f.rec->velocity.x, 0);
  // The proposal is where slowing at 0.998 a millisecond stops: v / -ln(0.998).
  EXPECT_NEAR(f.rec->proposed.y, 200 + 1.0 / -std::log(0.998), 1e-6);
  EXPECT_TRUE(f.scroll->isDecelerating());
  f.settle();
  EXPECT_EQ(f.scroll->contentOffset().y, 437.25);
  EXPECT_FALSE(f.scroll->isDecelerating());
  EXPECT_EQ(f.rec->events,
            (std::vector<std::string>{"beginDragging", "willEndDragging", "endDragging(decelerate)",
                                      "beginDecelerating", "endDecelerating"}));
  // Every step was reported, and the last report is the resting place.
  EXPECT_GT(f.rec->offsets.size(), 20u);
  EXPECT_EQ(f.rec->offsets.back().y, 437.25);
  // The glide runs one way, without overshooting the target.
  for (std::size_t i = 1; i < f.rec->offsets.size(); ++i)
    EXPECT_LE(f.rec->offsets[i - 1].y, f.rec->offsets[i].y);
}

TEST(ScrollViewTest, ProposedRestingPlaceFollowsTheDecelerationRate) {
  struct Case {
    double rate;
    double expectedTravel;  // beyond the release point, for 1 point a millisecond
  };
  for (Case c : {Case{deceleration_rate::normal, 1 / -std::log(0.998)},
                 Case{deceleration_rate::fast, 1 / -std::log(0.99)}}) {
    SCOPED_TRACE(c.rate);
    ScrollFixture f;
    f.scroll->setDecelerationRate(c.rate);
    f.tree.drag({200, 600}, {200, 400}, 0.2);
    EXPECT_NEAR(f.rec->proposed.y - 200, c.expectedTravel, 1e-6);
    f.settle();
    // Without a rewrite the content rests exactly where it was proposed.
    EXPECT_EQ(f.scroll->contentOffset().y, f.rec->proposed.y);
  }
}

TEST(ScrollViewTest, TargetsPastTheEndAreKeptInRange) {
  ScrollFixture f({400, 1000});  // offsets 0 ... 200
  f.rec->rewrite = [](Point& t) { t.y = 5000; };
  f.tree.drag({200, 600}, {200, 500}, 0.1);
  f.settle();
  EXPECT_EQ(f.scroll->contentOffset().y, 200);
}

TEST(ScrollViewTest, ReleaseWithoutMomentumDoesNotDecelerate) {
  ScrollFixture f;
  f.tree.drag({200, 600}, {200, 450}, 0.25, /*holdBeforeRelease=*/true);
  EXPECT_EQ(f.rec->velocity, (Point{0, 0}));
  EXPECT_FALSE(f.rec->willDecelerate);
  EXPECT_EQ(f.rec->count("beginDecelerating"), 0);
  f.settle();
  EXPECT_EQ(f.scroll->contentOffset().y, 150);
  EXPECT_EQ(f.rec->count("endDecelerating"), 0);
}

TEST(ScrollViewTest, ProgrammaticMovesReportDidScroll) {
  ScrollFixture f;
  f.scroll->setContentOffset({0, 120});
  ASSERT_EQ(f.rec->offsets.size(), 1u);
  EXPECT_EQ(f.rec->offsets[0], (Point{0, 120}));
  // The same offset again is no change.
  f.scroll->setContentOffset({0, 120});
  EXPECT_EQ(f.rec->offsets.size(), 1u);
  EXPECT_EQ(f.scroll->bounds().origin, (Point{0, 120}));

  // Animated: several steps, then exactly there, then the animation's end.
  f.scroll->setContentOffset({0, 900}, true);
  EXPECT_EQ(f.rec->offsets.size(), 1u);  // nothing moves before the first frame
  f.tree.advance(0.15);
  double halfway = f.scroll->contentOffset().y;
  EXPECT_GT(halfway, 120);
  EXPECT_LT(halfway, 900);
  f.tree.advance(1);
  EXPECT_EQ(f.scroll->contentOffset().y, 900);
  EXPECT_GT(f.rec->offsets.size(), 10u);
  EXPECT_EQ(f.rec->events, std::vector<std::string>{"endScrollingAnimation"});

  // Animated to where it already is: no animation, no callback.
  f.scroll->setContentOffset({0, 900}, true);
  f.tree.advance(1);
  EXPECT_EQ(f.rec->count("endScrollingAnimation"), 1);

  // An immediate move cancels a running animation without its end callback.
  f.scroll->setContentOffset({0, 0}, true);
  f.tree.advance(0.1);
  f.scroll->setContentOffset({0, 50});
  f.tree.advance(1);
  EXPECT_EQ(f.scroll->contentOffset().y, 50);
  EXPECT_EQ(f.rec->count("endScrollingAnimation"), 1);
}

TEST(ScrollViewTest, PagingRestsOnWholePages) {
  struct Case {
    const char* name;
    double fingerDx;  // negative: finger to the left, content to the next page
    double seconds;
    bool hold;
    double page;
  };
  for (Case c : {Case{"short drag goes back", -100, 0.3, true, 0},
                 Case{"past half goes on", -260, 0.3, true, 1},
                 Case{"short flick goes on", -60, 0.05, false, 1},
                 Case{"flick back from the first page stays", 80, 0.05, false, 0}}) {
    SCOPED_TRACE(c.name);
    ViewTree tree{{400, 800}};
    auto scroll = ScrollView::make({0, 0, 400, 300});
    auto rec = std::make_shared<ScrollRecorder>();
    scroll->setDelegate(rec);
    scroll->setPagingEnabled(true);
    scroll->setContentSize({2000, 300});
    tree.add(scroll);
    tree.layout();
    tree.drag({300, 150}, {300 + c.fingerDx, 150}, c.seconds, c.hold);
    EXPECT_EQ(rec->proposed.x, c.page * 400);
    tree.advance(5);
    EXPECT_EQ(scroll->contentOffset().x, c.page * 400);
    EXPECT_EQ(scroll->contentOffset().y, 0);
  }
}

TEST(ScrollViewTest, PullPastTheTopRubberBandsAndBouncesBack) {
  ScrollFixture f;
  f.tree.drag({200, 200}, {200, 500}, 0.3, true);
  double shown = -f.scroll->contentOffset().y;
  // The content follows the 300-point pull, but less than the finger.
  EXPECT_GT(shown, 50);
  EXPECT_LT(shown, 300);
  EXPECT_TRUE(f.rec->willDecelerate);
  EXPECT_EQ(f.rec->proposed, (Point{0, 0}));
  f.tree.advance(0.1);
  EXPECT_LT(-f.scroll->contentOffset().y, shown);  // on its way back
  f.settle();
  EXPECT_EQ(f.scroll->contentOffset().y, 0);
  EXPECT_EQ(f.rec->count("endDecelerating"), 1);
  // It never went below the top on the way back.
  for (Point p : f.rec->offsets) EXPECT_LE(p.y, 0);
}

TEST(ScrollViewTest, BouncesAndAlwaysBounceDecideWhetherAnEdgeGives) {
  struct Case {
    const char* name;
    Size content;
    bool bounces;
    bool alwaysVertical;
    bool moves;
  };
  for (Case c : {Case{"bounces off: stops at the edge", {400, 5000}, false, false, false},
                 Case{"short content does not scroll", {400, 300}, true, false, false},
                 Case{"short content with always-bounce gives", {400, 300}, true, true, true}}) {
    SCOPED_TRACE(c.name);
    ScrollFixture f(c.content);
    f.scroll->setBounces(c.bounces);
    f.scroll->setAlwaysBounceVertical(c.alwaysVertical);
    double lowest = 0;
    f.rec->offsets.clear();
    f.tree.touchDown({200, 200});
    for (int i = 1; i <= 20; ++i) {
      f.tree.clock().advance(1.0 / 60);
      f.tree.touchMove({200, 200 + 10.0 * i});
      lowest = std::min(lowest, f.scroll->contentOffset().y);
    }
    f.tree.touchUp({200, 400});
    EXPECT_EQ(lowest < 0, c.moves);
    f.settle();
    EXPECT_EQ(f.scroll->contentOffset().y, 0);
  }
}

TEST(ScrollViewTest, DirectionLockKeepsADragOnItsAxis) {
  for (bool lock : {true, false}) {
    SCOPED_TRACE(lock);
    ScrollFixture f({3000, 3000});
    f.scroll->setDirectionalLockEnabled(lock);
    f.tree.drag({300, 400}, {100, 370}, 0.3, true);
    EXPECT_EQ(f.scroll->contentOffset().x, 200);
    EXPECT_EQ(f.scroll->contentOffset().y, lock ? 0 : 30);
  }
}

TEST(ScrollViewTest, ScrollDisabledIgnoresDrags) {
  ScrollFixture f;
  f.scroll->setScrollEnabled(false);
  f.tree.drag({200, 600}, {200, 300}, 0.2);
  f.settle();
  EXPECT_EQ(f.scroll->contentOffset().y, 0);
  EXPECT_TRUE(f.rec->events.empty());
  // Programmatic moves still work.
  f.scroll->setContentOffset({0, 40});
  EXPECT_EQ(f.scroll->contentOffset().y, 40);
}

TEST(ScrollViewTest, AFingerStopsDecelerationAndLiftingEndsIt) {
  ScrollFixture f;
  f.tree.drag({200, 700}, {200, 300}, 0.2);
  f.tree.advance(0.2);
  ASSERT_TRUE(f.scroll->isDecelerating());
  f.tree.touchDown({200, 400});
  double held = f.scroll->contentOffset().y;
  f.tree.clock().advance(0.5);
  EXPECT_EQ(f.scroll->contentOffset().y, held);
  EXPECT_FALSE(f.scroll->isDecelerating());
  f.tree.touchUp({200, 400});
  EXPECT_EQ(f.rec->count("endDecelerating"), 1);
  f.settle();
  EXPECT_EQ(f.scroll->contentOffset().y, held);
}

TEST(ScrollViewTest, AdjustedInsetsAndTheRestingTopEdge) {
  ViewTree tree{{400, 800}};
  tree.root()->setSafeAreaInsets({50, 0, 30, 0});
  auto scroll = ScrollView::make({0, 0, 400, 800});
  scroll->setContentSize({400, 2000});
  tree.add(scroll);
  tree.layout();
  // Automatic adjustment lets the safe area in at the top and bottom.
  EXPECT_EQ(scroll->adjustedContentInset(), (EdgeInsets{50, 0, 30, 0}));
  EXPECT_EQ(scroll->contentOffset().y, -50);
  EXPECT_EQ(scroll->maximumContentOffset().y, 2000 + 30 - 800);
  // A content inset adds to it, and the resting view keeps to the top edge.
  scroll->setContentInset({44, 0, 0, 0});
  EXPECT_EQ(scroll->contentOffset().y, -94);
  // Off, only the content inset counts.
  scroll->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::never);
  EXPECT_EQ(scroll->adjustedContentInset(), (EdgeInsets{44, 0, 0, 0}));
  EXPECT_EQ(scroll->contentOffset().y, -44);
  // A view scrolled away from the edge stays where it is.
  scroll->setContentOffset({0, 300});
  scroll->setContentInset({0, 0, 0, 0});
  EXPECT_EQ(scroll->contentOffset().y, 300);
}

TEST(ScrollViewTest, IndicatorsShowWhileScrollingAndTrackTheOffset) {
  ScrollFixture f({400, 4000});
  EXPECT_FALSE(f.scroll->verticalIndicatorFrame());
  f.tree.touchDown({200, 600});
  for (int i = 1; i <= 10; ++i) {
    f.tree.clock().advance(1.0 / 60);
    f.tree.touchMove({200, 600 - 20.0 * i});
  }
  auto bar = f.scroll->verticalIndicatorFrame();
  ASSERT_TRUE(bar);
  EXPECT_FALSE(f.scroll->horizontalIndicatorFrame());  // content as wide as the view
  // A fifth of the content is visible, so the bar is a fifth of its track; it sits at the right
  // edge, in content coordinates.
  EXPECT_NEAR(bar->height(), (800 - 9) * 800.0 / 4000, 1e-9);
  EXPECT_EQ(bar->maxX(), 397);
  EXPECT_GT(bar->y(), f.scroll->contentOffset().y);
  f.tree.touchUp({200, 400});
  f.settle();
  EXPECT_FALSE(f.scroll->verticalIndicatorFrame());

  f.scroll->setShowsVerticalScrollIndicator(false);
  f.tree.drag({200, 600}, {200, 400}, 0.2, true);
  EXPECT_FALSE(f.scroll->verticalIndicatorFrame());
}

TEST(ScrollViewTest, NestedScrollViewsShareDragsByAxis) {
  ScrollFixture f;
  auto strip = ScrollView::make({0, 100, 400, 100});
  strip->setContentSize({2000, 100});
  f.scroll->addSubview(strip);
  f.tree.layout();
  f.tree.drag({300, 150}, {100, 150}, 0.3, true);
  EXPECT_EQ(strip->contentOffset().x, 200);
  EXPECT_EQ(f.scroll->contentOffset().y, 0);
  f.tree.drag({200, 190}, {200, 90}, 0.3, true);
  EXPECT_EQ(strip->contentOffset().x, 200);
  EXPECT_EQ(f.scroll->contentOffset().y, 100);
}

TEST(ScrollViewTest, PullingFarEnoughRefreshesOnceAndEndingGivesTheRoomBack) {
  ScrollFixture f;
  auto refresh = RefreshControl::make();
  int events = 0;
  refresh->addAction(control_event::valueChanged, [&](Control&) { ++events; });
  f.scroll->setRefreshControl(refresh);
  f.tree.layout();
  EXPECT_EQ(f.tree.frameInRoot(*refresh).maxY(), 0);  // waits above the content

  // A short pull shows the control but does not trigger it.
  f.tree.drag({200, 100}, {200, 250}, 0.3, true);
  f.settle();
  EXPECT_EQ(events, 0);
  EXPECT_EQ(f.scroll->contentOffset().y, 0);

  f.tree.drag({200, 100}, {200, 700}, 0.5, true);
  EXPECT_EQ(events, 1);
  EXPECT_TRUE(refresh->isRefreshing());
  f.settle();
  // It rests with the control in view.
  EXPECT_EQ(f.scroll->contentOffset().y, -RefreshControl::kHeight);
  EXPECT_EQ(f.tree.frameInRoot(*refresh).y(), 0);
  // A second pull while refreshing sends nothing more.
  f.tree.drag({200, 100}, {200, 700}, 0.5, true);
  f.settle();
  EXPECT_EQ(events, 1);

  refresh->endRefreshing();
  f.settle();
  EXPECT_FALSE(refresh->isRefreshing());
  EXPECT_EQ(f.scroll->contentOffset().y, 0);
  EXPECT_EQ(f.rec->count("endScrollingAnimation"), 0);
}

// A refresh that ends at once (nothing to wait for) under a finger still pulling: the rest of
// the pull starts no other; the next pull does.
TEST(ScrollViewTest, AHeldPullIsOneRefreshEvenWhenItEndsAtOnce) {
  ScrollFixture f;
  auto refresh = RefreshControl::make();
  int events = 0;
  refresh->addAction(control_event::valueChanged, [&](Control& c) {
    ++events;
    static_cast<RefreshControl&>(c).endRefreshing();
  });
  f.scroll->setRefreshControl(refresh);
  f.tree.layout();
  for (int pull = 1; pull <= 2; ++pull) {
    f.tree.touchDown({200, 100});
    for (int frame = 1; frame <= 120; ++frame) {
      f.tree.advance(1.0 / 60);
      f.tree.touchMove({200, 100 + std::min(frame, 30) * 20.0});
    }
    f.tree.touchUp({200, 700});
    f.settle();
    EXPECT_EQ(events, pull);
    EXPECT_FALSE(refresh->isRefreshing());
  }
}

TEST(ScrollViewTest, HitTestingAndRenderingFollowTheOffset) {
  ScrollFixture f;
  auto marker = View::make({0, 1000, 400, 50});
  marker->setBackgroundColor(Color::systemRed());
  f.scroll->addSubview(marker);
  f.scroll->setContentOffset({0, 900});
  f.tree.layout();
  EXPECT_EQ(f.tree.frameInRoot(*marker).y(), 100);
  EXPECT_EQ(f.tree.root()->hitTest({200, 120}), marker);
  const gfx::Bitmap& b = f.tree.render();
  EXPECT_EQ(b.colorAt({200, 120}), Color::systemRed());
  EXPECT_EQ(b.colorAt({200, 20}), Color::white());
}

}  // namespace
}  // namespace views
