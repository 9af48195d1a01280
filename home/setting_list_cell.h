#pragma once

#include <memory>

#include "platform/views/collection_view.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"

// One row of the settings list: icon, title, the trailing arrow (pointing the other way for
// Arabic, read when the row is made), the green "Connected" badge and the separator at its
// bottom. The settings screen fills it and decides what shows.
class Tavrillon_SettingListCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_SettingListCell";

  explicit Tavrillon_SettingListCell(const gfx::Rect& frame = {});
  const char* className() const override { return kReuseIdentifier; }

  std::shared_ptr<views::ImageView> qxs_iconIMG;
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::ImageView> qxs_arrowIMG;
  std::shared_ptr<views::View> qxs_sepView;
  // Hidden until the screen shows it.
  std::shared_ptr<views::View> qxs_connectedView;
  std::shared_ptr<views::Label> qxs_connectedLabel;
};
