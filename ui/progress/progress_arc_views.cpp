#include "ui/progress/progress_arc_views.h"

#include "ui/progress/progress_layers.h"

using vx_progress::StrokeStyle;

// ---- VXBottomView ----

void VXBottomView::setData(std::shared_ptr<VXData> data) {
  if (!data) return;
  data_ = std::move(data);
  radius = vx_progress::arcRadius(*data_);
  layer().addSublayer(backLayer());
}

const gfx::Path& VXBottomView::path() {
  if (!path_) path_ = vx_progress::arcPath(*data_, radius);
  return *path_;
}

const std::shared_ptr<views::ShapeLayer>& VXBottomView::backLayer() {
  if (!backLayer_) {
    backLayer_ = vx_progress::strokeLayer(
        path(), StrokeStyle{data_->backColor, data_->lineWidth, gfx::LineCap::round, {}, 1},
        bounds());
  }
  return backLayer_;
}

// ---- VXCircleView ----

void VXCircleView::setData(std::shared_ptr<VXData> data) {
  if (data) data_ = std::move(data);
}

void VXCircleView::setup() {
  radius = vx_progress::arcRadius(*data_);
  if (data_->isGradient) {
    gradientLayer()->setMask(progressLayer());
    layer().addSublayer(gradientLayer());
  } else {
    layer().addSublayer(progressLayer());
  }
  if (viewDot) {
    addSubview(viewDot);
    // The dot rides above the stroke it follows, whatever layer order adding gave it.
    bringSubviewToFront(viewDot.get());
    viewDot->setHidden(true);
  }
}

const gfx::Path& VXCircleView::path() {
  if (!path_) path_ = vx_progress::arcPath(*data_, radius);
  return *path_;
}

const std::shared_ptr<views::ShapeLayer>& VXCircleView::progressLayer() {
  if (!progressLayer_) {
    progressLayer_ = vx_progress::strokeLayer(
        path(), StrokeStyle{data_->progressColor, data_->lineWidth, gfx::LineCap::round, {}, 0},
        bounds());
  }
  return progressLayer_;
}

const std::shared_ptr<views::GradientLayer>& VXCircleView::gradientLayer() {
  if (!gradientLayer_) {
    gradientLayer_ = views::GradientLayer::make();
    gradientLayer_->setFrame(bounds());
    gradientLayer_->setColors(data_->colors);
    gradientLayer_->setLocations(data_->locations);
    gradientLayer_->setStartPoint(data_->startPoint);
    gradientLayer_->setEndPoint(data_->endPoint);
  }
  return gradientLayer_;
}

const std::shared_ptr<views::KeyframeAnimation>& VXCircleView::pointAnimation() {
  if (!pointAnimation_) {
    const double c = data_->realWidth * 0.5;
    const double end =
        data_->startAngle + vx_progress::clampedProgress(progress) * vx_progress::dotSweep(*data_);
    pointAnimation_ = views::KeyframeAnimation::make("position");
    pointAnimation_->path = gfx::Path::arc({c, c}, radius, data_->startAngle, end, true);
    pointAnimation_->timingFunction = views::TimingFunction::linear();
    pointAnimation_->calculationMode = views::CalculationMode::paced;
    pointAnimation_->duration = data_->duration;
    pointAnimation_->fillMode = views::FillMode::forwards;
    pointAnimation_->removedOnCompletion = false;
    pointAnimation_->delegate = std::static_pointer_cast<VXCircleView>(shared_from_this());
  }
  return pointAnimation_;
}

void VXCircleView::animateProgress() {
  vx_progress::animateStrokeEnd(*progressLayer(), progress, data_->duration);
  if (viewDot) {
    viewDot->setHidden(false);
    viewDot->layer().addAnimation(pointAnimation(), "pointAnimation");
  }
}

// ---- VXLineCircleView ----

void VXLineCircleView::setData(std::shared_ptr<VXData> data) {
  if (!data) return;
  data_ = std::move(data);
  radius = vx_progress::arcRadius(*data_);
  layer().addSublayer(backLayer());
  layer().addSublayer(progressLayer());
}

const gfx::Path& VXLineCircleView::path() {
  if (!path_) path_ = vx_progress::arcPath(*data_, radius);
  return *path_;
}

const std::shared_ptr<views::ShapeLayer>& VXLineCircleView::backLayer() {
  if (!backLayer_) {
    backLayer_ =
        vx_progress::strokeLayer(path(),
                                 StrokeStyle{data_->backColor, data_->lineWidth, gfx::LineCap::butt,
                                             data_->lineDashPattern, 1},
                                 bounds());
  }
  return backLayer_;
}

const std::shared_ptr<views::ShapeLayer>& VXLineCircleView::progressLayer() {
  if (!progressLayer_) {
    progressLayer_ =
        vx_progress::strokeLayer(path(),
                                 StrokeStyle{data_->progressColor, data_->lineWidth,
                                             gfx::LineCap::butt, data_->lineDashPattern, 0},
                                 bounds());
  }
  return progressLayer_;
}

void VXLineCircleView::animateProgress() {
  vx_progress::animateStrokeEnd(*progressLayer(), progress, data_->duration);
}
