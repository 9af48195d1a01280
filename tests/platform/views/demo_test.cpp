#include <gtest/gtest.h>
#include "tav_build_paths.h"

#include <filesystem>

#include "platform/views/button.h"
#include "platform/views/testing/sample_screen.h"
#include "platform/views/testing/view_tree.h"

namespace views {
namespace {

// Renders the card screen to a PNG for a person to look at, and checks the drawing at a few
// places where a fault would show.
TEST(DemoTest, CardScreenRendersToPng) {
  testing::ViewTree tree({402, 874}, 2);
  testing::SampleScreen screen = testing::buildSampleScreen(tree.root());
  tree.layout();
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "views-demo";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "card_screen.png").string();
  ASSERT_TRUE(tree.renderPNG(path));
  EXPECT_TRUE(std::filesystem::exists(path));
  const gfx::Bitmap& b = tree.render();
  EXPECT_EQ(b.pixelWidth(), 804);
  EXPECT_EQ(b.pixelHeight(), 1748);

  Rect heart = tree.frameInRoot(*screen.heartCard);
  EXPECT_EQ(heart.x(), 16);
  EXPECT_EQ(heart.width(), 370);
  // The card is white inside, the page grey around it, a shadow just below it.
  EXPECT_EQ(b.colorAt({heart.midX(), heart.maxY() - 30}), Color::white());
  Color page = b.colorAt({200, 10});
  EXPECT_NEAR(page.r, 243 / 255.0, 0.01);
  Color shade = b.colorAt({heart.midX(), heart.maxY() + 4});
  EXPECT_LT(shade.r, page.r - 0.01);

  // The gauge: green at its left end; at 68% the right end shows only the grey track.
  Rect ring = tree.frameInRoot(*screen.ring);
  Color leftEnd = b.colorAt({ring.x() + 22, ring.y() + 108});
  EXPECT_GT(leftEnd.g, 0.6);
  EXPECT_LT(leftEnd.r, 0.4);
  Color rightEnd = b.colorAt({ring.x() + 198, ring.y() + 108});
  EXPECT_NEAR(rightEnd.r, 236 / 255.0, 0.02);  // the track only
  // Some pixel of the emoji is coloured (not a grey glyph).
  bool coloured = false;
  for (double x = heart.maxX() - 60; x < heart.maxX() - 10 && !coloured; x += 0.5)
    for (double y = heart.y() + 40; y < heart.y() + 110 && !coloured; y += 0.5) {
      Color c = b.colorAt({x, y});
      coloured = c.r > 0.7 && c.g < 0.4 && c.b < 0.4;
    }
  EXPECT_TRUE(coloured);
  EXPECT_EQ(tree.findByText("Measure now"), screen.button);
}

}  // namespace
}  // namespace views
