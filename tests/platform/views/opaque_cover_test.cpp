// Leaving out what a full-screen opaque layer overwrites must not change a single pixel: each
// scene is drawn whole and drawn with the cover's skipping, and the two bitmaps compared byte by
// byte.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/graphics/bitmap.h"
#include "platform/views/render.h"
#include "platform/views/shape_layer.h"
#include "platform/views/testing/counting_layer.h"

namespace views {
namespace {

constexpr Size kScreen{120, 200};
constexpr double kScale = 3;

using views::testing::CountingLayer;

std::shared_ptr<Layer> layer(const Rect& frame, const Color& background) {
  auto l = Layer::make();
  l->setFrame(frame);
  l->setBackgroundColor(background);
  return l;
}

// Three trees drawn back to front, like windows: something beneath, a container holding the
// layer that may cover the screen, and a banner in front.
struct Scene {
  Scene() {
    // Not quite opaque: only the container's cover can cover the screen.
    beneath = layer({{0, 0}, kScreen}, Color{0.1, 0.5, 0.8, 0.9});
    counting = std::make_shared<CountingLayer>();
    counting->setFrame({10, 10, 60, 60});
    counting->setShadowOpacity(0.5);
    counting->setShadowRadius(4);
    beneath->addSublayer(counting);
    auto ring = ShapeLayer::make();
    ring->setFrame({20, 90, 80, 80});
    ring->setPath(Path::ellipse({0, 0, 80, 80}));
    ring->setStrokeColor(Color::rgb255(250, 200, 0));
    ring->setFillColor(std::nullopt);
    ring->setLineWidth(7);
    beneath->addSublayer(ring);

    // A translucent container with a shadow and a border: it never covers by itself, and its
    // border, drawn after what it holds, shows over the cover.
    container = layer({{0, 0}, kScreen}, Color{0.2, 0.8, 0.2, 0.5});
    container->setBorderWidth(3);
    container->setBorderColor(Color::rgb255(200, 0, 200));
    container->setShadowOpacity(0.8);
    cover = layer({{0, 0}, kScreen}, Color::rgb255(246, 246, 246));
    container->addSublayer(cover);
    auto card = layer({12.3, 40.7, 90, 50}, Color::white());
    card->setCornerRadius(9);
    card->setShadowOpacity(0.3);
    cover->addSublayer(card);
    auto after = layer({30, 120, 50, 30}, Color::rgb255(255, 60, 80));
    container->addSublayer(after);

    banner = layer({0, 0, kScreen.width, 24.5}, Color{0, 0, 0, 0.6});
  }
  std::vector<const Layer*> roots() const { return {beneath.get(), container.get(), banner.get()}; }

