#pragma once

#include "platform/views/view.h"

namespace views {

// Shows an image placed by the content mode (scale to fill by default). Template images are
// painted in the tint colour. Ignores touches unless user interaction is switched on.
class ImageView : public View {
 public:
  static std::shared_ptr<ImageView> make(ImageRef image = nullptr) {
    return std::make_shared<ImageView>(std::move(image));
  }
  explicit ImageView(ImageRef image = nullptr);
  explicit ImageView(const Rect& frame);
  const char* className() const override { return "ImageView"; }

  const ImageRef& image() const { return image_; }
  void setImage(ImageRef image);
  const ImageRef& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(ImageRef image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);

  Size intrinsicContentSize() const override;
  Size sizeThatFits(Size size) const override;

 private:
  void apply();
  ImageRef image_;
  ImageRef highlightedImage_;
  bool highlighted_ = false;
};

}  // namespace views
