/*
 * Drives gesture recognisers and controls with simulated touches on a view tree whose clock moves
 * only when a test advances it or a drag takes time. Each test attaches a handler that counts
 * calls or logs states, plays a touch sequence, then compares the log. Many tests also look at
 * what the view underneath received, because a recogniser that succeeds normally takes the touch
 * away from it. Several tests reuse one fixture for further sequences, so logs and counters carry
 * over unless they are cleared.
 */
#include "platform/views/gesture_recognizer.h"

#include <gtest/gtest.h>

#include "platform/views/button.h"
#include "platform/views/testing/view_tree.h"

namespace views {
namespace {

using testing::ViewTree;

// Records what a view receives as touches.
class TouchLog : public View {
 public:
  using View::View;
  // One letter is added per call, so the order of a whole sequence can be compared as text: "BC"
  // is a touch that began and was then cancelled.
  void touchesBegan(const TouchSet&, const Event&) override { events += "B"; }
  void touchesMoved(const TouchSet&, const Event&) override { events += "M"; }
  void touchesEnded(const TouchSet&, const Event&) override { events += "E"; }
  void touchesCancelled(const TouchSet&, const Event&) override { events += "C"; }
  std::string events;
};

std::string stateName(GestureState s) {
  switch (s) {
    case GestureState::possible:
      return "possible";
    case GestureState::began:
      return "began";
    case GestureState::changed:
      return "changed";
    case GestureState::ended:
      return "ended";
    case GestureState::cancelled:
      return "cancelled";
    case GestureState::failed:
      return "failed";
  }
  return "?";
}

struct GestureFixture {
  ViewTree tree{{400, 400}};
  // The offset from the root's origin makes a mix-up of coordinate spaces show: the root point
  // (150, 160) is (50, 60) in the pad.
  std::shared_ptr<TouchLog> pad = std::make_shared<TouchLog>(Rect{100, 100, 200, 200});
  GestureFixture() { tree.add(pad); }
};

TEST(GestureTest, TapRecognisesOnLiftAndCancelsTheViewsTouches) {
  GestureFixture f;
  int taps = 0;
  auto tap = TapGestureRecognizer::make([&](GestureRecognizer& g) {
    EXPECT_EQ(g.state(), kGestureRecognized);
    Point p = g.location(f.pad.get());
    EXPECT_NEAR(p.x, 50, 1e-9);
    EXPECT_NEAR(p.y, 60, 1e-9);
    ++taps;
  });
  f.pad->addGestureRecognizer(tap);
  f.tree.tap(Point{150, 160});
  EXPECT_EQ(taps, 1);
  // The view gets a cancel in place of the end, so it never acts on a touch that the tap has
  // claimed.
  EXPECT_EQ(f.pad->events, "BC");
  EXPECT_EQ(tap->state(), GestureState::possible);  // reset for the next one

  tap->cancelsTouchesInView = false;
  f.tree.advance(1);
  f.tree.tap(Point{150, 160});
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(f.pad->events, "BCBE");

  // Moving too far is no tap; the view sees the whole sequence.
  f.tree.advance(1);
  f.tree.drag({150, 150}, {190, 150}, 0.1);
  EXPECT_EQ(taps, 2);
  // The first four letters, "BCBE", come from the two taps, so index 4 is the first letter of the
  // drag. The number of moves in between is left open.
  EXPECT_EQ(f.pad->events.substr(4, 1), "B");
  EXPECT_EQ(f.pad->events.back(), 'E');
}

TEST(GestureTest, SingleTapWaitsForTheDoubleTapToFail) {
  GestureFixture f;
  std::string log;
  auto single = TapGestureRecognizer::make([&](GestureRecognizer&) { log += "1"; });
  auto doubleTap = TapGestureRecognizer::make([&](GestureRecognizer&) { log += "2"; });
  doubleTap->numberOfTapsRequired = 2;
  // Without this link the single tap would fire on the first lift of every double tap. The link
  // goes one way: the double tap does not wait for the single one.
  single->requireToFail(doubleTap);
  f.pad->addGestureRecognizer(single);
  f.pad->addGestureRecognizer(doubleTap);

  f.tree.tap(Point{200, 200});
  EXPECT_EQ(log, "");  // held back while a second tap may come
  f.tree.advance(TapGestureRecognizer::kMaximumTapInterval + 0.01);
  EXPECT_EQ(log, "1");

  f.tree.tap(Point{200, 200});
  f.tree.advance(0.1);
  // The second tap comes 0.1 s later and about 2 points away, so a pair need not hit exactly the
  // same point.
  f.tree.tap(Point{202, 201});
  EXPECT_EQ(log, "12");
  f.tree.advance(1);
  EXPECT_EQ(log, "12");  // the single tap failed when the double one won
}

TEST(GestureTest, LongPressBeginsAfterTheDurationAndTracksMoves) {
  GestureFixture f;
  std::vector<std::string> states;
  auto press = LongPressGestureRecognizer::make(
      [&](GestureRecognizer& g) { states.push_back(stateName(g.state())); });
  f.pad->addGestureRecognizer(press);
  f.tree.touchDown({200, 200});
  // The two steps bracket the press duration: nothing may be reported at 0.4 s, and the press must
  // have begun by 0.6 s, with no touch event in between to trigger it.
  f.tree.advance(0.4);
  EXPECT_TRUE(states.empty());
  f.tree.advance(0.2);
  EXPECT_EQ(states, (std::vector<std::string>{"began"}));
  f.tree.touchMove({230, 200});  // free to move once begun
  f.tree.touchUp({230, 200});
  EXPECT_EQ(states, (std::vector<std::string>{"began", "changed", "ended"}));

  // Moving before the duration fails it.
  states.clear();
  f.tree.advance(1);
  f.tree.touchDown({200, 200});
  f.tree.advance(0.1);
  f.tree.touchMove({220, 200});
  // The finger is still down for more than the press duration, so this shows that the early move
  // of 20 points failed the press for good and did not just delay it.
  f.tree.advance(1);
  f.tree.touchUp({220, 200});
  EXPECT_TRUE(states.empty());
}

TEST(GestureTest, PanReportsTranslationAndReleaseVelocity) {
  GestureFixture f;
  std::vector<std::string> states;
  Point lastTranslation, releaseVelocity;
  auto pan = PanGestureRecognizer::make([&](GestureRecognizer& g) {
    // The cast is valid because this handler is given to a pan recogniser only.
    auto& p = static_cast<PanGestureRecognizer&>(g);
    states.push_back(stateName(g.state()));
    lastTranslation = p.translation(f.pad.get());
    // The velocity is read inside the handler, while the state is still "ended"; the recogniser
    // may be reset once the touch sequence is over.
    if (g.state() == GestureState::ended) releaseVelocity = p.velocity(f.pad.get());
  });
  f.pad->addGestureRecognizer(pan);
  f.tree.drag({150, 200}, {270, 140}, 0.4);
  // At least began, changed and ended. It is an ASSERT because front() and back() on an empty
  // vector are undefined.
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states.front(), "began");
  EXPECT_EQ(states.back(), "ended");
  // Translation counts from the touch-down point, 270 - 150 = 120 and 140 - 200 = -60, so the
  // distance covered before the pan was recognised is not lost.
  EXPECT_NEAR(lastTranslation.x, 120, 1e-9);
  EXPECT_NEAR(lastTranslation.y, -60, 1e-9);
  EXPECT_NEAR(releaseVelocity.x, 300, 1);  // 120 points in 0.4 s
  EXPECT_NEAR(releaseVelocity.y, -150, 1);
  EXPECT_EQ(f.pad->events.front(), 'B');
  EXPECT_EQ(f.pad->events.back(), 'C');  // the view lost the touch when the pan began