  std::shared_ptr<Layer> beneath, container, cover, banner;
  std::shared_ptr<CountingLayer> counting;
};

struct Drawn {
  gfx::Bitmap bitmap;
  const Layer* cover = nullptr;
};

// Everything drawn over black, as before any skipping.
gfx::Bitmap drawWhole(const std::vector<const Layer*>& roots) {
  gfx::Bitmap b(kScreen, kScale);
  b.clear(Color::black());
  cairo_t* cr = cairo_create(b.surface());
  cairo_scale(cr, kScale, kScale);
  for (const Layer* root : roots) Renderer::drawLayer(cr, *root);
  cairo_destroy(cr);
  cairo_surface_flush(b.surface());
  return b;
}

// With the skipping; a bitmap left uncleared where a cover is found, and holding a colour no
// scene draws, so that a pixel the cover fails to overwrite shows.
Drawn drawSkipping(const std::vector<const Layer*>& roots) {
  Drawn d{gfx::Bitmap(kScreen, kScale), nullptr};
  d.bitmap.clear(Color::rgb255(1, 254, 3));
  cairo_t* cr = cairo_create(d.bitmap.surface());
  cairo_scale(cr, kScale, kScale);
  d.cover = Renderer::opaqueCover(cr, roots);
  if (d.cover == nullptr) d.bitmap.clear(Color::black());
  Renderer::drawLayers(cr, roots, d.cover);
  cairo_destroy(cr);
  cairo_surface_flush(d.bitmap.surface());
  return d;
}

::testing::AssertionResult samePixels(const gfx::Bitmap& a, const gfx::Bitmap& b) {
  cairo_surface_t* sa = a.surface();
  cairo_surface_t* sb = b.surface();
  const int w = cairo_image_surface_get_width(sa), h = cairo_image_surface_get_height(sa);
  const int stride = cairo_image_surface_get_stride(sa);
  if (w != cairo_image_surface_get_width(sb) || h != cairo_image_surface_get_height(sb))
    return ::testing::AssertionFailure() << "sizes differ";
  const unsigned char* pa = cairo_image_surface_get_data(sa);
  const unsigned char* pb = cairo_image_surface_get_data(sb);
  int differing = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (std::memcmp(pa + y * stride + 4 * x, pb + y * stride + 4 * x, 4) == 0) continue;
      if (differing++ == 0) firstX = x, firstY = y;
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ, the first at (" << firstX
                                       << ", " << firstY << ")";
}

TEST(OpaqueCoverTest, LeavesOutOnlyWhatALayerCoveringEveryPixelWholeOverwrites) {
  core::VirtualClockScope clock;
  struct Case {
    std::string name;
    std::function<void(Scene&)> change;
    bool covered;
  };
  const Case cases[] = {
      {"an opaque square layer the size of the screen", [](Scene&) {}, true},
      {"reaching beyond the screen on every side",
       [](Scene& s) { s.cover->setFrame({-7, -9.5, kScreen.width + 20, kScreen.height + 30}); },
       true},
      {"clipped by a container that holds the whole screen",
       [](Scene& s) {
         s.container->setFrame({-1, -1, kScreen.width + 2, kScreen.height + 2});
         s.container->setMasksToBounds(true);
         s.cover->setFrame(s.container->bounds());
       },
       true},
      {"an edge a tenth of a point inside the screen",
       [](Scene& s) { s.cover->setFrame({0.1, 0, kScreen.width, kScreen.height}); }, false},
      {"a background not quite opaque",
       [](Scene& s) { s.cover->setBackgroundColor(Color{0.9, 0.9, 0.9, 0.99}); }, false},
      {"rounded corners", [](Scene& s) { s.cover->setCornerRadius(4); }, false},
      {"inside a translucent group", [](Scene& s) { s.container->setOpacity(0.7); }, false},
      {"clipped by a smaller container",
       [](Scene& s) {
         s.container->setFrame({0, 0, kScreen.width, kScreen.height - 10});
         s.container->setMasksToBounds(true);
       },
       false},
      {"scaled down",
       [](Scene& s) { s.cover->setTransform(AffineTransform::scale(0.9, 0.9)); }, false},
      {"turned a quarter", [](Scene& s) { s.cover->setTransform(AffineTransform::rotation(1.5707963267948966)); },
       false},
      {"hidden", [](Scene& s) { s.cover->setHidden(true); }, false},
      {"with a mask",
       [](Scene& s) { s.cover->setMask(layer({0, 0, 60, 60}, Color::black())); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    // As a view's layer changes: at once, with no implicit animation.
    Transaction::begin();
    Transaction::setDisableActions(true);
    c.change(scene);
    Transaction::commit();
    const gfx::Bitmap whole = drawWhole(scene.roots());
    scene.counting->drawn = 0;
    const Drawn skipped = drawSkipping(scene.roots());
    EXPECT_EQ(skipped.cover != nullptr, c.covered);
    if (c.covered) {
      EXPECT_EQ(skipped.cover, scene.cover.get());
      EXPECT_EQ(scene.counting->drawn, 0) << "what lies beneath the cover was drawn";
    } else {
      EXPECT_EQ(scene.counting->drawn, 1);
    }
    EXPECT_TRUE(samePixels(skipped.bitmap, whole));
  }
}

TEST(OpaqueCoverTest, TheLastCoverInDrawingOrderIsTheOneThatCounts) {
  core::VirtualClockScope clock;
  Scene scene;
  // The tree beneath has its own full-screen background; the container's cover comes later.
  scene.beneath->setBackgroundColor(Color::rgb255(10, 10, 10));
  Drawn d = drawSkipping(scene.roots());
  EXPECT_EQ(d.cover, scene.cover.get());
  // An animated layer is drawn as it stands at the moment, not as its model says: no cover is
  // taken at it or below it, and the one beneath counts again.
  auto fade = BasicAnimation::make("opacity");
  fade->fromValue = 0.0;
  fade->toValue = 1.0;
  fade->duration = 1;
  scene.container->addAnimation(fade, "fade");
  clock.advance(0.5);
  d = drawSkipping(scene.roots());
  EXPECT_EQ(d.cover, scene.beneath.get());
  EXPECT_TRUE(samePixels(d.bitmap, drawWhole(scene.roots())));
}

TEST(OpaqueCoverTest, OnlyWhatShowsAboveTheCoverCanChangeTheScreenByItself) {
  core::VirtualClockScope clock;
  Scene scene;
  const Layer* cover = scene.cover.get();
  EXPECT_FALSE(Renderer::changesByItself(scene.roots(), cover));

  auto spin = BasicAnimation::make("transform.rotation.z");
  spin->fromValue = 0.0;
  spin->toValue = 3.0;
  spin->duration = 2;
  spin->fillMode = FillMode::forwards;
  spin->removedOnCompletion = false;
  // Beneath the cover it does not show.
  scene.counting->addAnimation(spin, "spin");
  EXPECT_TRUE(Renderer::changesByItself(scene.roots(), nullptr));
  EXPECT_FALSE(Renderer::changesByItself(scene.roots(), cover));
  // Above it, it does, until it ends; kept after its end, it shows the same from then on.
  scene.banner->addAnimation(spin, "spin");
  EXPECT_TRUE(Renderer::changesByItself(scene.roots(), cover));
  clock.advance(2.5);
  EXPECT_TRUE(scene.banner->hasAnimations());
  EXPECT_FALSE(Renderer::changesByItself(scene.roots(), cover));
}

}  // namespace
}  // namespace views
