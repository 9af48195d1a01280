#include "platform/camera/preview_layer.h"

#include <algorithm>

namespace camera {

std::shared_ptr<VideoPreviewLayer> VideoPreviewLayer::make(
    const std::shared_ptr<CaptureSession>& session) {
  auto layer = std::make_shared<VideoPreviewLayer>();
  layer->session_ = session;
  return layer;
}

void VideoPreviewLayer::renderContent(cairo_t* cr) const {
  const auto session = session_.lock();
  if (!session) return;
  const std::shared_ptr<const frames::VideoFrame> frame = session->latestFrame();
  const views::Rect& area = bounds();
  if (!frame || !frame->hasImage() || area.width() <= 0 || area.height() <= 0 ||
      frame->bytesPerRow % 4 != 0) {
    return;
  }
  // BGRA bytes with opaque alpha are Cairo's native 32-bit layout on a little-endian machine.
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      const_cast<unsigned char*>(frame->pixels.data()), CAIRO_FORMAT_RGB24, frame->width,
      frame->height, static_cast<int>(frame->bytesPerRow));
  double sx = area.width() / frame->width;
  double sy = area.height() / frame->height;
  if (gravity_ == VideoGravity::resizeAspectFill) sx = sy = std::max(sx, sy);
  if (gravity_ == VideoGravity::resizeAspect) sx = sy = std::min(sx, sy);
  cairo_save(cr);
  cairo_rectangle(cr, area.x(), area.y(), area.width(), area.height());
  cairo_clip(cr);
  cairo_translate(cr, area.x() + (area.width() - frame->width * sx) / 2,
                  area.y() + (area.height() - frame->height * sy) / 2);
  cairo_scale(cr, sx, sy);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

std::shared_ptr<views::Layer> VideoPreviewLayer::cloneProperties() const {
  auto copy = std::make_shared<VideoPreviewLayer>();
  copyBaseStateTo(*copy);
  copy->session_ = session_;
  copy->gravity_ = gravity_;
  return copy;
}

}  // namespace camera
