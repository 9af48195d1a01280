#include "platform/views/animation.h"

#include <gtest/gtest.h>

#include <numbers>

#include "platform/views/button.h"
#include "platform/views/render.h"
#include "platform/views/shape_layer.h"
#include "platform/views/testing/view_tree.h"

namespace views {
namespace {

using testing::ViewTree;
constexpr double pi = std::numbers::pi;

double presented(const Layer& layer, const char* key) {
  return std::get<double>(*layer.presentation()->valueForKey(key));
}

TEST(TimingFunctionTest, CurvesMeetTheirEndsAndShapes) {
  for (const TimingFunction& f :
       {TimingFunction::linear(), TimingFunction::easeIn(), TimingFunction::easeOut(),
        TimingFunction::easeInEaseOut(), TimingFunction::spring(0.5)}) {
    EXPECT_EQ(f.apply(0), 0);
    EXPECT_EQ(f.apply(1), 1);
  }
  EXPECT_NEAR(TimingFunction::linear().apply(0.3), 0.3, 1e-12);
  EXPECT_LT(TimingFunction::easeIn().apply(0.5), 0.5);
  EXPECT_GT(TimingFunction::easeOut().apply(0.5), 0.5);
  EXPECT_NEAR(TimingFunction::easeInEaseOut().apply(0.5), 0.5, 1e-6);
  double peak = 0;
  for (int i = 1; i < 100; ++i) peak = std::max(peak, TimingFunction::spring(0.3).apply(i / 100.0));
  EXPECT_GT(peak, 1.1);  // a loose spring overshoots
  for (int i = 1; i < 100; ++i) EXPECT_LE(TimingFunction::spring(1).apply(i / 100.0), 1.0);
}

TEST(LayerAnimationTest, BasicAnimationValuesAtChosenTimes) {
  ViewTree tree;
  auto ring = ShapeLayer::make();
  tree.root()->layer().addSublayer(ring);
  auto grow = BasicAnimation::make("strokeEnd");
  grow->fromValue = 0.0;
  grow->toValue = 1.0;
  grow->duration = 2;
  {
    Transaction::Scope t;
    Transaction::setDisableActions(true);
    ring->setStrokeEnd(1);
  }
  ring->addAnimation(grow, "grow");
  EXPECT_DOUBLE_EQ(presented(*ring, "strokeEnd"), 0);
  tree.advance(0.5);
  EXPECT_NEAR(presented(*ring, "strokeEnd"), 0.25, 1e-9);
  tree.advance(1.0);
  EXPECT_NEAR(presented(*ring, "strokeEnd"), 0.75, 1e-9);
  tree.advance(0.6);
  EXPECT_TRUE(ring->animationKeys().empty());  // removed on completion
  EXPECT_DOUBLE_EQ(presented(*ring, "strokeEnd"), 1);
}

TEST(LayerAnimationTest, FillModesRepeatsAndReversal) {
  ViewTree tree;
  auto layer = Layer::make();
  tree.root()->layer().addSublayer(layer);
  auto fade = BasicAnimation::make("opacity");
  fade->fromValue = 1.0;
  fade->toValue = 0.0;
  fade->duration = 1;
  fade->beginTime = mediaTime() + 1;  // starts in a second
  fade->fillMode = FillMode::both;
  fade->removedOnCompletion = false;
  fade->repeatCount = 2;
  fade->autoreverses = true;
  layer->addAnimation(fade, "fade");
  EXPECT_DOUBLE_EQ(presented(*layer, "opacity"), 1);  // backwards fill while waiting
  struct Probe {
    double at, opacity;
  };
  // Relative to the start: down over a second, back up, down, back up.
  const Probe probes[] = {{1.25, 0.75}, {2.0, 0.0}, {2.5, 0.5}, {3.25, 0.75}, {4.5, 0.5}};
  double now = 0;
  for (const Probe& p : probes) {
    tree.advance(p.at - now);
    now = p.at;
    EXPECT_NEAR(presented(*layer, "opacity"), p.opacity, 1e-9) << p.at;
  }
  tree.advance(1);
  EXPECT_EQ(layer->animationKeys().size(), 1u);
  EXPECT_NEAR(presented(*layer, "opacity"), 1, 1e-9);  // reversed back at the end, held there
}

TEST(LayerAnimationTest, KeyframesOnSubKeysAndAlongAPath) {
  ViewTree tree;
  auto layer = Layer::make();
  layer->setFrame({0, 0, 10, 10});
  tree.root()->layer().addSublayer(layer);
  auto spin = KeyframeAnimation::make("transform.rotation.z");
  spin->values = {0.0, pi / 2, 2 * pi};
  spin->keyTimes = {0, 0.5, 1};
  spin->duration = 1;
  layer->addAnimation(spin, "spin");
  tree.advance(0.25);
  AffineTransform t = layer->presentation()->transform();
  EXPECT_NEAR(std::atan2(t.b, t.a), pi / 4, 1e-9);
  tree.advance(0.5);  // three quarters: halfway from pi/2 to 2 pi
  t = layer->presentation()->transform();
  EXPECT_NEAR(std::atan2(t.b, t.a), -0.75 * pi, 1e-9);

  auto along = KeyframeAnimation::make("position");
  along->path = Path::arc({100, 100}, 50, 0, pi, true);  // right, down through the bottom, left
  along->duration = 2;
  along->fillMode = FillMode::forwards;
  along->removedOnCompletion = false;
  layer->addAnimation(along, "along");
  tree.advance(1);
  Point mid = layer->presentation()->position();
  EXPECT_NEAR(mid.x, 100, 0.05);
  EXPECT_NEAR(mid.y, 150, 0.05);
  tree.advance(5);
  Point end = layer->presentation()->position();
  EXPECT_NEAR(end.x, 50, 0.05);
  EXPECT_NEAR(end.y, 100, 0.05);
}

// Records delegate calls.
class Recorder : public AnimationDelegate {
 public:
  explicit Recorder(std::string* log, std::string name) : log_(log), name_(std::move(name)) {}
  void animationDidStart(Animation&) override { *log_ += name_ + "+ "; }
  void animationDidStop(Animation&, bool finished) override {
    *log_ += name_ + (finished ? "! " : "x ");
  }

