#include "ui/progress/progress_view.h"
#include "tav_build_paths.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/views/testing/view_tree.h"

namespace {

using gfx::Point;
using gfx::Rect;
constexpr double pi = std::numbers::pi;

std::shared_ptr<VXData> gaugeData() {
  auto data = std::make_shared<VXData>();
  data->startAngle = pi;
  data->endAngle = 0;
  data->realWidth = 262;
  data->lineWidth = 30;
  data->isGradient = true;
  data->colors = {gfx::Color::rgb255(52, 199, 89), gfx::Color::rgb255(255, 204, 0),
                  gfx::Color::rgb255(255, 59, 48)};
  data->locations = {0, 0.5, 1};
  return data;
}

class ProgressTest : public ::testing::Test {
 protected:
  // Built in the documented order: type, dot, data, parent.
  std::shared_ptr<VXProgress> addProgress(VXProgressType type, std::shared_ptr<VXData> data,
                                          Rect frame = {0, 0, 100, 100},
                                          std::shared_ptr<views::View> dot = nullptr) {
    auto progress = VXProgress::make(frame);
    progress->setType(type);
    if (dot) progress->setViewDot(dot);
    progress->setData(std::move(data));
    tree.add(progress);
    tree.layout();
    return progress;
  }

  // What is on screen now.
  static double shownStrokeEnd(const views::ShapeLayer& layer) {
    return static_cast<const views::ShapeLayer&>(*layer.presentation()).strokeEnd();
  }
  static Point shownTip(const views::ShapeLayer& layer) {
    const auto shown = layer.presentation();
    return static_cast<const views::ShapeLayer&>(*shown).strokedPath().currentPoint().value();
  }
  static Point shownPosition(const views::View& view) {
    return view.layer().presentation()->position();
  }
  static Point onArc(Point centre, double radius, double angle) {
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
  }

  static void expectNear(Point actual, Point expected, double tolerance = 0.25) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
  }

  void writePNG(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / "renders" / "ui" / "progress";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(tree.renderPNG((dir / name).string()));
  }

  views::testing::ViewTree tree{{300, 300}};
};

TEST_F(ProgressTest, RingGrowsLinearlyOverTwoSeconds) {
  auto progress = addProgress(VXProgressType::circle, std::make_shared<VXData>());
  const auto& track = progress->viewBottom()->backLayer();
  const auto& stroke = progress->viewCircle()->progressLayer();
  // A grey full circle of radius 48 round (50, 50), starting and ending at the bottom.
  EXPECT_EQ(progress->viewBottom()->radius, 48);
  EXPECT_EQ(track->path()->bounds(), Rect(2, 2, 96, 96));
  EXPECT_EQ(track->strokeColor(), gfx::Color::gray());
  EXPECT_EQ(track->lineCap(), gfx::LineCap::round);
  EXPECT_EQ(track->strokeEnd(), 1);
  expectNear(track->path()->elements().front().p[0], {50, 98}, 1e-9);
  EXPECT_EQ(stroke->strokeColor(), gfx::Color::red());
  EXPECT_EQ(shownStrokeEnd(*stroke), 0);

  progress->setProgress(0.25);
  struct Moment {
    double at;
    double strokeEnd;
  };
  double now = 0;
  for (const Moment m : {Moment{0, 0}, Moment{0.5, 0.0625}, Moment{1, 0.125}, Moment{1.5, 0.1875},
                         Moment{2, 0.25}, Moment{5, 0.25}}) {
    SCOPED_TRACE(m.at);
    tree.advance(m.at - now);
    now = m.at;
    EXPECT_NEAR(shownStrokeEnd(*stroke), m.strokeEnd, 1e-9);
    if (m.at > 0) expectNear(shownTip(*stroke), onArc({50, 50}, 48, pi / 2 + 2 * pi * m.strokeEnd));
  }
  // A quarter turn clockwise from the bottom ends at the left.
  expectNear(shownTip(*stroke), {2, 50});
  EXPECT_EQ(stroke->strokeEnd(), 0.25);
}

