#pragma once

#include <memory>

#include "platform/views/button.h"
#include "platform/views/collection_view.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "selftests/test_type.h"

// The chip over a tile's picture: an icon and a word, as wide as its content.
class Tavrillon_TestStatusView : public views::View {
 public:
  explicit Tavrillon_TestStatusView(const views::Rect& frame = {});
  static std::shared_ptr<Tavrillon_TestStatusView> make();
  const char* className() const override { return "Tavrillon_TestStatusView"; }

  std::shared_ptr<views::ImageView> qxs_iconIMG;
  std::shared_ptr<views::Label> qxs_titleLB;

 private:
  void build();
};

// One self-test as a tile: picture with its chip, title, teaser question and a Start button.
// The tile has no action of its own (the button takes no touches): its owner reacts to a tap on
// the whole tile, as a selected item or through its own tap handling.
class Tavrillon_TestItemCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_TestItemCell";
  // Tile sizes in design points: wider when it is its group's only one.
  static constexpr double kSingleWidth = 338;
  static constexpr double kWidth = 292;
  static constexpr double kHeight = 406;

  explicit Tavrillon_TestItemCell(const views::Rect& frame = {});
  const char* className() const override { return "Tavrillon_TestItemCell"; }

  // Fills the tile for one test; heart_age leaves it without picture, texts and chip icon.
  void configure(Tavrillon_TestType type);

  std::shared_ptr<views::ImageView> qxs_imageView;
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Label> qxs_descLabel;
  std::shared_ptr<views::Button> qxs_mainBtn;
  std::shared_ptr<Tavrillon_TestStatusView> qxs_statusView;

 protected:
  void didMoveToSuperview() override;

 private:
  void build();
  bool built_ = false;
};
