#pragma once

#include <memory>

#include "platform/views/button.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"

// One sex choice of the profile pages: a rounded grey button with its title at the leading edge
// and a check mark at the trailing edge; checked, it turns to the accent with a white title. The
// choice is the button's own selected state. Main thread only.
class Tavrillon_QuestionBGenderView : public views::Button {
 public:
  static std::shared_ptr<Tavrillon_QuestionBGenderView> make(const views::Rect& frame = {});
  explicit Tavrillon_QuestionBGenderView(const views::Rect& frame = {});
  const char* className() const override { return "Tavrillon_QuestionBGenderView"; }

  // The choice's text; every page replaces the placeholder.
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::ImageView> qxs_gouIMG;

  void setChecked(bool checked);

  static constexpr const char* kUncheckedImage = "qxs_gudieB_5_gou_d";
  static constexpr const char* kCheckedImage = "qxs_gudieB_5_gou_s";

 private:
  void build();
};