TEST_F(ProgressTest, GaugeIsTheUpperHalfAndItsDotEndsWithTheStroke) {
  auto dot = views::View::make({0, 0, 12, 12});
  auto progress = addProgress(VXProgressType::circle, gaugeData(), {0, 0, 262, 262}, dot);
  const auto& circle = progress->viewCircle();
  EXPECT_EQ(circle->radius, 101);
  EXPECT_EQ(progress->viewBottom()->backLayer()->path()->bounds(), Rect(30, 30, 202, 101));
  // The gradient shows through the progress stroke.
  EXPECT_EQ(circle->gradientLayer()->mask(), circle->progressLayer());
  EXPECT_EQ(circle->gradientLayer()->superlayer().get(), &circle->layer());
  EXPECT_EQ(circle->gradientLayer()->startPoint(), Point(0, 0));
  EXPECT_EQ(circle->gradientLayer()->endPoint(), Point(1, 0));
  EXPECT_EQ(dot->superview(), circle);
  EXPECT_EQ(circle->layer().sublayers().back().get(), &dot->layer());
  EXPECT_TRUE(dot->isHidden());

  progress->setProgress(0.5);
  EXPECT_FALSE(dot->isHidden());
  ASSERT_TRUE(dot->layer().animation("pointAnimation"));
  const Point centre{131, 131};
  tree.advance(1);
  expectNear(shownTip(*circle->progressLayer()), onArc(centre, 101, pi * 1.25));
  expectNear(shownPosition(*dot), onArc(centre, 101, pi * 1.25));
  tree.advance(1);
  expectNear(shownTip(*circle->progressLayer()), {131, 30});
  expectNear(shownPosition(*dot), {131, 30});
  // The dot stays where it arrived.
  tree.advance(3);
  expectNear(shownPosition(*dot), {131, 30});
}

TEST_F(ProgressTest, StrokeMovesFromWhereItStandsOverTheFullDuration) {
  auto progress = addProgress(VXProgressType::circle, std::make_shared<VXData>());
  const auto& stroke = progress->viewCircle()->progressLayer();
  progress->setProgress(0.8);
  tree.advance(2.5);
  progress->setProgress(0.3);
  tree.advance(1);
  EXPECT_NEAR(shownStrokeEnd(*stroke), 0.55, 1e-9);
  tree.advance(1);
  EXPECT_NEAR(shownStrokeEnd(*stroke), 0.3, 1e-9);

  // Changed in mid-flight: from what is shown, not from the old target.
  progress->setProgress(0.9);
  tree.advance(1);
  EXPECT_NEAR(shownStrokeEnd(*stroke), 0.6, 1e-9);
  progress->setProgress(0.2);
  tree.advance(1);
  EXPECT_NEAR(shownStrokeEnd(*stroke), 0.4, 1e-9);
}

TEST_F(ProgressTest, ProgressIsKeptWithinZeroAndOne) {
  struct Case {
    double set, kept;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const VXProgressType type :
       {VXProgressType::line, VXProgressType::circle, VXProgressType::lineCircle}) {
    auto progress = addProgress(type, std::make_shared<VXData>());
    for (const Case c : {Case{1.7, 1}, Case{-0.4, 0}, Case{nan, 0}, Case{0.6, 0.6},
                         Case{std::numeric_limits<double>::infinity(), 1}}) {
      SCOPED_TRACE(c.set);
      progress->setProgress(c.set);
      tree.advance(2);
      EXPECT_EQ(progress->progress(), c.kept);
      const views::ShapeLayer& stroke =
          type == VXProgressType::line     ? *progress->lineProgress()->progressLayer()
          : type == VXProgressType::circle ? *progress->viewCircle()->progressLayer()
                                           : *progress->viewLine()->progressLayer();
      EXPECT_EQ(stroke.strokeEnd(), c.kept);
      EXPECT_EQ(shownStrokeEnd(stroke), c.kept);
    }
    progress->removeFromSuperview();
  }
}

