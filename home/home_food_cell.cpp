/*
 * Builds the carousel's food tiles and the card around them, and moves the carousel on a repeating
 * timer. The card is its own strip's source and delegate, so the tiles shown and the foods handed
 * over come from the same list. The timer advances index and scrolls to match; the button reads
 * index, while a tapped tile brings its own position. Both end in choose, which checks the
 * position and calls the owner's block.
 */
#include "home/home_food_cell.h"

#include <algorithm>
#include <string>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/graphics/image.h"
#include "platform/views/layout_constraint.h"
#include "results/result_card_style.h"

using design_style::scaled;

namespace {

constexpr const char* kCardTitle = "Protect the heart with diet";
constexpr const char* kCookTitle = "How to Cook";
constexpr const char* kPlaceholder = "--";

// Card layout, in design points.
constexpr double kCornerRadius = 24;
// The heading ends at 16 + 26 = 42, which leaves 20 above the carousel. The carousel ends at 62 +
// 247 = 309, and in a card 425 high the button starts at 425 - 26 - 54 = 345, so 36 stay free
// between them.
constexpr double kCarouselTop = 62;
constexpr double kButtonWidth = 343;
constexpr double kButtonHeight = 54;
constexpr double kButtonBottom = 26;

gfx::Color pageGrey() {
  return gfx::Color::rgb255(246, 246, 246);
}

}  // namespace

// ---- one page ----

// Made by the carousel's factory, so its views are made on first use, once it has an owner.
void Tavrillon_Home_FoodCellItem::build() {
  const auto& content = contentView();
  content->setBackgroundColor(pageGrey());
  content->layer().setCornerRadius(scaled(20));
  content->setClipsToBounds(true);

  qxs_imageView = views::ImageView::make();
  // Filling the frame can make the picture larger than it, so the clipping below cuts the overflow
  // as well as the corners.
  qxs_imageView->setContentMode(views::ContentMode::scaleAspectFill);
  qxs_imageView->layer().setCornerRadius(scaled(16));
  qxs_imageView->setClipsToBounds(true);
  content->addSubview(qxs_imageView);
  qxs_imageView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(8));
    make.leading.equalToSuperview().offset(scaled(8));
    make.trailing.equalToSuperview().offset(-scaled(8));
    make.height.equalTo(scaled(145));
  });

  qxs_titleLabel = views::Label::make();
  qxs_titleLabel->setFont(gfx::Font::system(scaled(14), gfx::FontWeight::medium));
  qxs_titleLabel->setTextColor(gfx::Color::rgb255(146, 146, 146));
  qxs_titleLabel->setNumberOfLines(0);
  content->addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([](views::ConstraintMaker& make) {
    // The picture ends at 8 + 145 = 153, so the title starts 10 below it.
    make.top.equalToSuperview().offset(scaled(163));
    make.leading.equalToSuperview().offset(scaled(8));
    make.height.equalTo(scaled(16));
  });

  qxs_descLabel = views::Label::make();
  qxs_descLabel->setText(kPlaceholder);
  qxs_descLabel->setFont(gfx::Font::system(scaled(16), gfx::FontWeight::medium));
  qxs_descLabel->setTextColor(design_style::ink());
  qxs_descLabel->setNumberOfLines(2);
  content->addSubview(qxs_descLabel);
  // Hangs from the title's bottom edge, so the title must already be made and in the same content
  // view.
  qxs_descLabel->makeConstraints([this](views::ConstraintMaker& make) {
    make.top.equalTo(qxs_titleLabel->bottomAnchor()).offset(scaled(10));
    make.leading.equalToSuperview().offset(scaled(8));
    make.trailing.equalToSuperview().offset(-scaled(8));
  });
}

void Tavrillon_Home_FoodCellItem::configure(Tavrillon_FoodModel food) {
  // The views are null until built, so this has to come before they are touched. All three are
  // then set on each call, which leaves nothing of the previous food on a reused tile.
  ensureBuilt();
  qxs_imageView->setImage(gfx::Image::named(std::string(foodImageName(food))));
  qxs_titleLabel->setText(localized(foodTitle(food)));
  qxs_descLabel->setText(localized(foodText(food)));
}

// ---- the card ----