  // Stopping before the lift leaves no velocity.
  states.clear();
  f.tree.drag({150, 200}, {250, 200}, 0.2, true);
  EXPECT_EQ(states.back(), "ended");
  // The variable still held about 300 from the first drag, so a zero here also proves that the
  // handler wrote it again.
  EXPECT_NEAR(releaseVelocity.x, 0, 1e-9);

  // Below the hysteresis nothing begins.
  states.clear();
  // Five points in all, too short a way for a pan to begin.
  f.tree.drag({150, 200}, {155, 200}, 0.2);
  EXPECT_TRUE(states.empty());
}

TEST(GestureTest, PinchScalesWithTheDistanceBetweenTwoFingers) {
  GestureFixture f;
  double scale = 0;
  GestureState last = GestureState::possible;
  auto pinch = PinchGestureRecognizer::make([&](GestureRecognizer& g) {
    scale = static_cast<PinchGestureRecognizer&>(g).scale;
    last = g.state();
  });
  f.pad->addGestureRecognizer(pinch);
  // The second argument tells the fingers apart. They start 40 points apart and end 80 apart, so
  // the scale is 80 / 40 = 2.
  f.tree.touchDown({180, 200}, 1);
  f.tree.touchDown({220, 200}, 2);
  f.tree.advance(0.05);
  f.tree.touchMove({160, 200}, 1);
  f.tree.touchMove({240, 200}, 2);
  EXPECT_NEAR(scale, 2, 1e-9);
  // One finger lifted is enough to end the pinch, though the other is still down.
  f.tree.touchUp({240, 200}, 2);
  EXPECT_EQ(last, GestureState::ended);
  f.tree.touchUp({160, 200}, 1);
}

TEST(GestureTest, ControlsKeepTapsFromAncestorRecognisers) {
  ViewTree tree{{400, 400}};
  auto card = View::make({0, 0, 400, 400});
  auto button = Button::make();
  button->setFrame({50, 50, 100, 44});
  button->setTitle("Start");
  card->addSubview(button);
  tree.add(card);
  int cardTaps = 0, presses = 0, downs = 0;
  card->addGestureRecognizer(TapGestureRecognizer::make([&](GestureRecognizer&) { ++cardTaps; }));
  button->addAction(control_event::touchUpInside, [&](Control&) { ++presses; });
  button->addAction(control_event::touchDown, [&](Control&) { ++downs; });
  tree.tap(*button);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(downs, 1);
  // The button lies inside the card, so without the rule for controls this tap would count for
  // both.
  EXPECT_EQ(cardTaps, 0);
  tree.advance(1);
  // The button covers x 50 to 150 and y 50 to 94, so this point is on the bare card and shows that
  // its recogniser does work.
  tree.tap(Point{300, 300});
  EXPECT_EQ(cardTaps, 1);

  // A recogniser on the control itself does take the tap.
  int own = 0;
  button->addGestureRecognizer(TapGestureRecognizer::make([&](GestureRecognizer&) { ++own; }));
  tree.advance(1);
  tree.tap(*button);
  EXPECT_EQ(own, 1);
  EXPECT_EQ(presses, 1);  // its touches were cancelled
}

TEST(ControlTest, TouchUpInsideOutsideAndHighlight) {
  ViewTree tree{{400, 400}};
  auto button = Button::make(ButtonType::system);
  button->setFrame({100, 100, 80, 40});
  tree.add(button);
  std::string events;
  button->addAction(control_event::touchUpInside, [&](Control&) { events += "in "; });
  button->addAction(control_event::touchUpOutside, [&](Control&) { events += "out "; });
  button->addAction(control_event::touchDragExit, [&](Control&) { events += "exit "; });
  tree.touchDown({140, 120});
  EXPECT_TRUE(button->isHighlighted());
  EXPECT_EQ(button->state(), control_state::highlighted);
  tree.touchMove({200, 120});  // still within the slack
  EXPECT_TRUE(button->isHighlighted());
  // The button's right edge is at x 180. The move to 200 was 20 points outside and kept the
  // highlight; this one is 120 points outside and loses it.
  tree.touchMove({300, 120});
  EXPECT_FALSE(button->isHighlighted());
  tree.touchUp({300, 120});
  EXPECT_EQ(events, "exit out ");
  button->setEnabled(false);
  tree.advance(1);
  tree.tap(*button);
  // A disabled button adds nothing to the log, not even for a tap right on it.
  EXPECT_EQ(events, "exit out ");
  EXPECT_EQ(button->state(), control_state::disabled);
}

TEST(ControlTest, SwitchTogglesAndReportsValueChanged) {
  ViewTree tree{{400, 400}};
  auto sw = Switch::make();
  sw->setFrame({10, 10, 100, 100});
  // The switch keeps its own size whatever frame it is given; only the origin is taken from the
  // frame.
  EXPECT_EQ(sw->frame().size, (Size{51, 31}));
  tree.add(sw);
  std::vector<bool> values;
  sw->addAction(control_event::valueChanged,
                [&](Control& c) { values.push_back(static_cast<Switch&>(c).isOn()); });
  tree.tap(*sw);
  tree.advance(1);
  tree.tap(*sw);
  EXPECT_EQ(values, (std::vector<bool>{true, false}));
  sw->setOn(true);  // in code: no event
  EXPECT_EQ(values.size(), 2u);
}

}  // namespace
}  // namespace views