TEST_F(ProgressTest, SweepsStayWithinOneTurn) {
  struct Case {
    double start, end, arc, dot;
  };
  const Case cases[] = {
      {pi / 2, pi / 2, 2 * pi, 2 * pi},
      {pi, 0, pi, pi},
      {0, 0, 2 * pi, 2 * pi},
      // End past start: the arc would turn one and a half times.
      {0, pi, 2 * pi, pi},
      // Start far past end: nothing left to turn.
      {5, -3, 0, 0},
      {4, -4, 0, 0},
      {-3, 0.5, 2 * pi, 2 * pi},
  };
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " to " << c.end);
    VXData data;
    data.startAngle = c.start;
    data.endAngle = c.end;
    EXPECT_NEAR(vx_progress::arcSweep(data), c.arc, 1e-12);
    EXPECT_NEAR(vx_progress::dotSweep(data), c.dot, 1e-12);
  }

  // The drawn arc goes round once, not one and a half times.
  auto data = std::make_shared<VXData>();
  data->startAngle = 0;
  data->endAngle = pi;
  auto progress = addProgress(VXProgressType::circle, data);
  EXPECT_NEAR(progress->viewBottom()->backLayer()->path()->length(), 2 * pi * 48, 0.1);
}

TEST_F(ProgressTest, BarRunsAlongTheTopEdgeWithDashes) {
  auto progress = addProgress(VXProgressType::line, std::make_shared<VXData>(), {10, 40, 200, 8});
  const auto& bar = progress->lineProgress();
  EXPECT_EQ(bar->frame(), Rect(0, 0, 200, 8));
  gfx::Path expected;
  expected.moveTo({0, 0});
  expected.lineTo({200, 0});
  for (const auto& layer : {bar->backLayer(), bar->progressLayer()}) {
    EXPECT_EQ(layer->path(), expected);
    EXPECT_EQ(layer->lineDashPattern(), (std::vector<double>{15, 5}));
    EXPECT_EQ(layer->lineCap(), gfx::LineCap::butt);
    EXPECT_EQ(layer->superlayer().get(), &bar->layer());
  }
  EXPECT_EQ(bar->backLayer()->strokeEnd(), 1);
  progress->setProgress(0.5);
  tree.advance(1);
  EXPECT_NEAR(shownStrokeEnd(*bar->progressLayer()), 0.25, 1e-9);
  expectNear(shownTip(*bar->progressLayer()), {50, 0}, 1e-6);
}

TEST_F(ProgressTest, DashedRingHasTrackAndStrokeWithButtEnds) {
  auto progress = addProgress(VXProgressType::lineCircle, std::make_shared<VXData>());
  const auto& ring = progress->viewLine();
  EXPECT_EQ(ring->radius, 48);
  const auto& subs = ring->layer().sublayers();
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0], ring->backLayer());
  EXPECT_EQ(subs[1], ring->progressLayer());
  EXPECT_EQ(ring->progressLayer()->lineDashPattern(), (std::vector<double>{15, 5}));
  EXPECT_EQ(ring->progressLayer()->lineCap(), gfx::LineCap::butt);
  progress->setProgress(1);
  tree.advance(0.5);
  EXPECT_NEAR(shownStrokeEnd(*ring->progressLayer()), 0.25, 1e-9);
}

TEST_F(ProgressTest, SettingTheTypeTakesTheViewOutOfItsParent) {
  auto progress = VXProgress::make({0, 0, 100, 100});
  tree.add(progress);
  progress->setType(VXProgressType::circle);
  EXPECT_FALSE(progress->superview());

  tree.add(progress);
  EXPECT_EQ(progress->superview(), tree.root());
  ASSERT_EQ(progress->subviews().size(), 2u);
  EXPECT_EQ(progress->subviews()[0], progress->viewBottom());
  EXPECT_EQ(progress->subviews()[1], progress->viewCircle());

  // A second type adds its views beside the first one's.
  progress->setType(VXProgressType::line);
  ASSERT_EQ(progress->subviews().size(), 3u);
  EXPECT_EQ(progress->subviews()[2], progress->lineProgress());
}

