#pragma once

#include <memory>
#include <vector>

#include "home/food_strip.h"
#include "home/info_food_type.h"
#include "platform/views/collection_view.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "ui/built_on_first_use.h"

// One food of the strip: its picture over its name and category.
class Tavrillon_InfoFoodCellItem : public Tavrillon_BuiltOnFirstUse<views::CollectionViewCell> {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_InfoFoodCellItem";
  // In design points.
  static constexpr double kWidth = 200;
  static constexpr double kHeight = 228;

  using Tavrillon_BuiltOnFirstUse::Tavrillon_BuiltOnFirstUse;
  const char* className() const override { return "Tavrillon_InfoFoodCellItem"; }

  void configure(Tavrillon_InfoFoodType food);

  std::shared_ptr<views::ImageView> qxs_imageView;
  std::shared_ptr<views::Label> qxs_titleLB;
  std::shared_ptr<views::Label> qxs_descLB;

 protected:
  void build() override;
};

// The info tab's "Healthy Foods" cell: a sideways strip of the eight foods. A tapped food opens
// its card over the whole screen, on window 0 of the app state above the tab bar; with no window
// nothing opens.
class Tavrillon_InfoFoodCell
    : public Tavrillon_BuiltOnFirstUse<views::CollectionViewCell>,
      public Tavrillon_FoodStrip<Tavrillon_InfoFoodCellItem, Tavrillon_InfoFoodType> {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_InfoFoodCell";

  using Tavrillon_BuiltOnFirstUse::Tavrillon_BuiltOnFirstUse;
  const char* className() const override { return "Tavrillon_InfoFoodCell"; }

  std::shared_ptr<views::CollectionView> qxs_collectionView;
  const std::vector<Tavrillon_InfoFoodType> qxs_type_foods = {kAllInfoFoodTypes.begin(),
                                                              kAllInfoFoodTypes.end()};

  void didSelectItemAt(views::CollectionView&, const views::IndexPath&) override;

 protected:
  void build() override;
  const std::vector<Tavrillon_InfoFoodType>& stripFoods() const override { return qxs_type_foods; }
};