 private:
  std::string* log_;
  std::string name_;
};

TEST(LayerAnimationTest, DelegatesHearStopsInTimeOrderAndReplacementsUnfinished) {
  ViewTree tree;
  std::string log;
  auto a = std::make_shared<Recorder>(&log, "a");
  auto b = std::make_shared<Recorder>(&log, "b");
  auto c = std::make_shared<Recorder>(&log, "c");
  auto layer = Layer::make();
  tree.root()->layer().addSublayer(layer);
  auto make = [](const std::string& key, double duration, std::shared_ptr<AnimationDelegate> d) {
    auto anim = BasicAnimation::make(key);
    anim->toValue = 0.5;
    anim->duration = duration;
    anim->delegate = d;
    return anim;
  };
  layer->addAnimation(make("opacity", 2, a), "o");
  layer->addAnimation(make("cornerRadius", 1, b), "r");
  layer->addAnimation(make("shadowOpacity", 3, c), "s");
  tree.advance(0.5);
  layer->addAnimation(make("opacity", 0.2, a), "o");  // replaces the first
  tree.advance(5);
  EXPECT_EQ(log, "a+ b+ c+ ax a+ a! b! c! ");
}

TEST(ViewAnimationTest, BlocksAnimateFromWhatIsShownWithCurvesAndDelay) {
  ViewTree tree;
  auto v = View::make({0, 0, 100, 100});
  tree.add(v);
  tree.layout();
  bool done = false, finished = false;
  View::animate(
      1, 0.5, {.curve = AnimationCurve::linear},
      [&] {
        v->setFrame({100, 0, 100, 100});
        v->setAlpha(0);
      },
      [&](bool f) {
        done = true;
        finished = f;
      });
  EXPECT_EQ(v->frame().x(), 100);                        // the model moves at once
  EXPECT_EQ(v->layer().presentation()->frame().x(), 0);  // the screen waits out the delay
  tree.advance(1.0);
  EXPECT_NEAR(v->layer().presentation()->frame().x(), 50, 1e-9);
  EXPECT_NEAR(v->layer().presentation()->opacity(), 0.5, 1e-9);
  EXPECT_FALSE(done);
  tree.advance(0.6);
  EXPECT_TRUE(done);
  EXPECT_TRUE(finished);

  // Outside a block, views change at once.
  v->setAlpha(1);
  EXPECT_FALSE(v->layer().hasAnimations());
}

TEST(ViewAnimationTest, CompletionsRunInEndOrderAndInterruptedOnesReportUnfinished) {
  ViewTree tree;
  auto a = View::make({0, 0, 10, 10});
  auto b = View::make({0, 0, 10, 10});
  tree.add(a);
  tree.add(b);
  std::vector<std::string> order;
  View::animate(
      0.3,
      [&] {
        a->setCenter({100, 100});
      },
      [&](bool f) { order.push_back(f ? "a" : "a-"); });
  View::animate(
      0.1, [&] { b->setAlpha(0.2); }, [&](bool f) { order.push_back(f ? "b" : "b-"); });
  View::animate(
      0.2, [] {}, [&](bool f) { order.push_back(f ? "empty" : "empty-"); });
  tree.advance(0.05);
  EXPECT_EQ(order, (std::vector<std::string>{"empty"}));  // nothing to animate: next turn
  View::animate(
      0.1, [&] { b->setAlpha(0.9); }, [&](bool f) { order.push_back(f ? "b2" : "b2-"); });
  tree.advance(1);
  EXPECT_EQ(order, (std::vector<std::string>{"empty", "b-", "b2", "a"}));
  // The replacement started from what was on screen, not from the old model value.
  EXPECT_NEAR(b->alpha(), 0.9, 1e-9);
}

TEST(ViewAnimationTest, SpringEndsOnTargetAndOvershootsOnTheWay) {
  ViewTree tree;
  auto v = View::make({0, 0, 10, 10});
  tree.add(v);
  View::animateWithSpring(1, 0, 0.3, 0, {}, [&] { v->setCenter({105, 5}); });
  double most = 0;
  for (int i = 0; i < 20; ++i) {
    tree.advance(0.05);
    most = std::max(most, v->layer().presentation()->position().x);
  }
  EXPECT_GT(most, 110);
  tree.advance(0.1);
  EXPECT_NEAR(v->layer().presentation()->position().x, 105, 1e-9);
}

TEST(TransactionTest, StandaloneLayersAnimateImplicitlyUnlessDisabled) {
  ViewTree tree;
  auto bar = ShapeLayer::make();
  tree.root()->layer().addSublayer(bar);
  bar->setStrokeEnd(0.0);  // default transaction: a quarter second
  EXPECT_TRUE(bar->animation("strokeEnd"));
  tree.advance(1);
  {
    Transaction::Scope t;
    Transaction::setAnimationDuration(2);
    Transaction::setAnimationTimingFunction(TimingFunction::linear());
    bar->setStrokeEnd(0.5);
  }
  tree.advance(1);
  EXPECT_NEAR(presented(*bar, "strokeEnd"), 0.25, 1e-9);
  // Changing again mid-flight starts from what is shown.
  {
    Transaction::Scope t;
    Transaction::setAnimationDuration(2);
    Transaction::setAnimationTimingFunction(TimingFunction::linear());
    bar->setStrokeEnd(0.05);
  }
  tree.advance(1);
  EXPECT_NEAR(presented(*bar, "strokeEnd"), 0.15, 1e-9);
  tree.advance(2);
  {
    Transaction::Scope t;
    Transaction::setDisableActions(true);
    bar->setStrokeEnd(1);
  }
  EXPECT_FALSE(bar->hasAnimations());
  // A layer outside any tree does not animate; a view's own layer never does implicitly.
  auto loose = ShapeLayer::make();
  loose->setStrokeEnd(0.3);
  EXPECT_FALSE(loose->hasAnimations());
  auto v = View::make();
  tree.add(v);
  v->layer().setOpacity(0.5);
  EXPECT_FALSE(v->layer().hasAnimations());
}

TEST(TransactionTest, CompletionBlockWaitsForItsAnimations) {
  ViewTree tree;
  auto a = Layer::make();
  tree.root()->layer().addSublayer(a);
  int calls = 0;
  {
    Transaction::Scope t;
    Transaction::setAnimationDuration(0.5);
    Transaction::setCompletionBlock([&] { ++calls; });
    a->setOpacity(0.2);
  }
  tree.advance(0.4);
  EXPECT_EQ(calls, 0);
  tree.advance(0.2);
  EXPECT_EQ(calls, 1);
}

TEST(TransitionTest, FadeCrossesFromTheOldLookToTheNew) {
  ViewTree tree({20, 20}, 1);
  auto v = View::make({0, 0, 20, 20});
  v->setBackgroundColor(Color::black());
  tree.add(v);
  tree.render();
  View::transition(v, 1, [&] { v->setBackgroundColor(Color::white()); });
  tree.advance(0.5);
  Color mid = tree.render().colorAt({10, 10});
  EXPECT_NEAR(mid.r, 0.5, 0.05);
  tree.advance(0.6);
  EXPECT_NEAR(tree.render().colorAt({10, 10}).r, 1, 0.01);
}

}  // namespace
}  // namespace views

