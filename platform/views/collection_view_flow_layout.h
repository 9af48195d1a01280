#pragma once

#include <optional>
#include <vector>

#include "platform/views/collection_view.h"

namespace views {

class CollectionViewFlowLayout;

// A collection view delegate that also sizes the flow layout's elements per item and section.
// nullopt keeps the layout's own value.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
 public:
  virtual std::optional<Size> sizeForItemAt(CollectionView&, CollectionViewLayout&,
                                            const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<EdgeInsets> insetForSectionAt(CollectionView&, CollectionViewLayout&,
                                                      int section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<double> minimumLineSpacingForSectionAt(CollectionView&,
                                                               CollectionViewLayout&, int section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<double> minimumInteritemSpacingForSectionAt(CollectionView&,
                                                                    CollectionViewLayout&,
                                                                    int section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<Size> referenceSizeForHeaderInSection(CollectionView&,
                                                              CollectionViewLayout&, int section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<Size> referenceSizeForFooterInSection(CollectionView&,
                                                              CollectionViewLayout&, int section) {
    (void)section;
    return std::nullopt;
  }
};

enum class ScrollDirection { vertical, horizontal };

// The phone's flow layout. Vertically, items run left to right in lines that stack downwards
// (horizontally: top to bottom in columns that stack rightwards). In each section: the header
// across the whole width, the section inset, the lines, the inset's bottom, the footer. A line
// takes as many items as fit with at least the inter-item spacing between them; the room left
// over is shared out between its items (a line of one item centres it), and items shorter than
// their line sit in its middle. Lines are the line spacing apart. The width is the collection
// view's less its adjusted content inset. An empty section keeps its header and footer but not
// its inset.
class CollectionViewFlowLayout : public CollectionViewLayout {
 public:
  static std::shared_ptr<CollectionViewFlowLayout> make() {
    return std::make_shared<CollectionViewFlowLayout>();
  }

  ScrollDirection scrollDirection() const { return direction_; }
  void setScrollDirection(ScrollDirection direction);
  Size itemSize() const { return itemSize_; }
  void setItemSize(Size size);
  double minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(double spacing);
  double minimumInteritemSpacing() const { return interitemSpacing_; }
  void setMinimumInteritemSpacing(double spacing);
  EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(const EdgeInsets& inset);
  // Only the height counts for vertical scrolling and only the width for horizontal; zero means
  // no header (footer).
  Size headerReferenceSize() const { return headerSize_; }
  void setHeaderReferenceSize(Size size);
  Size footerReferenceSize() const { return footerSize_; }
  void setFooterReferenceSize(Size size);

  void prepare() override;
  Size collectionViewContentSize() const override { return contentSize_; }
  std::vector<CollectionViewLayoutAttributes> layoutAttributesForElements(
      const Rect& rect) const override;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(
      const IndexPath& indexPath) const override;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(
      const std::string& kind, const IndexPath& indexPath) const override;

 private:
  struct Section {
    Rect extent;  // everything of the section, header to footer
    std::optional<CollectionViewLayoutAttributes> header, footer;
    std::vector<CollectionViewLayoutAttributes> items;
  };
  ScrollDirection direction_ = ScrollDirection::vertical;
  Size itemSize_{50, 50};
  double lineSpacing_ = 10;
  double interitemSpacing_ = 10;
  EdgeInsets sectionInset_;
  Size headerSize_;
  Size footerSize_;

  std::vector<Section> sections_;
  Size contentSize_;
};

}  // namespace views