TEST_F(ProgressTest, LaterDataKeepsTheDrawnStyleButLendsItsDuration) {
  auto progress = addProgress(VXProgressType::circle, std::make_shared<VXData>());
  auto other = std::make_shared<VXData>();
  other->progressColor = gfx::Color::blue();
  other->backColor = gfx::Color::black();
  other->duration = 1;
  progress->setData(other);
  EXPECT_EQ(progress->data(), other);
  EXPECT_EQ(progress->viewCircle()->progressLayer()->strokeColor(), gfx::Color::red());
  EXPECT_EQ(progress->viewBottom()->backLayer()->strokeColor(), gfx::Color::gray());
  progress->setProgress(0.5);
  tree.advance(0.5);
  EXPECT_NEAR(shownStrokeEnd(*progress->viewCircle()->progressLayer()), 0.25, 1e-9);
}

TEST_F(ProgressTest, WithoutTypeOrDataNothingIsDrawn) {
  // Reserved type: track and arc views are there but hold nothing.
  auto reserved = addProgress(VXProgressType::gradient, std::make_shared<VXData>());
  reserved->setProgress(0.5);
  EXPECT_EQ(reserved->subviews().size(), 2u);
  EXPECT_TRUE(reserved->viewBottom()->layer().sublayers().empty());
  EXPECT_TRUE(reserved->viewCircle()->layer().sublayers().empty());

  auto untyped = VXProgress::make({0, 0, 100, 100});
  untyped->setData(std::make_shared<VXData>());
  untyped->setProgress(0.5);
  tree.add(untyped);
  EXPECT_TRUE(untyped->subviews().empty());
  EXPECT_EQ(untyped->progress(), 0.5);

  // A type but no data: the starting style is never applied.
  auto bare = VXProgress::make({0, 0, 100, 100});
  bare->setType(VXProgressType::circle);
  tree.add(bare);
  bare->setProgress(0.5);
  tree.advance(2);
  EXPECT_TRUE(bare->viewBottom()->layer().sublayers().empty());
  EXPECT_TRUE(bare->viewCircle()->layer().sublayers().empty());
}

TEST_F(ProgressTest, DotSetAfterTheDataIsNeverShown) {
  auto progress = addProgress(VXProgressType::circle, std::make_shared<VXData>());
  auto dot = views::View::make({0, 0, 8, 8});
  progress->setViewDot(dot);
  progress->setProgress(0.5);
  tree.advance(2);
  EXPECT_FALSE(dot->superview());
}

