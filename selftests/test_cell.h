#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/collection_view.h"
#include "platform/views/collection_view_flow_layout.h"
#include "platform/views/label.h"
#include "selftests/test_type.h"

// A titled, sideways-scrolling row of self-test tiles; a tap on a tile reports its test through
// qxs_didSelectBlock, which the owner sets (holding itself weakly).
class Tavrillon_TestCell : public views::CollectionViewCell,
                           public views::CollectionViewDataSource,
                           public views::CollectionViewDelegateFlowLayout {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_TestCell";
  // Title, gap and tiles, in design points.
  static constexpr double kTilesTop = 16 + 26 + 20;

  explicit Tavrillon_TestCell(const views::Rect& frame = {});
  const char* className() const override { return "Tavrillon_TestCell"; }

  // The title is shown as given (callers pass it localised); one tile per type, in order.
  void configure(std::vector<Tavrillon_TestType> types, const std::string& title);

  std::shared_ptr<views::Label> qxs_titleLabel;
  std::vector<Tavrillon_TestType> qxs_types = {Tavrillon_TestType::Depression,
                                               Tavrillon_TestType::Elderly_people};
  std::shared_ptr<views::CollectionView> qxs_collectionView;
  std::function<void(Tavrillon_TestType)> qxs_didSelectBlock;

  // The tile collection's source and delegate.
  int numberOfItemsInSection(views::CollectionView&, int section) override;
  std::shared_ptr<views::CollectionViewCell> cellForItemAt(views::CollectionView&,
                                                           const views::IndexPath&) override;
  std::optional<views::Size> sizeForItemAt(views::CollectionView&, views::CollectionViewLayout&,
                                           const views::IndexPath&) override;
  void didSelectItemAt(views::CollectionView&, const views::IndexPath&) override;

  void layoutSubviews() override;

 private:
  void build();
  bool built_ = false;
};
