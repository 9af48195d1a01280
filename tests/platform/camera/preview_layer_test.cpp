#include "platform/camera/preview_layer.h"

#include <gtest/gtest.h>

#include "platform/views/render.h"
#include "tests/platform/camera/camera_fixture.h"

namespace camera {
namespace {

class NoFrames : public SampleBufferDelegate {
 public:
  void captureOutput(VideoDataOutput&, const frames::VideoFrame&) override {}
};

class PreviewLayerTest : public testing::CameraFixture {};

TEST_F(PreviewLayerTest, ShowsTheNewestFrameFilledIntoItsBoundsOverItsBackground) {
  auto delegate = std::make_shared<NoFrames>();
  buildSession("synthetic", delegate);
  auto root = views::Layer::make();
  root->setFrame({0, 0, 40, 40});
  auto preview = VideoPreviewLayer::make(session);
  preview->setVideoGravity(VideoGravity::resizeAspectFill);
  preview->setBackgroundColor(views::Color::black());
  preview->setFrame({10, 10, 20, 20});
  root->addSublayer(preview);

  views::Renderer renderer;
  // Before the first frame: the background alone.
  const views::Color before = renderer.render(*root, 1).pixelAt(20, 20);
  EXPECT_LT(before.r, 0.01);

  CameraSystem::shared()->setFingerOn(true);
  session->startRunning();
  step(1);
  const gfx::Bitmap& shown = renderer.render(*root, 1);
  const views::Color centre = shown.pixelAt(20, 20);
  EXPECT_GT(centre.r, 0.7);  // the fingertip's red
  EXPECT_LT(centre.g, 0.3);
  EXPECT_EQ(shown.pixelAt(5, 5).a, 0);  // nothing drawn outside the preview's bounds
  // A 352 x 288 image filled into a square: its sides are cut, the square is covered.
  EXPECT_GT(shown.pixelAt(11, 11).r, 0.7);
  EXPECT_GT(shown.pixelAt(28, 28).r, 0.7);
}

}  // namespace
}  // namespace camera