// Mid-animation and at rest, for looking at.
TEST_F(ProgressTest, RendersEachViewMidAnimationAndAtRest) {
  tree.root()->setBackgroundColor(gfx::Color::rgb255(246, 246, 246));
  auto barData = std::make_shared<VXData>();
  barData->lineWidth = 4;
  auto bar = addProgress(VXProgressType::line, barData, {40, 30, 220, 4});

  auto ringData = std::make_shared<VXData>();
  ringData->lineWidth = 6;
  auto ring = addProgress(VXProgressType::circle, ringData, {20, 70, 100, 100});

  auto dashedData = std::make_shared<VXData>();
  dashedData->lineWidth = 8;
  dashedData->lineDashPattern = {4, 3};
  dashedData->backColor = gfx::Color::rgb255(220, 220, 228);
  dashedData->progressColor = gfx::Color::rgb255(64, 120, 255);
  auto dashed = addProgress(VXProgressType::lineCircle, dashedData, {170, 70, 100, 100});

  auto dot = views::View::make({0, 0, 16, 16});
  dot->setBackgroundColor(gfx::Color::white());
  dot->layer().setCornerRadius(8);
  dot->layer().setBorderWidth(3);
  dot->layer().setBorderColor(gfx::Color::rgb255(255, 59, 48));
  auto gauge = gaugeData();
  gauge->realWidth = 160;
  gauge->lineWidth = 18;
  gauge->backColor = gfx::Color::rgb255(230, 230, 230);
  auto gaugeView = addProgress(VXProgressType::circle, gauge, {70, 190, 160, 160}, dot);

  bar->setProgress(0.7);
  ring->setProgress(0.75);
  dashed->setProgress(0.6);
  gaugeView->setProgress(0.8);

  using Test = std::function<bool(const gfx::Color&)>;
  const Test red = [](const gfx::Color& c) { return c.r > 0.9 && c.g < 0.2 && c.b < 0.2; };
  const Test grey = [](const gfx::Color& c) {
    return std::abs(c.r - 0.5) < 0.05 && c.g == c.r && c.b == c.r;
  };
  const Test blue = [](const gfx::Color& c) { return c.b > 0.9 && c.r < 0.4; };
  const Test paleTrack = [](const gfx::Color& c) { return c == gfx::Color::rgb255(220, 220, 228); };
  const Test gaugeTrack = [](const gfx::Color& c) {
    return c == gfx::Color::rgb255(230, 230, 230);
  };
  const Test yellow = [](const gfx::Color& c) { return c.r > 0.9 && c.g > 0.6 && c.b < 0.3; };
  const Test green = [](const gfx::Color& c) { return c.g > 0.6 && c.r < 0.5 && c.b < 0.5; };
  const Test white = [](const gfx::Color& c) { return c == gfx::Color::white(); };
  const Test dotBorder = [](const gfx::Color& c) { return c == gfx::Color::rgb255(255, 59, 48); };
  // Where the arcs run, in root points: centre, radius (half the square less the line width).
  const Point ringCentre{70, 120}, dashedCentre{220, 120}, gaugeCentre{150, 270};
  struct Probe {
    const char* what;
    Point at;
    Test shows;
  };
  const auto expectShown = [&](const std::vector<Probe>& probes) {
    const gfx::Bitmap& b = tree.render();
    for (const Probe& p : probes)
      EXPECT_TRUE(views::testing::anyPixelIn(b, {p.at.x - 2.5, p.at.y - 2.5, 5, 5}, p.shows))
          << p.what;
  };

  // Half-way through the two seconds each stroke has covered half of its way.
  tree.advance(1);
  writePNG("progress_mid_animation.png");
  const Point gaugeTipMid = onArc(gaugeCentre, 62, pi + 0.4 * pi);
  expectShown({
      {"bar start", {42, 32}, red},
      {"bar at 45%, not reached yet", {140, 32}, grey},
      {"ring at the left", onArc(ringCentre, 44, pi), red},
      {"ring at the top, not reached yet", onArc(ringCentre, 44, 1.5 * pi), grey},
      {"dashed ring at the bottom left", onArc(dashedCentre, 42, 0.75 * pi), blue},
      {"dashed ring at the top, not reached yet", onArc(dashedCentre, 42, 1.5 * pi), paleTrack},
      {"gauge's green start", onArc(gaugeCentre, 62, pi + 0.05), green},
      {"gauge's top, not reached yet", onArc(gaugeCentre, 62, 1.5 * pi), gaugeTrack},
      {"dot's centre at the tip", gaugeTipMid, white},
      {"dot's red border", gaugeTipMid + Point{6.5, 0}, dotBorder},
  });

  tree.advance(1.5);
  writePNG("progress_at_rest.png");
  const Point gaugeTip = onArc(gaugeCentre, 62, pi + 0.8 * pi);
  expectShown({
      {"bar at 65%", {180, 32}, red},
      {"bar past 70%", {250, 32}, grey},
      {"ring at the top", onArc(ringCentre, 44, 1.5 * pi), red},
      {"ring past three quarters", onArc(ringCentre, 44, 0.25 * pi), grey},
      {"dashed ring at the top", onArc(dashedCentre, 42, 1.5 * pi), blue},
      {"dashed ring past 60%", onArc(dashedCentre, 42, 0.25 * pi), paleTrack},
      {"gauge's yellow middle", onArc(gaugeCentre, 62, 1.5 * pi), yellow},
      {"gauge's track at the right end", onArc(gaugeCentre, 62, 2 * pi - 0.05), gaugeTrack},
      {"dot's centre at the tip", gaugeTip, white},
      {"dot's red border", gaugeTip + Point{6.5, 0}, dotBorder},
  });
}

}  // namespace
