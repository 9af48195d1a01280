#include "platform/graphics/image.h"
#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_context.h"

namespace gfx {
namespace {

const char* kHeartSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
    R"(<rect x="0" y="0" width="12" height="24" fill="#000000"/></svg>)";

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / "graphics_assets" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_ / "icons");
    std::ofstream(dir_ / "icons" / "half.svg") << kHeartSvg;
    Bitmap b({2, 1}, 2);
    b.clear(Color::red());
    ASSERT_TRUE(b.writePNG((dir_ / "dot@2x.png").string()));
    Image::setAssetDirectories({dir_.string()});
  }
  void TearDown() override {
    Image::setAssetDirectories({});
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(ImageTest, NamedAssetsFindSvgAndScaledPng) {
  ImageRef svg = Image::named("half");
  ASSERT_TRUE(svg);
  EXPECT_TRUE(svg->isVector());
  EXPECT_EQ(svg->size(), (Size{24, 24}));
  ImageRef png = Image::named("dot");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->scale(), 2);
  EXPECT_EQ(png->size(), (Size{2, 1}));
  EXPECT_EQ(Image::named("dot"), png);  // loaded once
  EXPECT_FALSE(Image::named("missing"));
  EXPECT_FALSE(Image::fromSVGData("<not svg"));
}

TEST_F(ImageTest, TintPaintsOnlyWhereTheImageHasInk) {
  ImageRef tinted = Image::named("half")->withTintColor(Color::blue());
  Bitmap out({24, 24}, 2);
  out.clear(Color::white());
  cairo_t* cr = cairo_create(out.surface());
  cairo_scale(cr, 2, 2);
  tinted->draw(cr, {0, 0, 24, 24});
  cairo_destroy(cr);
  EXPECT_EQ(out.colorAt({6, 12}), Color::blue());    // the ink, recoloured
  EXPECT_EQ(out.colorAt({18, 12}), Color::white());  // no ink, untouched
}

TEST(DeferredImageTest, PaintsOnceWhenFirstNeededAndNeverWhenNotDrawn) {
  int painted = 0;
  auto paintLeftHalfRed = [&painted](cairo_surface_t* s) {
    ++painted;
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(s) / 2.0,
                    cairo_image_surface_get_height(s));
    cairo_fill(cr);
    cairo_destroy(cr);
  };
  ImageRef unseen = Image::deferred(8, 4, 2, paintLeftHalfRed);
  ASSERT_TRUE(unseen);
  EXPECT_EQ(unseen->size(), (Size{4, 2}));
  unseen.reset();
  EXPECT_EQ(painted, 0) << "an image nobody drew was painted";

  ImageRef image = Image::deferred(8, 4, 2, paintLeftHalfRed);
  Bitmap out({4, 2}, 2);
  for (int pass = 0; pass < 2; ++pass) {
    out.clear(Color::white());
    cairo_t* cr = cairo_create(out.surface());
    cairo_scale(cr, 2, 2);
    image->draw(cr, {0, 0, 4, 2});
    cairo_destroy(cr);
  }
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(out.colorAt({0.5, 1}), Color::red());
  EXPECT_EQ(out.colorAt({3.5, 1}), Color::white());  // the unpainted half stays transparent
  // A tinted copy of one not drawn yet has its pixels too.
  ImageRef tinted = Image::deferred(8, 4, 2, paintLeftHalfRed)->withTintColor(Color::blue());
  cairo_t* cr = cairo_create(out.surface());
  cairo_scale(cr, 2, 2);
  tinted->draw(cr, {0, 0, 4, 2});
  cairo_destroy(cr);
  EXPECT_EQ(out.colorAt({0.5, 1}), Color::blue());

  for (auto [w, h] : {std::pair{0, 4}, std::pair{4, -1}, std::pair{9000, 4}})
    EXPECT_FALSE(Image::deferred(w, h, 1, paintLeftHalfRed)) << w << "x" << h;
}

TEST(BitmapTest, ColourImagesAndPixelReads) {
  ImageRef red = Image::withColor(Color::rgb255(255, 0, 0, 0.5));
  EXPECT_EQ(red->size(), (Size{1, 1}));
  Bitmap out({4, 4}, 3);
  EXPECT_EQ(out.pixelWidth(), 12);
  out.clear(Color::black());
  cairo_t* cr = cairo_create(out.surface());
  cairo_scale(cr, 3, 3);
  red->draw(cr, {0, 0, 4, 2});
  cairo_destroy(cr);
  Color top = out.colorAt({1, 1});
  EXPECT_NEAR(top.r, 0.5, 0.01);
  EXPECT_EQ(out.colorAt({1, 3}), Color::black());
  EXPECT_EQ(out.colorAt({-1, 0}), Color::clear());
}

// A reader of the file (another program loading the same picture) sees the old picture or the
// new one whole: a rewrite replaces the file rather than cutting it short where it is.
TEST_F(ImageTest, APictureWrittenAgainReplacesTheFileWhole) {
  const auto path = dir_ / "shot.png";
  Bitmap small({2, 1}, 1);
  small.clear(Color::red());
  ASSERT_TRUE(small.writePNG(path.string()));
  std::filesystem::create_hard_link(path, dir_ / "seen.png");
  Bitmap large({5, 3}, 1);
  large.clear(Color::blue());
  ASSERT_TRUE(large.writePNG(path.string()));
  auto width = [](const std::filesystem::path& file) {
    cairo_surface_t* read = cairo_image_surface_create_from_png(file.c_str());
    const int w = cairo_surface_status(read) == CAIRO_STATUS_SUCCESS
                      ? cairo_image_surface_get_width(read)
                      : 0;
    cairo_surface_destroy(read);
    return w;
  };
  EXPECT_EQ(width(dir_ / "seen.png"), 2);
  EXPECT_EQ(width(path), 5);
  EXPECT_FALSE(large.writePNG((dir_ / "missing" / "x.png").string()));
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 3u) << "dot@2x.png, seen.png and shot.png, nothing else";
}

}  // namespace
}  // namespace gfx
