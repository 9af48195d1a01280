#include "ui/progress/progress_bar_view.h"

#include "ui/progress/progress_layers.h"

void VXProgressLineView::setData(std::shared_ptr<VXData> data) {
  if (!data) return;
  data_ = std::move(data);
  layer().addSublayer(backLayer());
  layer().addSublayer(progressLayer());
}

const gfx::Path& VXProgressLineView::path() {
  if (!path_) {
    path_.emplace();
    path_->moveTo({0, 0});
    path_->lineTo({bounds().width(), 0});
  }
  return *path_;
}

const std::shared_ptr<views::ShapeLayer>& VXProgressLineView::backLayer() {
  if (!backLayer_) {
    backLayer_ = vx_progress::strokeLayer(
        path(), {data_->backColor, data_->lineWidth, gfx::LineCap::butt, data_->lineDashPattern, 1},
        std::nullopt);
  }
  return backLayer_;
}

const std::shared_ptr<views::ShapeLayer>& VXProgressLineView::progressLayer() {
  if (!progressLayer_) {
    progressLayer_ = vx_progress::strokeLayer(
        path(),
        {data_->progressColor, data_->lineWidth, gfx::LineCap::butt, data_->lineDashPattern, 0},
        std::nullopt);
    progressLayer_->setStrokeStart(0);
  }
  return progressLayer_;
}

void VXProgressLineView::animateProgress() {
  vx_progress::animateStrokeEnd(*progressLayer(), progress, data_->duration);
}
