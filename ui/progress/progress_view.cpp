#include "ui/progress/progress_view.h"

void VXProgress::setType(std::optional<VXProgressType> type) {
  type_ = type;
  removeFromSuperview();
  if (!type_) return;
  switch (*type_) {
    case VXProgressType::line:
      addSubview(lineProgress());
      break;
    case VXProgressType::circle:
    case VXProgressType::gradient:
      addSubview(viewBottom());
      addSubview(viewCircle());
      break;
    case VXProgressType::lineCircle:
      addSubview(viewLine());
      break;
  }
}

void VXProgress::setData(std::shared_ptr<VXData> data) {
  if (!data) return;
  data_ = std::move(data);
  if (!type_) return;
  switch (*type_) {
    case VXProgressType::line:
      lineProgress()->setData(data_);
      break;
    case VXProgressType::circle:
      viewBottom()->setData(data_);
      viewCircle()->setData(data_);
      viewCircle()->setup();
      break;
    case VXProgressType::lineCircle:
      viewLine()->setData(data_);
      break;
    case VXProgressType::gradient:
      break;
  }
}

void VXProgress::setProgress(double progress) {
  progress_ = vx_progress::clampedProgress(progress);
  if (!type_) return;
  switch (*type_) {
    case VXProgressType::line:
      lineProgress()->progress = progress_;
      lineProgress()->animateProgress();
      break;
    case VXProgressType::circle:
      viewCircle()->progress = progress_;
      viewCircle()->animateProgress();
      break;
    case VXProgressType::lineCircle:
      viewLine()->progress = progress_;
      viewLine()->animateProgress();
      break;
    case VXProgressType::gradient:
      break;
  }
}

void VXProgress::setViewDot(std::shared_ptr<views::View> dot) {
  viewDot_ = std::move(dot);
  if (type_ != VXProgressType::line) viewCircle()->viewDot = viewDot_;
}

const std::shared_ptr<VXProgressLineView>& VXProgress::lineProgress() {
  if (!lineProgress_) lineProgress_ = VXProgressLineView::make(bounds());
  return lineProgress_;
}

const std::shared_ptr<VXBottomView>& VXProgress::viewBottom() {
  if (!viewBottom_) viewBottom_ = VXBottomView::make(bounds());
  return viewBottom_;
}

const std::shared_ptr<VXCircleView>& VXProgress::viewCircle() {
  if (!viewCircle_) viewCircle_ = VXCircleView::make(bounds());
  return viewCircle_;
}

const std::shared_ptr<VXLineCircleView>& VXProgress::viewLine() {
  if (!viewLine_) viewLine_ = VXLineCircleView::make(bounds());
  return viewLine_;
}
