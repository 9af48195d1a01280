/*
 * Draws the sideways strip of food tiles and opens the pop-up for a tapped one. Both cell classes
 * create their subviews in build, and a tile's configure makes sure of that before it writes to
 * them. The strip's list view comes from makeStripView, with the cell itself passed in, and
 * qxs_type_foods turns a tapped position into a food. A tap is reported first, then checked, then
 * answered with a pop-up handed to the window.
 */
#include "home/info_food_cell.h"

#include <string>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "home/info_food_alert_view.h"
#include "platform/graphics/image.h"
#include "platform/views/layout_constraint.h"
#include "services/upload_point.h"
#include "ui/app_routes.h"

using design_style::scaled;

// ---- one tile ----

void Tavrillon_InfoFoodCellItem::build() {
  // The rows add up to 171 + 6 + 24 + 22 = 223 design points, which fits the tile height of 228
  // with 5 to spare. A taller row needs a larger kHeight.
  const auto& content = contentView();
  content->setBackgroundColor(gfx::Color::white());
  content->layer().setCornerRadius(scaled(12));
  content->setClipsToBounds(true);

  qxs_imageView = views::ImageView::make();
  qxs_imageView->setContentMode(views::ContentMode::scaleAspectFill);
  qxs_imageView->setClipsToBounds(true);
  qxs_imageView->setBackgroundColor(Tavrillon_InfoFood_AlertView::placeholderColor());
  content->addSubview(qxs_imageView);
  qxs_imageView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview();
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.height.equalTo(scaled(171));
  });

  qxs_titleLB = views::Label::make();
  qxs_titleLB->setText("--");
  qxs_titleLB->setFont(gfx::Font::system(scaled(16), gfx::FontWeight::semibold));
  qxs_titleLB->setTextColor(design_style::ink());
  content->addSubview(qxs_titleLB);
  qxs_titleLB->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_imageView->bottomAnchor()).offset(scaled(6));
    make.leading.equalToSuperview().offset(scaled(10));
    make.height.equalTo(scaled(24));
  });

  qxs_descLB = views::Label::make();
  qxs_descLB->setText("--");
  // The category keeps its size on every screen width.
  qxs_descLB->setFont(gfx::Font::system(14, gfx::FontWeight::regular));
  qxs_descLB->setTextColor(gfx::Color::rgb255(89, 91, 90));
  content->addSubview(qxs_descLB);
  qxs_descLB->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_titleLB->bottomAnchor());
    make.leading.equalToSuperview().offset(scaled(10));
    make.height.equalTo(scaled(22));
  });
}

void Tavrillon_InfoFoodCellItem::configure(Tavrillon_InfoFoodType food) {
  // Has to come first: the picture and label pointers are null until build has run. The three
  // setters then overwrite everything food-specific, so a reused tile keeps nothing of its
  // previous food.
  ensureBuilt();
  qxs_imageView->setImage(gfx::Image::named(std::string(foodImageName(food))));
  qxs_titleLB->setText(localized(foodName(food)));
  qxs_descLB->setText(localized(foodCategory(food)));
}

// ---- the strip ----

void Tavrillon_InfoFoodCell::build() {
  // shared_from_this works only once a shared_ptr owns the cell, so build must not be run from a
  // constructor.
  const auto self = std::static_pointer_cast<Tavrillon_InfoFoodCell>(shared_from_this());

  qxs_collectionView = makeStripView(self);
  contentView()->addSubview(qxs_collectionView);
  qxs_collectionView->makeConstraints(
      [](views::ConstraintMaker& make) { make.edges.equalToSuperview(); });
}

void Tavrillon_InfoFoodCell::didSelectItemAt(views::CollectionView& collection,
                                             const views::IndexPath& indexPath) {
  collection.deselectItem(indexPath, false);
  // Sent before the range and window checks, so a tap that opens nothing is counted too.
  Tavrillon_UploadPoint_QX::track(Tavrillon_UploadPointType_QX::click_food_info);
  // With eight foods, items 0 to 7 pass. Negative values are turned away here because the cast to
  // size_t below would make them huge indexes.
  if (indexPath.item < 0 || indexPath.item >= static_cast<int>(qxs_type_foods.size())) return;
  auto alert = Tavrillon_InfoFood_AlertView::make(screenBounds());
  alert->configure(qxs_type_foods[static_cast<std::size_t>(indexPath.item)]);
  // The local pointer is the pop-up's owner until addSubview; with no window it is released when
  // this method returns.
  if (auto window = appFirstWindow()) window->addSubview(alert);
}