// The card is made by the home screen's factory; its views, the carousel's weak links back to it
// and the timer's need an owner, so they are made on first use.
void Tavrillon_Home_FoodCell::build() {
  // Needs the card to be held by a shared_ptr already; in a constructor shared_from_this would
  // have no owner to return.
  const auto self = std::static_pointer_cast<Tavrillon_Home_FoodCell>(shared_from_this());
  const std::weak_ptr<Tavrillon_Home_FoodCell> weak = self;

  const auto& content = contentView();
  content->setBackgroundColor(gfx::Color::white());
  content->layer().setCornerRadius(scaled(kCornerRadius));
  content->setClipsToBounds(true);

  qxs_titleLB = views::Label::make();
  qxs_titleLB->setText(localized(kCardTitle));
  qxs_titleLB->setFont(gfx::Font::system(scaled(20), gfx::FontWeight::semibold));
  qxs_titleLB->setTextColor(design_style::ink());
  content->addSubview(qxs_titleLB);
  qxs_titleLB->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(16));
    make.leading.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(26));
  });

  qxs_collectionView = makeStripView(self);
  content->addSubview(qxs_collectionView);
  qxs_collectionView->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(kCarouselTop));
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    // The same height as a tile, so the strip holds a single row.
    make.height.equalTo(scaled(Tavrillon_Home_FoodCellItem::kHeight));
  });

  qxs_mainBtn = result_cards::mainButton(kCookTitle);
  // The card owns the button and the button owns this action, so a strong pointer here would keep
  // the card alive for good.
  qxs_mainBtn->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto card = weak.lock()) card->qxs_mainBtnClick();
  });
  content->addSubview(qxs_mainBtn);
  qxs_mainBtn->makeConstraints([](views::ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    make.bottom.equalToSuperview().offset(-scaled(kButtonBottom));
    make.width.equalTo(scaled(kButtonWidth));
    make.height.equalTo(scaled(kButtonHeight));
  });

  // The card owns the timer and the timer's action only looks the card up: a card that is gone
  // takes its timer with it, and no card is kept alive by its own timer.
  qxs_timer = core::Timer::scheduled(kStepInterval, true, [weak](core::Timer&) {
    if (auto card = weak.lock()) card->qxs_scroll_foodCell();
  });
}

// Starting from index 0, successive calls scroll to the middle, the end and the start, and leave
// index at 1, 2 and 0, the position of the food then in view. Any value of index other than 0 or 1
// leads back to the start.
void Tavrillon_Home_FoodCell::qxs_scroll_foodCell() {
  ensureBuilt();
  const int step = index;
  index = step + 1;
  // The farthest the strip can scroll. In design points the content is 3 * 245 + 4 * 16 = 799
  // wide, so a 370 wide card leaves 429. Half of that, 214.5, puts the second tile, which starts
  // at 277, at 62.5 and so in the middle. Content narrower than the strip, or not laid out yet,
  // gives 0 instead of a negative offset.
  const double room =
      std::max(0.0, qxs_collectionView->contentSize().width - qxs_collectionView->frame().width());
  double offset = 0;
  if (step == 0) {
    offset = room / 2;
  } else if (step == 1) {
    offset = room;
  } else {
    index = 0;
  }
  qxs_collectionView->setContentOffset({offset, 0}, true);
}

void Tavrillon_Home_FoodCell::qxs_mainBtnClick() {
  // Before the timer first fires index is 0, so the button hands over Salmon, the tile at the
  // start of the strip.
  choose(static_cast<std::size_t>(index));
}

void Tavrillon_Home_FoodCell::choose(std::size_t position) {
  // The position is unsigned, so a negative index converted to it becomes a huge number and is
  // turned away here too. Without a block a tap does nothing.
  if (position >= qxs_type_eatArr.size() || !qxs_mainBtnClickBlock) return;
  // The owner may push a screen and reload its list, this card included, from inside the block.
  const auto keep = shared_from_this();
  // Called through a copy, because a reload may set the member anew while the block is still
  // running, which would destroy the function under its own feet.
  auto block = qxs_mainBtnClickBlock;
  block(qxs_type_eatArr[position]);
}

void Tavrillon_Home_FoodCell::didSelectItemAt(views::CollectionView& collection,
                                              const views::IndexPath& indexPath) {
  collection.deselectItem(indexPath, false);
  // Checked before the conversion to an unsigned position.
  if (indexPath.item < 0) return;
  choose(static_cast<std::size_t>(indexPath.item));
}
