#include "platform/views/image_view.h"

namespace views {

ImageView::ImageView(ImageRef image) : View(image ? Rect{{0, 0}, image->size()} : Rect{}) {
  setUserInteractionEnabled(false);
  image_ = std::move(image);
  apply();
}

ImageView::ImageView(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
}

void ImageView::apply() {
  ImageRef shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
  layer().setContents(shown);
}

void ImageView::setImage(ImageRef image) {
  if (image == image_) return;
  Size before = image_ ? image_->size() : Size{-1, -1};
  image_ = std::move(image);
  apply();
  Size after = image_ ? image_->size() : Size{-1, -1};
  if (!(before == after)) invalidateIntrinsicContentSize();
}

void ImageView::setHighlightedImage(ImageRef image) {
  highlightedImage_ = std::move(image);
  apply();
}

void ImageView::setHighlighted(bool h) {
  highlighted_ = h;
  apply();
}

Size ImageView::intrinsicContentSize() const {
  if (!image_) return {kNoIntrinsicMetric, kNoIntrinsicMetric};
  return image_->size();
}

Size ImageView::sizeThatFits(Size) const {
  return image_ ? image_->size() : Size{0, 0};
}

}  // namespace views
