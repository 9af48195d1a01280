/*
 * Lays out a white card with a title above a horizontal collection of tiles, and serves that inner
 * collection as its data source and delegate. The views are made once, by whichever comes first of
 * configure and the first layout pass. After that qxs_types is the single source for the tile
 * count, the tile contents, the tile width and the type reported on a tap, so it must change
 * together with a reload.
 */
#include "selftests/test_cell.h"

#include "platform/views/layout_constraint.h"
#include "selftests/test_item_cell.h"
#include "selftests/test_style.h"

using selftest_style::scaled;

Tavrillon_TestCell::Tavrillon_TestCell(const views::Rect& frame)
    : views::CollectionViewCell(frame) {}

// The cell is made by the collection view's factory; its views, and the tile collection's weak
// links back to it, need an owner, so they are made on first use.
void Tavrillon_TestCell::build() {
  // Both layoutSubviews and configure call this, often many times for a reused cell; without the
  // flag each call would stack another title and collection on the card.
  if (built_) return;
  built_ = true;
  const auto& content = contentView();
  content->setBackgroundColor(gfx::Color::white());
  content->layer().setCornerRadius(scaled(24));
  content->setClipsToBounds(true);

  qxs_titleLabel = views::Label::make();
  // Stands in until configure sets the real title.
  qxs_titleLabel->setText("--");
  qxs_titleLabel->setFont(gfx::Font::system(scaled(22), gfx::FontWeight::bold));
  qxs_titleLabel->setTextColor(selftest_style::ink());
  // A long title shrinks before it is cut.
  qxs_titleLabel->setAdjustsFontSizeToFitWidth(true);
  qxs_titleLabel->setMinimumScaleFactor(selftest_style::kTitleMinimumScale);
  content->addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(16));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.height.equalTo(scaled(26));
  });

  auto layout = views::CollectionViewFlowLayout::make();
  layout->setScrollDirection(views::ScrollDirection::horizontal);
  layout->setMinimumLineSpacing(scaled(16));
  layout->setMinimumInteritemSpacing(0);
  // The side insets match the title's leading offset of 16, so the first tile starts flush with
  // the title while the row itself can scroll to the card's edges.
  layout->setSectionInset({0, scaled(16), 0, scaled(16)});
  qxs_collectionView = views::CollectionView::make({}, layout);
  qxs_collectionView->setBackgroundColor(gfx::Color::white());
  qxs_collectionView->layer().setCornerRadius(scaled(24));
  qxs_collectionView->setClipsToBounds(true);
  qxs_collectionView->setShowsHorizontalScrollIndicator(false);
  // A row near the screen's bottom edge would otherwise take the safe area as an inset and,
  // being only as high as its tiles, lay out no tile at all.
  qxs_collectionView->setContentInsetAdjustmentBehavior(
      views::ContentInsetAdjustmentBehavior::never);
  qxs_collectionView->registerCell<Tavrillon_TestItemCell>(
      Tavrillon_TestItemCell::kReuseIdentifier);
  auto self = std::static_pointer_cast<Tavrillon_TestCell>(shared_from_this());
  qxs_collectionView->setDataSource(
      std::static_pointer_cast<views::CollectionViewDataSource>(self));
  qxs_collectionView->setDelegate(std::static_pointer_cast<views::CollectionViewDelegate>(self));
  content->addSubview(qxs_collectionView);
  qxs_collectionView->makeConstraints([this](views::ConstraintMaker& make) {
    // The tiles start 16 + 26 + 20 = 62 design points below the card's top, the sum kept in
    // kTilesTop; a change to the title's offset or height must be made there too.
    make.top.equalTo(qxs_titleLabel->bottomAnchor()).offset(scaled(20));
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.height.equalTo(scaled(Tavrillon_TestItemCell::kHeight));
  });
}

void Tavrillon_TestCell::layoutSubviews() {
  build();
  views::CollectionViewCell::layoutSubviews();
}

void Tavrillon_TestCell::configure(std::vector<Tavrillon_TestType> types,
                                   const std::string& title) {
  // The label and the collection are null until built, and configure may run before any layout
  // pass.
  build();
  qxs_titleLabel->setText(title);
  // The list has to be in place before the reload, since the reload's callbacks read it.
  qxs_types = std::move(types);
  qxs_collectionView->reloadData();
}

int Tavrillon_TestCell::numberOfItemsInSection(views::CollectionView&, int) {
  return static_cast<int>(qxs_types.size());
}

std::shared_ptr<views::CollectionViewCell> Tavrillon_TestCell::cellForItemAt(
    views::CollectionView& collection, const views::IndexPath& indexPath) {
  auto tile = collection.dequeueReusableCell<Tavrillon_TestItemCell>(
      Tavrillon_TestItemCell::kReuseIdentifier, indexPath);
  // An index outside the list leaves the tile as it was dequeued instead of reading past the end.
  if (tile && indexPath.item >= 0 && indexPath.item < static_cast<int>(qxs_types.size()))
    tile->configure(qxs_types[static_cast<std::size_t>(indexPath.item)]);
  return tile;
}

std::optional<views::Size> Tavrillon_TestCell::sizeForItemAt(views::CollectionView&,
                                                             views::CollectionViewLayout&,
                                                             const views::IndexPath&) {
  // A lone tile takes the single width; with two or more, each takes the ordinary width. The
  // height is the same either way and equals the collection's.
  const double width =
      qxs_types.size() == 1 ? Tavrillon_TestItemCell::kSingleWidth : Tavrillon_TestItemCell::kWidth;
  return views::Size{scaled(width), scaled(Tavrillon_TestItemCell::kHeight)};
}

void Tavrillon_TestCell::didSelectItemAt(views::CollectionView& collection,
                                         const views::IndexPath& indexPath) {
  // A tap works as a button press, so no tile is left selected.
  collection.deselectItem(indexPath, false);
  if (indexPath.item < 0 || indexPath.item >= static_cast<int>(qxs_types.size())) return;
  // The owner may reload this cell from inside the block.
  const auto keep = shared_from_this();
  // The block runs from a copy, so the owner may also replace qxs_didSelectBlock during the call.
  // The type is passed by value and stays valid if the list is reloaded.
  if (auto block = qxs_didSelectBlock) block(qxs_types[static_cast<std::size_t>(indexPath.item)]);
}
