#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "home/food_model.h"
#include "home/food_strip.h"
#include "platform/core/timer.h"
#include "platform/views/button.h"
#include "platform/views/collection_view.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "ui/built_on_first_use.h"

// One food of the carousel: its picture, title and text on a grey page.
class Tavrillon_Home_FoodCellItem : public Tavrillon_BuiltOnFirstUse<views::CollectionViewCell> {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_Home_FoodCellItem";
  // In design points.
  static constexpr double kWidth = 245;
  static constexpr double kHeight = 247;

  using Tavrillon_BuiltOnFirstUse::Tavrillon_BuiltOnFirstUse;
  const char* className() const override { return "Tavrillon_Home_FoodCellItem"; }

  void configure(Tavrillon_FoodModel food);

  std::shared_ptr<views::ImageView> qxs_imageView;
  std::shared_ptr<views::Label> qxs_titleLabel;
  std::shared_ptr<views::Label> qxs_descLabel;

 protected:
  void build() override;
};

// The home screen's food card: "Protect the heart with diet" over a carousel of three foods that
// moves by itself every 1.5 s (middle, end, start, ...) and a "How to Cook" button. A tapped page
// or the button hands its food to qxs_mainBtnClickBlock, which the home screen sets (holding
// itself weakly); the button hands over the food the carousel last moved to, whatever the user
// has scrolled to since.
class Tavrillon_Home_FoodCell
    : public Tavrillon_BuiltOnFirstUse<views::CollectionViewCell>,
      public Tavrillon_FoodStrip<Tavrillon_Home_FoodCellItem, Tavrillon_FoodModel> {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_Home_FoodCell";
  // The carousel's step, in seconds.
  static constexpr double kStepInterval = 1.5;
  // The size the home screen gives the card, in design points.
  static constexpr double kWidth = 370;
  static constexpr double kHeight = 425;

  using Tavrillon_BuiltOnFirstUse::Tavrillon_BuiltOnFirstUse;
  const char* className() const override { return "Tavrillon_Home_FoodCell"; }

  // The timer's action: moves the carousel one step on.
  void qxs_scroll_foodCell();
  // The button's action.
  void qxs_mainBtnClick();

  std::shared_ptr<views::Label> qxs_titleLB;
  std::function<void(Tavrillon_FoodModel)> qxs_mainBtnClickBlock;
  std::shared_ptr<views::CollectionView> qxs_collectionView;
  std::shared_ptr<views::Button> qxs_mainBtn;
  const std::vector<Tavrillon_FoodModel> qxs_type_eatArr = {kAllFoods.begin(), kAllFoods.end()};
  // Runs from the card's first use for as long as the card lives; it holds the card weakly, so
  // the card's end is the timer's.
  std::shared_ptr<core::Timer> qxs_timer;
  // The position of the food the last step brought into view.
  int index = 0;

  // A tapped page hands its food over.
  void didSelectItemAt(views::CollectionView&, const views::IndexPath&) override;

 protected:
  void build() override;
  const std::vector<Tavrillon_FoodModel>& stripFoods() const override { return qxs_type_eatArr; }

 private:
  void choose(std::size_t position);
};
