#pragma once

#include <memory>

#include "platform/camera/capture_session.h"
#include "platform/views/layer.h"

namespace camera {

// How a preview fits the camera's image into its bounds.
enum class VideoGravity { resize, resizeAspect, resizeAspectFill };

// Shows the newest frame of a session in the layer's bounds (clipped to them), over the layer's
// background; masks and every other layer property apply as usual. Main thread only, like every
// layer; the frame is taken from the session at each render.
class VideoPreviewLayer : public views::Layer {
 public:
  static std::shared_ptr<VideoPreviewLayer> make(const std::shared_ptr<CaptureSession>& session);

  const char* className() const override { return "VideoPreviewLayer"; }

  std::shared_ptr<CaptureSession> session() const { return session_.lock(); }
  void setSession(const std::shared_ptr<CaptureSession>& session) {
    session_ = session;
    noteChange();
  }
  VideoGravity videoGravity() const { return gravity_; }
  void setVideoGravity(VideoGravity gravity) {
    gravity_ = gravity;
    noteChange();
  }

  void renderContent(cairo_t* cr) const override;
  // The session's newest frame is taken at each render.
  bool showsLiveContent() const override { return !session_.expired(); }

 protected:
  std::shared_ptr<views::Layer> cloneProperties() const override;

 private:
  // Held weakly: the session's owner decides how long it runs.
  std::weak_ptr<CaptureSession> session_;
  VideoGravity gravity_ = VideoGravity::resizeAspect;
};

}  // namespace camera
