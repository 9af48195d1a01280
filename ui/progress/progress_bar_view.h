#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/path.h"
#include "platform/views/shape_layer.h"
#include "platform/views/view.h"
#include "ui/progress/progress_data.h"

// The straight bar of a VXProgress of type line: a dashed track along the view's top edge and
// a progress stroke over it.
class VXProgressLineView : public views::View {
 public:
  static std::shared_ptr<VXProgressLineView> make(const gfx::Rect& frame) {
    return std::make_shared<VXProgressLineView>(frame);
  }
  explicit VXProgressLineView(const gfx::Rect& frame) : views::View(frame) {}
  const char* className() const override { return "VXProgressLineView"; }

  const std::shared_ptr<VXData>& data() const { return data_; }
  // Keeps `data` and puts the track and then the progress stroke on top of this view's layers.
  // The layers keep the style of the data they were first built from.
  void setData(std::shared_ptr<VXData> data);
  double progress = 0;

  // Built on first use from the data of that moment, then kept.
  const gfx::Path& path();
  const std::shared_ptr<views::ShapeLayer>& backLayer();
  const std::shared_ptr<views::ShapeLayer>& progressLayer();

  // Moves the stroke end to `progress` over the data's duration.
  void animateProgress();

 private:
  std::shared_ptr<VXData> data_ = std::make_shared<VXData>();
  std::optional<gfx::Path> path_;
  std::shared_ptr<views::ShapeLayer> backLayer_;
  std::shared_ptr<views::ShapeLayer> progressLayer_;
};
