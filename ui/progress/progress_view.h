#pragma once

#include <memory>
#include <optional>

#include "platform/views/view.h"
#include "ui/progress/progress_arc_views.h"
#include "ui/progress/progress_bar_view.h"
#include "ui/progress/progress_data.h"

// Shows a value between 0 and 1 as a bar, an arc over a track or a dashed ring, and animates
// every change of it. Use in this order: create, set the type (this takes the view out of its
// parent), set a dot if wanted, assign the data (the first assignment builds the drawing),
// add the view to its parent, then assign progress values. The arc is centred at
// (realWidth / 2, realWidth / 2) whatever the frame, so make the frame at least realWidth wide.
// Main thread only.
class VXProgress : public views::View {
 public:
  static std::shared_ptr<VXProgress> make(const gfx::Rect& frame) {
    return std::make_shared<VXProgress>(frame);
  }
  explicit VXProgress(const gfx::Rect& frame) : views::View(frame) {}
  const char* className() const override { return "VXProgress"; }

  const std::optional<VXProgressType>& type() const { return type_; }
  // Takes this view out of its parent, then adds the drawing views of the new type (those of
  // an earlier type stay).
  virtual void setType(std::optional<VXProgressType> type);

  const std::shared_ptr<VXData>& data() const { return data_; }
  // Hands the data to the drawing views of the type, which build their layers from the first
  // data they get and keep them.
  virtual void setData(std::shared_ptr<VXData> data);

  double progress() const { return progress_; }
  // Animates the drawing views to `progress`, kept within 0 and 1.
  virtual void setProgress(double progress);

  const std::shared_ptr<views::View>& viewDot() const { return viewDot_; }
  // Shown only when set before the data.
  virtual void setViewDot(std::shared_ptr<views::View> dot);

  // Made on first use with this view's bounds of that moment.
  virtual const std::shared_ptr<VXProgressLineView>& lineProgress();
  virtual const std::shared_ptr<VXBottomView>& viewBottom();
  virtual const std::shared_ptr<VXCircleView>& viewCircle();
  virtual const std::shared_ptr<VXLineCircleView>& viewLine();

 private:
  std::optional<VXProgressType> type_;
  std::shared_ptr<VXData> data_ = std::make_shared<VXData>();
  double progress_ = 0;
  std::shared_ptr<views::View> viewDot_;
  std::shared_ptr<VXProgressLineView> lineProgress_;
  std::shared_ptr<VXBottomView> viewBottom_;
  std::shared_ptr<VXCircleView> viewCircle_;
  std::shared_ptr<VXLineCircleView> viewLine_;
};
