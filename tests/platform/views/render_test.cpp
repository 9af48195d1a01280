#include "platform/views/render.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

#include "platform/core/clock.h"
#include "platform/graphics/image.h"
#include "platform/views/shape_layer.h"

namespace views {
namespace {

constexpr double kPi = std::numbers::pi;

// Channels within a tolerance: antialiasing and Cairo's rounding leave a unit or two.
::testing::AssertionResult near(const Color& got, const Color& want, double tol = 0.02) {
  if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol &&
      std::abs(got.b - want.b) <= tol && std::abs(got.a - want.a) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got.describe() << " != " << want.describe();
}

std::shared_ptr<Layer> canvas(Size size) {
  auto root = Layer::make();
  root->setFrame({{0, 0}, size});
  root->setBackgroundColor(Color::white());
  return root;
}

TEST(RenderTest, RoundedRectangleWithBorder) {
  auto root = canvas({100, 100});
  auto card = Layer::make();
  card->setFrame({10, 10, 80, 60});
  card->setBackgroundColor(Color::red());
  card->setCornerRadius(20);
  card->setBorderWidth(4);
  card->setBorderColor(Color::blue());
  root->addSublayer(card);
  Renderer r;
  const gfx::Bitmap& b = r.render(*root, 2);
  EXPECT_EQ(b.pixelWidth(), 200);
  struct Probe {
    Point at;
    Color want;
  };
  const Probe probes[] = {
      {{50, 40}, Color::red()},     // inside
      {{50, 11}, Color::blue()},    // the top border
      {{88.5, 40}, Color::blue()},  // the right border
      {{12, 12}, Color::white()},   // cut away by the corner
      {{50, 5}, Color::white()},    // outside
      {{50, 15}, Color::red()},     // just inside the border
  };
  for (const Probe& p : probes)
    EXPECT_TRUE(near(b.colorAt(p.at), p.want)) << p.at.x << "," << p.at.y;
}

TEST(RenderTest, AVectorPictureStretchesFillsOrFitsAsItsGravitySays) {
  // A square picture, its left half black, in a layer twice as wide as high.
  ImageRef picture = gfx::Image::fromSVGData(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
      R"(<rect x="0" y="0" width="12" height="24" fill="#000000"/></svg>)");
  ASSERT_TRUE(picture);
  struct Case {
    ContentsGravity gravity;
    Color leftEdge, leftOfCentre, rightOfCentre;
  };
  const Case cases[] = {
      // Stretched over the whole layer: its left half is the layer's.
      {ContentsGravity::resize, Color::black(), Color::black(), Color::white()},
      // Scaled to the width and cropped top and bottom: the same halves.
      {ContentsGravity::resizeAspectFill, Color::black(), Color::black(), Color::white()},
      // Scaled to the height, with bands at the sides.
      {ContentsGravity::resizeAspect, Color::white(), Color::black(), Color::white()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.gravity));
    auto root = canvas({48, 24});
    auto layer = Layer::make();
    layer->setFrame({0, 0, 48, 24});
    layer->setMasksToBounds(true);
    layer->setContents(picture);
    layer->setContentsGravity(c.gravity);
    root->addSublayer(layer);
    Renderer r;
    const gfx::Bitmap& b = r.render(*root, 2);
    EXPECT_TRUE(near(b.colorAt({2, 12}), c.leftEdge));
    EXPECT_TRUE(near(b.colorAt({20, 12}), c.leftOfCentre));
    EXPECT_TRUE(near(b.colorAt({28, 12}), c.rightOfCentre));
    EXPECT_TRUE(near(b.colorAt({46, 2}), Color::white()));
  }
}

TEST(RenderTest, GradientRunsBetweenUnitPoints) {
  auto root = canvas({100, 20});
  auto g = GradientLayer::make();
  g->setFrame({0, 0, 100, 20});
  g->setColors({Color::red(), Color::blue()});
  g->setStartPoint({0, 0.5});
  g->setEndPoint({1, 0.5});
  root->addSublayer(g);
  Renderer renderer1;
  const gfx::Bitmap& b = renderer1.render(*root, 1);
  EXPECT_TRUE(near(b.colorAt({0.5, 10}), Color::red(), 0.03));
  EXPECT_TRUE(near(b.colorAt({99.5, 10}), Color::blue(), 0.03));
  EXPECT_TRUE(near(b.colorAt({50, 10}), Color(0.5, 0, 0.5, 1), 0.03));
  // Stops at uneven locations.
  g->setLocations({0.8, 1});
  Renderer again;
  const gfx::Bitmap& c = again.render(*root, 1);
  EXPECT_TRUE(near(c.colorAt({50, 10}), Color::red(), 0.03));
  EXPECT_TRUE(near(c.colorAt({90, 10}), Color(0.5, 0, 0.5, 1), 0.05));
}

TEST(RenderTest, MaskLimitsTheLayerToItsAlpha) {
  auto root = canvas({100, 100});
  auto filled = Layer::make();
  filled->setFrame({0, 0, 100, 100});
  filled->setBackgroundColor(Color::green());
  auto circle = ShapeLayer::make();
  circle->setFrame({0, 0, 100, 100});
  circle->setPath(Path::ellipse({25, 25, 50, 50}));
  circle->setFillColor(Color::black());
  filled->setMask(circle);
  root->addSublayer(filled);
  Renderer renderer2;
  const gfx::Bitmap& b = renderer2.render(*root, 2);
  EXPECT_TRUE(near(b.colorAt({50, 50}), Color::green()));
  EXPECT_TRUE(near(b.colorAt({10, 10}), Color::white()));
  EXPECT_TRUE(near(b.colorAt({27, 27}), Color::white()));  // outside the circle, inside its box
}

TEST(RenderTest, StrokeStartAndEndTrimTheOutline) {
  // A ring from the left over the top to the right, stroked only between 0.25 and 0.5 of its
  // length: from the upper left to the top.
  auto root = canvas({100, 100});
  auto ring = ShapeLayer::make();
  ring->setFrame({0, 0, 100, 100});
  ring->setPath(Path::arc({50, 50}, 40, kPi, 2 * kPi, true));
  ring->setFillColor(std::nullopt);
  ring->setStrokeColor(Color::black());
  ring->setLineWidth(6);
  ring->setStrokeStart(0.25);
  ring->setStrokeEnd(0.5);
  root->addSublayer(ring);
  Renderer renderer3;
  const gfx::Bitmap& b = renderer3.render(*root, 2);
  auto onRing = [](double angle) {
    return Point{50 + 40 * std::cos(angle), 50 + 40 * std::sin(angle)};
  };
  EXPECT_TRUE(near(b.colorAt(onRing(kPi * 1.375)), Color::black()));  // between the two
  EXPECT_TRUE(near(b.colorAt(onRing(kPi * 1.1)), Color::white()));    // before the start
  EXPECT_TRUE(near(b.colorAt(onRing(kPi * 1.7)), Color::white()));    // after the end

  ring->setStrokeEnd(1.7);  // clamped
  EXPECT_EQ(ring->strokeEnd(), 1);
  ring->setStrokeStart(-3);
  EXPECT_EQ(ring->strokeStart(), 0);
}

TEST(RenderTest, ShadowFallsBelowAndFadesOut) {
  auto root = canvas({120, 120});
  auto card = Layer::make();
  card->setFrame({30, 30, 60, 60});
  card->setBackgroundColor(Color::white());
  card->setShadowOpacity(1);
  card->setShadowRadius(4);
  card->setShadowOffset({0, 8});
  root->addSublayer(card);
  Renderer renderer4;
  const gfx::Bitmap& b = renderer4.render(*root, 2);
  Color below = b.colorAt({60, 93});
  Color above = b.colorAt({60, 27});
  Color far = b.colorAt({60, 115});
  EXPECT_LT(below.r, 0.6);      // dark under the card
  EXPECT_GT(above.r, below.r);  // offset downwards
  EXPECT_TRUE(near(far, Color::white()));
  EXPECT_TRUE(near(b.colorAt({60, 60}), Color::white()));  // the card covers its own shadow
}

TEST(RenderTest, OpacityHiddenAndTransformsApplyToSubtrees) {
  auto root = canvas({100, 100});
  auto group = Layer::make();
  group->setFrame({0, 0, 100, 100});
  group->setOpacity(0.5);
  auto a = Layer::make();
  a->setFrame({0, 0, 60, 100});
  a->setBackgroundColor(Color::black());
  auto c = Layer::make();
  c->setFrame({40, 0, 60, 100});
  c->setBackgroundColor(Color::black());
  group->addSublayer(a);
  group->addSublayer(c);
  root->addSublayer(group);
  auto hidden = Layer::make();
  hidden->setFrame({0, 0, 100, 100});
  hidden->setBackgroundColor(Color::red());
  hidden->setHidden(true);
  root->addSublayer(hidden);
  Renderer renderer5;
  const gfx::Bitmap& b = renderer5.render(*root, 1);
  // Group opacity: the overlap is no darker than the rest.
  EXPECT_TRUE(near(b.colorAt({50, 50}), b.colorAt({10, 50})));
  EXPECT_TRUE(near(b.colorAt({50, 50}), Color::white(0.5), 0.03));

  // A quarter turn about the centre moves a bar along the top to the right side.
  auto root2 = canvas({100, 100});
  auto bar = Layer::make();
  bar->setFrame({0, 0, 100, 100});
  auto top = Layer::make();
  top->setFrame({0, 0, 100, 10});
  top->setBackgroundColor(Color::black());
  bar->addSublayer(top);
  bar->setTransform(AffineTransform::rotation(kPi / 2));
  root2->addSublayer(bar);
  Renderer renderer6;
  const gfx::Bitmap& t = renderer6.render(*root2, 1);
  EXPECT_TRUE(near(t.colorAt({95, 50}), Color::black()));
  EXPECT_TRUE(near(t.colorAt({50, 5}), Color::white()));
}

// Fills a share of its layer's width from the left.
class PartFill final : public LayerDelegate {
 public:
  double share = 1;
  void drawLayer(Layer& layer, gfx::GraphicsContext& ctx) override {
    ctx.setFillColor(Color::red());
    Rect b = layer.bounds();
    ctx.fill(Rect{b.x(), b.y(), b.width() * share, b.height()});
  }
};

TEST(RenderTest, ARedrawnBackingStoreKeepsNothingOfTheLastDrawing) {
  auto root = canvas({100, 20});
  auto drawn = Layer::make();
  drawn->setFrame({0, 0, 100, 20});
  auto fill = std::make_shared<PartFill>();
  drawn->setDelegate(fill);
  root->addSublayer(drawn);
  Renderer r;
  EXPECT_TRUE(near(r.render(*root, 2).colorAt({90, 10}), Color::red()));

  // Drawn again at the same size, into the same store: the right half shows what lies below.
  fill->share = 0.5;
  drawn->setNeedsDisplay();
  const gfx::Bitmap& same = r.render(*root, 2);
  EXPECT_TRUE(near(same.colorAt({25, 10}), Color::red()));
  EXPECT_TRUE(near(same.colorAt({75, 10}), Color::white()));

  // At a new size, into a new store.
  fill->share = 0.25;
  drawn->setFrame({0, 0, 80, 20});
  const gfx::Bitmap& resized = r.render(*root, 3);
  EXPECT_TRUE(near(resized.colorAt({10, 10}), Color::red()));
  EXPECT_TRUE(near(resized.colorAt({40, 10}), Color::white()));
}

}  // namespace
}  // namespace views
