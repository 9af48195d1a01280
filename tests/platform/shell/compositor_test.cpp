#include "platform/shell/compositor.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/views/application.h"
#include "platform/views/device_profile.h"
#include "platform/views/window.h"

namespace shell {
namespace {

using namespace views;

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
  core::VirtualClockScope clock;
};

TEST_F(CompositorTest, AScreenshotShowsEveryVisibleWindowInFrontToBackOrder) {
  const Color red = Color::rgb255(220, 20, 20), blue = Color::rgb255(20, 20, 220),
              green = Color::rgb255(20, 200, 20);
  auto main = coloured(Screen::main().bounds(), red);
  auto banner = coloured({0, 0, 402, 100}, blue);
  auto hidden = coloured({0, 700, 402, 100}, green);
  main->makeKeyAndVisible();
  banner->makeKeyAndVisible();
  Compositor compositor;
  const gfx::Bitmap& shot = compositor.render(2);
  EXPECT_EQ(shot.pixelWidth(), 804);
  EXPECT_EQ(shot.pixelHeight(), 1748);
  EXPECT_EQ(shot.colorAt({200, 50}), blue);
  EXPECT_EQ(shot.colorAt({200, 500}), red);
  EXPECT_EQ(shot.colorAt({200, 750}), red);  // the hidden window is not drawn

  // The main window brought forward covers the banner; a higher level wins again.
  main->makeKeyAndVisible();
  EXPECT_EQ(compositor.render(2).colorAt({200, 50}), red);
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
  for (int scale : {3, 1, 2}) {
    SCOPED_TRACE(scale);
    const gfx::Bitmap& shot = compositor.render(scale);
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
    for (int y = 0; y < 874 * scale; y += 109 * scale) {
      auto px = reinterpret_cast<const std::uint32_t*>(data + y * stride)[200 * scale] & 0xFFFFFF;
      EXPECT_EQ(px, y < 100 * scale ? 0xFA8001u : 0x0C2238u) << "row " << y;
    }
    cairo_surface_destroy(read);
    std::filesystem::remove(path);
  }
  const gfx::Bitmap& shot = compositor.bitmap();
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
  ASSERT_TRUE(writeScreenshot(compositor.render(2), path.string()));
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
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"seen.png", "shot.png"}));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace shell
