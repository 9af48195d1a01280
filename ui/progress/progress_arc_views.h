#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/path.h"
#include "platform/views/animation.h"
#include "platform/views/shape_layer.h"
#include "platform/views/view.h"
#include "ui/progress/progress_data.h"

// The arc views of VXProgress. Each draws on the arc centred in the data's realWidth square,
// whatever its own frame; paths and layers are built on first use and then kept, so they keep
// the style and geometry of the data of that moment.

// The track under the arc of type circle.
class VXBottomView : public views::View {
 public:
  static std::shared_ptr<VXBottomView> make(const gfx::Rect& frame) {
    return std::make_shared<VXBottomView>(frame);
  }
  explicit VXBottomView(const gfx::Rect& frame) : views::View(frame) {}
  const char* className() const override { return "VXBottomView"; }

  double radius = 0;
  const std::shared_ptr<VXData>& data() const { return data_; }
  // Keeps `data`, takes the radius from it and puts the track on top of this view's layers.
  void setData(std::shared_ptr<VXData> data);

  const gfx::Path& path();
  const std::shared_ptr<views::ShapeLayer>& backLayer();

 private:
  std::shared_ptr<VXData> data_ = std::make_shared<VXData>();
  std::optional<gfx::Path> path_;
  std::shared_ptr<views::ShapeLayer> backLayer_;
};

// The progress arc of type circle, optionally stroked with a gradient, with an optional dot
// that travels along the arc as the progress grows.
class VXCircleView : public views::View, public views::AnimationDelegate {
 public:
  static std::shared_ptr<VXCircleView> make(const gfx::Rect& frame) {
    return std::make_shared<VXCircleView>(frame);
  }
  explicit VXCircleView(const gfx::Rect& frame) : views::View(frame) {}
  const char* className() const override { return "VXCircleView"; }

  double radius = 0;
  const std::shared_ptr<VXData>& data() const { return data_; }
  void setData(std::shared_ptr<VXData> data);
  double progress = 0;
  std::shared_ptr<views::View> viewDot;

  // Takes the radius from the data and puts the progress stroke (or the gradient it masks) on
  // top of this view's layers; a dot set by then is added, hidden until the first animation.
  void setup();

  const gfx::Path& path();
  const std::shared_ptr<views::ShapeLayer>& progressLayer();
  const std::shared_ptr<views::GradientLayer>& gradientLayer();
  // Built at the first progress animation, along the arc as far as that progress reaches, and
  // reused for every later one.
  const std::shared_ptr<views::KeyframeAnimation>& pointAnimation();

  // Moves the stroke end to `progress` over the data's duration, and sends the dot on its way.
  void animateProgress();

 private:
  std::shared_ptr<VXData> data_ = std::make_shared<VXData>();
  std::optional<gfx::Path> path_;
  std::shared_ptr<views::ShapeLayer> progressLayer_;
  std::shared_ptr<views::GradientLayer> gradientLayer_;
  std::shared_ptr<views::KeyframeAnimation> pointAnimation_;
};

// The dashed ring of type lineCircle: a dashed track and a dashed progress stroke over it.
class VXLineCircleView : public views::View {
 public:
  static std::shared_ptr<VXLineCircleView> make(const gfx::Rect& frame) {
    return std::make_shared<VXLineCircleView>(frame);
  }
  explicit VXLineCircleView(const gfx::Rect& frame) : views::View(frame) {}
  const char* className() const override { return "VXLineCircleView"; }

  double radius = 0;
  const std::shared_ptr<VXData>& data() const { return data_; }
  // Keeps `data`, takes the radius from it and puts the track and then the progress stroke on
  // top of this view's layers.
  void setData(std::shared_ptr<VXData> data);
  double progress = 0;

  const gfx::Path& path();
  const std::shared_ptr<views::ShapeLayer>& backLayer();
  const std::shared_ptr<views::ShapeLayer>& progressLayer();

  void animateProgress();

 private:
  std::shared_ptr<VXData> data_ = std::make_shared<VXData>();
  std::optional<gfx::Path> path_;
  std::shared_ptr<views::ShapeLayer> backLayer_;
  std::shared_ptr<views::ShapeLayer> progressLayer_;
};