namespace views {
namespace {

TEST(ViewAnimationTest, TransformBoundsAndBackgroundAnimateInBlocks) {
  testing::ViewTree tree;
  auto v = View::make({0, 0, 100, 100});
  v->setBackgroundColor(Color::black());
  tree.add(v);
  tree.layout();
  View::animate(1, 0, {.curve = AnimationCurve::linear}, [&] {
    v->setTransform(AffineTransform::scale(3, 3));
    v->setBounds({0, 0, 200, 50});
    v->setBackgroundColor(Color::white());
  });
  tree.advance(0.5);
  auto shown = v->layer().presentation();
  EXPECT_NEAR(shown->transform().a, 2, 1e-9);
  EXPECT_NEAR(shown->bounds().width(), 150, 1e-9);
  EXPECT_NEAR(shown->bounds().height(), 75, 1e-9);
  EXPECT_NEAR(shown->backgroundColor().r, 0.5, 1e-9);
  tree.advance(0.6);
  EXPECT_FALSE(v->layer().hasAnimations());
  EXPECT_EQ(v->layer().presentation()->transform(), AffineTransform::scale(3, 3));
}

TEST(LayerAnimationTest, ByValuesScaleAndPosition) {
  testing::ViewTree tree;
  auto layer = Layer::make();
  layer->setFrame({0, 0, 10, 10});
  tree.root()->layer().addSublayer(layer);
  auto pulse = BasicAnimation::make("transform.scale");
  pulse->fromValue = 1.0;
  pulse->toValue = 1.5;
  pulse->duration = 1;
  auto move = BasicAnimation::make("position");
  move->byValue = Point{100, 0};
  move->duration = 2;
  layer->addAnimation(pulse, "pulse");
  layer->addAnimation(move, "move");
  tree.advance(0.5);
  auto shown = layer->presentation();
  EXPECT_NEAR(shown->transform().a, 1.25, 1e-9);
  EXPECT_NEAR(shown->transform().d, 1.25, 1e-9);
  EXPECT_NEAR(shown->position().x, 5 + 25, 1e-9);  // from the model value, by 100 over 2 s
  EXPECT_EQ(layer->position(), (Point{5, 5}));     // the model is untouched
}

TEST(ActivityIndicatorTest, ShowsOnlyWhileAnimatingAndTurnsInSteps) {
  testing::ViewTree tree;
  auto spinner = ActivityIndicator::make(ActivityIndicatorStyle::large);
  tree.add(spinner);
  EXPECT_TRUE(spinner->isHidden());
  EXPECT_EQ(spinner->intrinsicContentSize(), (Size{37, 37}));
  spinner->startAnimating();
  EXPECT_FALSE(spinner->isHidden());
  tree.advance(0.5 / 12);  // within the first step: no turn yet
  AffineTransform t = spinner->layer().presentation()->transform();
  EXPECT_NEAR(std::atan2(t.b, t.a), 0, 1e-9);
  tree.advance(0.25);
  t = spinner->layer().presentation()->transform();
  EXPECT_NEAR(std::atan2(t.b, t.a), 3 * pi / 6, 1e-9);
  spinner->stopAnimating();
  EXPECT_TRUE(spinner->isHidden());
  EXPECT_FALSE(spinner->layer().hasAnimations());
}

}  // namespace
}  // namespace views
