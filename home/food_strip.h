#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "basics/design_style.h"
#include "platform/graphics/color.h"
#include "platform/views/collection_view.h"
#include "platform/views/collection_view_flow_layout.h"

// The source and layout delegate of a sideways strip of food tiles, one `Tile` per food of the
// list its owner holds, and the collection view that shows them. `Tile` is a collection view cell
// with a reuse identifier, a size in design points and `configure(Food)`. The owner says what a
// tap on a tile does.
template <class Tile, class Food>
class Tavrillon_FoodStrip : public views::CollectionViewDataSource,
                            public views::CollectionViewDelegateFlowLayout {
 public:
  int numberOfItemsInSection(views::CollectionView&, int) override {
    return static_cast<int>(stripFoods().size());
  }

  std::shared_ptr<views::CollectionViewCell> cellForItemAt(
      views::CollectionView& collection, const views::IndexPath& indexPath) override {
    auto tile = collection.dequeueReusableCell<Tile>(Tile::kReuseIdentifier, indexPath);
    if (tile && indexPath.item >= 0 && indexPath.item < static_cast<int>(stripFoods().size()))
      tile->configure(stripFoods()[static_cast<std::size_t>(indexPath.item)]);
    return tile;
  }

  std::optional<views::Size> sizeForItemAt(views::CollectionView&, views::CollectionViewLayout&,
                                           const views::IndexPath&) override {
    return views::Size{design_style::scaled(Tile::kWidth), design_style::scaled(Tile::kHeight)};
  }

 protected:
  // The foods, in the strip's order.
  virtual const std::vector<Food>& stripFoods() const = 0;

  // A clear horizontal strip, 16 design points between tiles and at both ends, with `self` (this
  // strip) as its source and delegate. Its owner keeps it clear of the screen's edges, so it
  // takes no safe area of its own.
  static std::shared_ptr<views::CollectionView> makeStripView(
      const std::shared_ptr<Tavrillon_FoodStrip>& self) {
    const double spacing = design_style::scaled(16);
    auto layout = views::CollectionViewFlowLayout::make();
    layout->setScrollDirection(views::ScrollDirection::horizontal);
    layout->setMinimumLineSpacing(spacing);
    layout->setMinimumInteritemSpacing(spacing);
    layout->setSectionInset({0, spacing, 0, spacing});
    auto strip = views::CollectionView::make({}, layout);
    strip->setBackgroundColor(gfx::Color::clear());
    strip->setShowsHorizontalScrollIndicator(false);
    strip->setShowsVerticalScrollIndicator(false);
    strip->setContentInsetAdjustmentBehavior(views::ContentInsetAdjustmentBehavior::never);
    strip->registerCell<Tile>(Tile::kReuseIdentifier);
    strip->setDataSource(std::static_pointer_cast<views::CollectionViewDataSource>(self));
    strip->setDelegate(std::static_pointer_cast<views::CollectionViewDelegate>(self));
    return strip;
  }
};
