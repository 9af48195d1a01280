/*
 * Checks the compositor, which draws the visible windows into one bitmap, and the writer that
 * stores such a bitmap as a PNG file. Many of the tests guard what the compositor keeps between
 * frames: one compositor renders, the layers change, and its next frame must equal that of a new
 * compositor with nothing kept. Others count draws or pixels to show that kept work is really
 * reused. The shared application is reset around each test, and time is virtual, so an animation
 * moves on only when a test advances the clock.
 */
#include "platform/shell/compositor.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/graphics/image.h"
#include "platform/views/application.h"
#include "platform/views/device_profile.h"
#include "platform/views/scroll_view.h"
#include "platform/views/shape_layer.h"
#include "platform/views/testing/counting_layer.h"
#include "platform/views/testing/same_pixels.h"
#include "platform/views/window.h"

namespace shell {
namespace {

using namespace views;

// The colour is on the root view, not on the window. The window stays out of the picture until the
// caller makes it visible, which the tests use to have a hidden one at hand.
std::shared_ptr<Window> coloured(const Rect& frame, const Color& colour) {
  auto w = Window::make(frame);
  auto root = std::make_shared<ViewController>();
  w->setRootViewController(root);
  root->view()->setBackgroundColor(colour);
  return w;
}

struct CompositorTest : ::testing::Test {
  void SetUp() override {
    Application::resetShared();
    DeviceProfile::resetCurrent();
  }
  void TearDown() override { Application::resetShared(); }
  // As a member it is in place before SetUp runs and lasts until after TearDown, so the whole test
  // sees virtual time.
  core::VirtualClockScope clock;
};

TEST_F(CompositorTest, AScreenshotShowsEveryVisibleWindowInFrontToBackOrder) {
  const Color red = Color::rgb255(220, 20, 20), blue = Color::rgb255(20, 20, 220),
              green = Color::rgb255(20, 200, 20);
  auto main = coloured(Screen::main().bounds(), red);
  auto banner = coloured({0, 0, 402, 100}, blue);
  // Never made visible. It covers the height from 700 to 800, where the check at 750 must still
  // find the red of the main window.
  auto hidden = coloured({0, 700, 402, 100}, green);
  main->makeKeyAndVisible();
  banner->makeKeyAndVisible();
  Compositor compositor;
  const gfx::Bitmap& shot = compositor.render(2);
  // The screen is 402 by 874 points, so scale 2 gives 804 by 1748 pixels.
  EXPECT_EQ(shot.pixelWidth(), 804);
  EXPECT_EQ(shot.pixelHeight(), 1748);
  EXPECT_EQ(shot.colorAt({200, 50}), blue);
  EXPECT_EQ(shot.colorAt({200, 500}), red);
  EXPECT_EQ(shot.colorAt({200, 750}), red);  // the hidden window is not drawn

  // The main window brought forward covers the banner; a higher level wins again.
  main->makeKeyAndVisible();
  EXPECT_EQ(compositor.render(2).colorAt({200, 50}), red);
  // The main window was brought forward last, so only the level can put the banner back on top:
  // level counts before order.
  banner->setWindowLevel(window_level::alert);
  EXPECT_EQ(compositor.render(2).colorAt({200, 50}), blue);
  // Nothing visible at all: the screen is black.
  main->setHidden(true);
  banner->setHidden(true);
  EXPECT_EQ(compositor.render(1).colorAt({200, 50}), Color::black());
}

TEST_F(CompositorTest, TheScreenshotFileHoldsExactlyThePixels) {
  auto main = coloured(Screen::main().bounds(), Color::rgb255(12, 34, 56));
  auto banner = coloured({0, 0, 402, 100}, Color::rgb255(250, 128, 1));
  main->makeKeyAndVisible();
  banner->makeKeyAndVisible();
  // One screenshot after another, of other sizes, as a script takes them: what the writer keeps
  // from one to the next must not leak into the next.
  Compositor compositor;
  // The largest picture comes first and a smaller one right after it, so rows or bytes left over
  // from the first would show up in the second.
  for (int scale : {3, 1, 2}) {
    SCOPED_TRACE(scale);
    const gfx::Bitmap& shot = compositor.render(scale);
    // The process number keeps two test runs on one machine from writing the same file.
    auto path = std::filesystem::temp_directory_path() /
                ("compositor_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(writeScreenshot(shot, path.string()));
    cairo_surface_t* read = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(read), 402 * scale);
    EXPECT_EQ(cairo_image_surface_get_height(read), 874 * scale);
    // Every band of rows the writer packs separately comes back: check a row of each eighth.
    int stride = cairo_image_surface_get_stride(read);
    const unsigned char* data = cairo_image_surface_get_data(read);
    // Since 874 is 8 times 109 plus 2, this visits nine rows at each scale, from row 0 to row 872
    // times the scale. Only row 0 lies in the banner; the others are in the main window.
    for (int y = 0; y < 874 * scale; y += 109 * scale) {
      // The stride counts bytes, so it is applied before the cast to 32-bit pixels. The mask drops
      // the top byte, which holds no colour.
      auto px = reinterpret_cast<const std::uint32_t*>(data + y * stride)[200 * scale] & 0xFFFFFF;
      // The expected values are the window colours in hexadecimal: 250, 128, 1 is FA 80 01 and 12,
      // 34, 56 is 0C 22 38.
      EXPECT_EQ(px, y < 100 * scale ? 0xFA8001u : 0x0C2238u) << "row " << y;
    }
    cairo_surface_destroy(read);
    std::filesystem::remove(path);
  }
  const gfx::Bitmap& shot = compositor.bitmap();
  // No directory can be made under /proc, so this write fails whoever runs the test, and the
  // writer has to report it by returning false.
  EXPECT_FALSE(writeScreenshot(shot, "/proc/no/such/dir/x.png"));
}

// Another program may be reading the screenshot a script writes again (two runs of one script
// side by side): the file is replaced, never cut short and rewritten where it is.
TEST_F(CompositorTest, AScreenshotWrittenAgainReplacesTheFileWhole) {
  coloured(Screen::main().bounds(), Color::rgb255(12, 34, 56))->makeKeyAndVisible();
  const auto dir = std::filesystem::temp_directory_path() / "compositor_rewrite";
  std::filesystem::create_directories(dir);
  const auto path = dir / "shot.png";
  Compositor compositor;
  ASSERT_TRUE(writeScreenshot(compositor.render(1), path.string()));
  // What a reader that opened the first picture still has.
  std::filesystem::create_hard_link(path, dir / "seen.png");
  // Both names point at one file until now. Rewriting it in place would change what seen.png shows
  // to 804 pixels as well; replacing it gives shot.png a new file and leaves the old one, 402
  // wide, under the other name.
  ASSERT_TRUE(writeScreenshot(compositor.render(2), path.string()));
  // Gives 0 for a file that cannot be read, which matches neither expected width. Cairo hands back
  // a surface even on failure, so it is destroyed either way.
  auto width = [](const std::filesystem::path& file) {
    cairo_surface_t* read = cairo_image_surface_create_from_png(file.c_str());
    const int w = cairo_surface_status(read) == CAIRO_STATUS_SUCCESS
                      ? cairo_image_surface_get_width(read)
                      : 0;
    cairo_surface_destroy(read);
    return w;
  };
  EXPECT_EQ(width(dir / "seen.png"), 402);
  EXPECT_EQ(width(path), 804);
  // Nothing else is left beside it, also when the write fails.
  EXPECT_FALSE(writeScreenshot(compositor.bitmap(), (dir / "missing" / "x.png").string()));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  // A directory lists its entries in no fixed order, so the names are sorted before the
  // comparison. A temporary file left by the writer would appear as an extra name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"seen.png", "shot.png"}));
  std::filesystem::remove_all(dir);
}

using views::testing::CountingLayer;

// Fills a share of the layer, as a view's custom drawing does.
class ShareFill final : public LayerDelegate {
 public:
  // The part of the width that is filled, from 0 to 1. Changing it tells the layer nothing, so
  // whoever sets it must also call setNeedsDisplay() on the layer.
  double share = 1;
  void drawLayer(Layer& layer, gfx::GraphicsContext& ctx) override {
    ctx.setFillColor(Color::rgb255(250, 120, 0));
    const Rect b = layer.bounds();
    ctx.fill(Rect{b.x(), b.y(), b.width() * share, b.height()});
  }
};

using views::testing::samePixels;

// A screen of the kinds of layers there are: shapes, a gradient, a picture, custom drawing.
struct Screenful {
  // The layers are all placed straight in the root view's layer and kept as members, so that a
  // test can change exactly one of them.
  Screenful() {
    main = coloured(Screen::main().bounds(), Color::rgb255(240, 240, 240));
    main->makeKeyAndVisible();
    Layer& root = main->rootViewController()->view()->layer();
    counting = std::make_shared<CountingLayer>();
    counting->setFrame({10, 10, 40, 40});
    root.addSublayer(counting);
    shape = ShapeLayer::make();
    shape->setFrame({60, 10, 120, 60});
    Path corner;
    corner.moveTo({10, 50});
    corner.lineTo({60, 10});
    corner.lineTo({110, 50});
    shape->setPath(corner);
    shape->setStrokeColor(Color::rgb255(20, 20, 20));
    shape->setFillColor(std::nullopt);
    // A wide stroke on an open, sharply bent line makes a change of cap, join or miter limit
    // visible in the pixels.
    shape->setLineWidth(16);
    root.addSublayer(shape);
    rings = ShapeLayer::make();
    rings->setFrame({300, 90, 60, 60});
    // Two circles with one centre. The even-odd rule leaves the inner one as a hole, while the
    // nonzero rule fills it, since both run the same way round; the fill rule case depends on that
    // difference.
    Path two = Path::ellipse({0, 0, 60, 60});
    two.addPath(Path::ellipse({15, 15, 30, 30}));
    rings->setPath(two);
    rings->setFillColor(Color::rgb255(200, 0, 100));
    root.addSublayer(rings);
    gradient = GradientLayer::make();
    gradient->setFrame({10, 90, 180, 60});
    gradient->setColors({Color::rgb255(255, 0, 0), Color::rgb255(0, 0, 255)});
    root.addSublayer(gradient);
    picture = Layer::make();
    // The place is 90 by 60 and the picture is square, so keeping its proportions gives 60 by 60
    // and not the full width. That is what the gravity case looks for.
    picture->setFrame({200, 10, 90, 60});
    picture->setContents(gfx::Image::fromSVGData(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
        R"(<rect x="0" y="0" width="12" height="24" fill="#102030"/></svg>)"));
    root.addSublayer(picture);
    drawing = Layer::make();
    drawing->setFrame({200, 90, 90, 60});
    drawing->setDelegate(fill);
    root.addSublayer(drawing);
    // Made but not shown; the "a window shown" case brings it up.
    banner = coloured({0, 0, 402, 60}, Color::rgb255(20, 160, 60));
  }
  std::shared_ptr<Window> main, banner;
  std::shared_ptr<CountingLayer> counting;
  std::shared_ptr<ShapeLayer> shape, rings;
  std::shared_ptr<GradientLayer> gradient;
  std::shared_ptr<Layer> picture, drawing;
  // Set by its initializer, so it exists before the constructor's body hands it to the drawing
  // layer, although it is declared last.
  std::shared_ptr<ShareFill> fill = std::make_shared<ShareFill>();
};

TEST_F(CompositorTest, AnUnchangedScreenIsNotDrawnAgain) {
  Screenful screen;
  Compositor compositor;
  compositor.render(2);
  EXPECT_EQ(screen.counting->drawn, 1);
  compositor.render(2);
  compositor.render(2);
  // The first frame drew the layer once, and two more frames of the same screen at the same scale
  // must leave the count there.
  EXPECT_EQ(screen.counting->drawn, 1);
  // Another scale is another picture.
  compositor.render(3);
  EXPECT_EQ(screen.counting->drawn, 2);
  screen.shape->setLineWidth(4);
  compositor.render(3);
  // The shape changed, not the counting layer, yet the count rises: a change anywhere on this
  // screen draws its unchanged layers again too.
  EXPECT_EQ(screen.counting->drawn, 3);
}

TEST_F(CompositorTest, EveryChangeShowsInTheNextFrame) {
  struct Case {
    const char* name;
    std::function<void(Screenful&)> change;
    // What the screen is before the change, when not as made.
    std::function<void(Screenful&)> before = [](Screenful&) {};
  };
  // Where the change alone would not show, the second function prepares the layer: a shadow's
  // outline, for instance, needs a shadow that is not transparent. "A layer added" also takes the
  // gradient away from the root, since a layer has one parent at a time.
  const Case cases[] = {
      {"a background colour", [](Screenful& s) { s.counting->setBackgroundColor(Color::red()); }},
      {"a layer added", [](Screenful& s) { s.counting->addSublayer(s.gradient); }},
      {"a layer removed", [](Screenful& s) { s.gradient->removeFromSuperlayer(); }},
      {"a layer hidden", [](Screenful& s) { s.shape->setHidden(true); }},
      {"rounded corners chosen",
       [](Screenful& s) { s.counting->setMaskedCorners(gfx::kTopLeft); },
       [](Screenful& s) {
         // The choice of corners shows only on a layer that has both a corner radius and a fill.
         s.counting->setCornerRadius(10);
         s.counting->setBackgroundColor(Color::red());
       }},
      {"clipping to the bounds", [](Screenful& s) { s.counting->setMasksToBounds(true); },
       [](Screenful& s) { s.counting->setFrame({10, 10, 12, 12}); }},
      {"a shadow's outline",
       [](Screenful& s) { s.counting->setShadowPath(Path::rect({0, 0, 60, 60})); },
       [](Screenful& s) { s.counting->setShadowOpacity(1); }},
      {"a shape's line cap", [](Screenful& s) { s.shape->setLineCap(gfx::LineCap::round); }},
      {"a shape's dashes", [](Screenful& s) { s.shape->setLineDashPattern({6, 6}); }},
      {"a shape's line join", [](Screenful& s) { s.shape->setLineJoin(gfx::LineJoin::round); }},
      {"a shape's miter limit", [](Screenful& s) { s.shape->setMiterLimit(1); }},
      {"a shape's fill rule",
       [](Screenful& s) { s.rings->setFillRule(gfx::FillRule::evenOdd); }},
      {"a gradient's colours",
       [](Screenful& s) { s.gradient->setColors({Color::white(), Color::black()}); }},
      {"a gradient's stops", [](Screenful& s) { s.gradient->setLocations({0.4, 0.6}); }},
      {"a gradient's kind", [](Screenful& s) { s.gradient->setType(GradientType::radial); }},
      {"a picture taken away", [](Screenful& s) { s.picture->setContents(nullptr); }},
      {"a picture's gravity",
       [](Screenful& s) { s.picture->setContentsGravity(ContentsGravity::resizeAspect); }},
      {"custom drawing made again",
       [](Screenful& s) {
         // The new share reaches the screen only through setNeedsDisplay(); the layer cannot see a
         // change inside its delegate.
         s.fill->share = 0.4;
         s.drawing->setNeedsDisplay();
       }},
      {"a mask", [](Screenful& s) {
         // A mask counts by its opacity and not by its colour, so only the 30 by 30 corner of the
         // gradient under the black square stays visible.
         auto mask = Layer::make();
         mask->setFrame({0, 0, 30, 30});
         mask->setBackgroundColor(Color::black());
         s.gradient->setMask(mask);
       }},
      {"a window shown", [](Screenful& s) { s.banner->makeKeyAndVisible(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole table, so the windows of the case before have to be cleared
    // here.
    Application::resetShared();
    Screenful screen;
    // Without this a changed layer property could start an animation of its own. The clock stands
    // still, so the frame would then show the old value and not the change.
    Transaction::begin();
    Transaction::setDisableActions(true);
    c.before(screen);
    Transaction::commit();
    Compositor compositor;
    // Fills what the compositor keeps, so that the second render has an old frame to reuse by
    // mistake.
    compositor.render(2);
    Transaction::begin();
    Transaction::setDisableActions(true);
    c.change(screen);
    Transaction::commit();
    const gfx::Bitmap& kept = compositor.render(2);
    Compositor fresh;
    // The new compositor has to draw everything, so it shows the change for certain. Had the first
    // one missed it, its frame would still hold the old pixels and the two would differ.
    EXPECT_TRUE(samePixels(kept, fresh.render(2)));
  }
}

TEST_F(CompositorTest, AnAnimationIsDrawnAtEveryFrameUntilItsEnd) {
  Screenful screen;
  Compositor compositor;
  compositor.render(2);
  auto slide = BasicAnimation::make("position");
  slide->fromValue = Point{30, 30};
  slide->toValue = Point{130, 230};
  slide->duration = 1;
  // Together with the next line this holds the layer at its end point, 130, 230, once the second
  // is over, instead of letting it fall back to its own position.
  slide->fillMode = FillMode::forwards;
  slide->removedOnCompletion = false;
  screen.counting->addAnimation(slide, "slide");
  for (double t : {0.0, 0.25, 0.5, 0.99, 1.5}) {
    SCOPED_TRACE(t);
    clock.advance(t == 0 ? 0 : 0.25);
    const gfx::Bitmap& kept = compositor.render(2);
    Compositor fresh;
    EXPECT_TRUE(samePixels(kept, fresh.render(2)));
  }
  // Kept after its end, it shows the same from then on.
  const int drawn = screen.counting->drawn;
  compositor.render(2);
  // An animation that is over but still attached must not count as movement, or the screen would
  // be drawn again at every frame for good.
  EXPECT_EQ(screen.counting->drawn, drawn);
}

// A list under a bar, at the phone's 3 pixels a point: cards with rounded corners and shadows,
// and in them a stroked shape, a turned picture, a gradient under a mask, custom drawing, and
// a card lying partly over another.
struct ScrolledList {
  ScrolledList() {
    main = coloured(Screen::main().bounds(), Color::rgb255(240, 240, 240));
    main->makeKeyAndVisible();
    // The list shows 700 points of a content 3000 high, so there is plenty to scroll in both
    // directions once it is off the top.
    list = ScrollView::make({0, 60, 402, 700});
    list->setBackgroundColor(Color::rgb255(246, 246, 248));
    list->setContentSize({402, 3000});
    main->rootViewController()->view()->addSubview(list);
    for (int i = 0; i < 14; ++i) {
      auto card = Layer::make();
      // The half point puts every second card between pixels: card 1 starts at 226.5 points, which
      // is 679.5 pixels at scale 3. The last card ends at 2942.5, just inside the content.
      card->setFrame({16, 16 + i * 210.5, 370, 190});
      card->setBackgroundColor(Color::white());
      card->setCornerRadius(14);
      // The shadow reaches beyond the card's frame, so redrawing a strip of the list has to take
      // in cards whose frames lie outside that strip.
      card->setShadowOpacity(0.2);
      card->setShadowRadius(8);
      card->setShadowOffset({0, 3});
      auto line = ShapeLayer::make();
      line->setFrame({20, 20, 200, 60});
      Path zig;
      zig.moveTo({0, 50});
      zig.lineTo({70, 5.25});
      zig.lineTo({140, 44.5});
      zig.lineTo({200, 12});
      line->setPath(zig);
      line->setStrokeColor(Color::rgb255(30, 90, 200));
      line->setFillColor(std::nullopt);
      line->setLineWidth(5.5);
      card->addSublayer(line);
      cards.push_back(card);
      list->layer().addSublayer(card);
    }
    picture = Layer::make();
    picture->setFrame({240, 30, 90, 60});
    // A turned picture has edges that follow no pixel row, which makes it a hard case for moving
    // kept pixels about.
    picture->setTransform(AffineTransform::rotation(0.3));
    picture->setContents(gfx::Image::fromSVGData(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
        R"(<circle cx="12" cy="12" r="9" fill="#c02040"/></svg>)"));
    cards[1]->addSublayer(picture);
    // A drawing's picture in a place of no whole number of pixels: made at whole pixels and
    // scaled down into it.
    icon = Layer::make();
    // At scale 3 the size comes to 109.5 by 72.75 pixels.
    icon->setFrame({30.2, 100.4, 36.5, 24.25});
    icon->setContents(gfx::Image::fromSVGData(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="16" viewBox="0 0 24 16">)"
        R"(<path d="M2 14 L12 2 L22 14 Z" fill="#208040"/></svg>)"));
    cards[1]->addSublayer(icon);
    gradient = GradientLayer::make();
    gradient->setFrame({20, 90, 330, 80});
    gradient->setColors({Color::rgb255(255, 120, 0), Color::rgb255(120, 0, 255)});
    auto arc = ShapeLayer::make();
    arc->setFrame({0, 0, 330, 80});
    arc->setPath(Path::ellipse({10, 10, 300, 60}));
    arc->setFillColor(Color::black());
    gradient->setMask(arc);
    // Kept apart from the gradient so that a test can change or animate the mask while the masked
    // layer itself stays untouched.
    mask = arc;
    cards[2]->addSublayer(gradient);
    drawing = Layer::make();
    drawing->setFrame({20, 100, 120, 60});
    drawing->setDelegate(fill);
    cards[0]->addSublayer(drawing);
    over = Layer::make();
    // In the list's coordinates this spans 160 to 250. It covers the last 46 points of card 0,
    // which ends at 206, and the first 23.5 of card 1, which starts at 226.5. It is partly
    // transparent and added after the cards, so a change in either card shows through it.
    over->setFrame({200, 160, 150, 90});
    over->setBackgroundColor(Color::rgb255(40, 200, 120).withAlpha(0.7));
    over->setCornerRadius(20);
    list->layer().addSublayer(over);
  }
  std::shared_ptr<Window> main;
  std::shared_ptr<ScrollView> list;
  std::vector<std::shared_ptr<Layer>> cards;
  std::shared_ptr<Layer> picture, icon, drawing, over;
  std::shared_ptr<GradientLayer> gradient;
  std::shared_ptr<ShapeLayer> mask;
  std::shared_ptr<ShareFill> fill = std::make_shared<ShareFill>();
};

// What a scrolled list keeps of the last frame and moves is what drawing it all shows: every
// frame of a scroll, with or without a change in the list, is the same to the last bit as a
// fresh compose.
TEST_F(CompositorTest, AScrolledListShowsWhatAFreshComposeShows) {
  struct Case {
    const char* name;
    std::function<void(ScrolledList&)> change;
    Point step{0, 20};  // how far each frame scrolls
  };
  // At 3 pixels a point the usual step of 20 moves the picture by 60 whole pixels, while 10.1
  // moves it by 30.3, which no plain shift of pixels can give. A step of 800 is more than the
  // list's 700 points, so nothing of the last frame is left in view to reuse.
  const Case cases[] = {
      {"nothing but the scroll", [](ScrolledList&) {}},
      {"scrolling back up", [](ScrolledList&) {}, {0, -20}},
      {"scrolling sideways", [](ScrolledList&) {}, {7, 0}},
      {"a fraction of a pixel", [](ScrolledList&) {}, {0, 10.1}},
      {"more than a screen", [](ScrolledList&) {}, {0, 800}},
      {"a card's colour",
       [](ScrolledList& l) { l.cards[1]->setBackgroundColor(Color::rgb255(255, 240, 200)); }},
      {"a card moved",
       [](ScrolledList& l) {
         l.cards[0]->setPosition({230, 140});
       }},
      {"a card hidden", [](ScrolledList& l) { l.cards[1]->setHidden(!l.cards[1]->isHidden()); }},
      {"a card taken away", [](ScrolledList& l) { l.cards[0]->removeFromSuperlayer(); }},
      {"a card added",
       [](ScrolledList& l) {
         // Index 1 puts the card among the others and not on top, so the layers after it must be
         // drawn over it again.
         auto card = Layer::make();
         card->setFrame({60, 150, 200, 200});
         card->setBackgroundColor(Color::rgb255(250, 200, 40));
         l.list->layer().insertSublayer(card, 1);
       }},
      {"a card raised above the one over it",
       [](ScrolledList& l) { l.list->layer().addSublayer(l.cards[1]); }},
      {"a layer deep in a card taken away",
       [](ScrolledList& l) { l.picture->removeFromSuperlayer(); }},
      {"a picture turned",
       [](ScrolledList& l) { l.picture->setTransform(AffineTransform::rotation(1)); }},
      {"a mask's shape",
       [](ScrolledList& l) {
         // Only the mask changes here, so the gradient's pixels have to be made again although
         // none of its own properties did.
         l.mask->setPath(Path::ellipse({100, 0, 120, 80}));
       }},
      {"custom drawing made again",
       [](ScrolledList& l) {
         l.fill->share = 0.3;
         l.drawing->setNeedsDisplay();
       }},
      {"the list's background",
       [](ScrolledList& l) { l.list->setBackgroundColor(Color::rgb255(230, 240, 255)); }},
      {"the list moved on the screen",
       [](ScrolledList& l) {
         // Same size and same content, 20 points higher: what is kept of the list has to follow it
         // to its new place, and the strip it leaves has to show the background.
         l.list->setFrame({0, 40, 402, 700});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Application::resetShared();
    ScrolledList screen;
    // Starting below the top leaves room to scroll back: four steps of 20 upwards end at offset
    // 20.
    screen.list->setContentOffset({0, 100});
    Compositor compositor;
    compositor.render(3);
    // Frame 0 only scrolls. Frame 1 scrolls and changes the list in one transaction, so moved
    // pixels and changed ones meet in the same frame. Frames 2 and 3 scroll on, to show that
    // nothing from before the change comes back later.
    for (int frame = 0; frame < 4; ++frame) {
      SCOPED_TRACE(frame);
      Transaction::begin();
      Transaction::setDisableActions(true);
      Point at = screen.list->contentOffset();
      screen.list->setContentOffset({at.x + c.step.x, at.y + c.step.y});
      if (frame == 1) c.change(screen);
      Transaction::commit();
      const gfx::Bitmap& kept = compositor.render(3);
      Compositor fresh;
      // Stops at the first wrong frame, since the later ones build on what that frame kept.
      ASSERT_TRUE(samePixels(kept, fresh.render(3)));
    }
  }
}

TEST_F(CompositorTest, AnAnimationInAScrolledListIsDrawnAtEveryFrame) {
  ScrolledList screen;
  screen.list->setContentOffset({0, 100});
  Compositor compositor;
  compositor.render(3);
  auto spin = BasicAnimation::make("transform.rotation.z");
  spin->fromValue = 0.0;
  spin->toValue = 2.0;
  spin->duration = 1;
  screen.picture->addAnimation(spin, "spin");
  auto fade = BasicAnimation::make("opacity");
  fade->fromValue = 1.0;
  fade->toValue = 0.2;
  fade->duration = 1;
  // The fade runs on the mask, so the gradient changes on the screen while its own layer is at
  // rest. An animation has to be noticed there too, and not only on layers drawn in their own
  // right.
  screen.mask->addAnimation(fade, "fade");
  for (double t : {0.0, 0.25, 0.5, 0.75, 1.25}) {
    SCOPED_TRACE(t);
    clock.advance(t == 0 ? 0 : 0.25);
    // 12 points are 36 whole pixels, so the rest of the list could be moved while the animated
    // parts still have to be drawn anew in the same frame.
    screen.list->setContentOffset({0, screen.list->contentOffset().y + 12});
    const gfx::Bitmap& kept = compositor.render(3);
    Compositor fresh;
    ASSERT_TRUE(samePixels(kept, fresh.render(3)));
  }
}

// A scroll draws again only the rows that came into view; a list no longer drawn lets its pixels
// go.
TEST_F(CompositorTest, AScrollDrawsOnlyWhatCameIntoView) {
  ScrolledList screen;
  // A turned or scaled picture is drawn again at every move.
  screen.picture->removeFromSuperlayer();
  screen.icon->removeFromSuperlayer();
  Compositor compositor;
  compositor.render(3);
  // One entry: the list is the only thing here whose pixels are kept for moving.
  EXPECT_EQ(compositor.keptContent().size(), 1u);
  // The first frame draws the list's whole area: 402 by 700 points at scale 3 is 1206 by 2100
  // pixels.
  EXPECT_EQ(compositor.keptContent().pixelsDrawn(), 1206u * 2100u);
  screen.list->setContentOffset({0, screen.list->contentOffset().y + 10});
  compositor.render(3);
  // The count is for the latest frame and not a running total. Scrolling by 10 points brings 30
  // new pixel rows into view, and only those are drawn.
  EXPECT_EQ(compositor.keptContent().pixelsDrawn(), 1206u * 30u);
  screen.list->setHidden(true);
  compositor.render(3);
  EXPECT_EQ(compositor.keptContent().size(), 0u);
}

}  // namespace
}  // namespace shell
