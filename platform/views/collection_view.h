#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/views/context_menu.h"
#include "platform/views/index_path.h"
#include "platform/views/reuse_queue.h"
#include "platform/views/scroll_view.h"
#include "platform/views/selection.h"

namespace views {

class CollectionView;

// A view a collection view hands out and takes back for reuse: cells, section headers and
// footers.
class CollectionReusableView : public View {
 public:
  using View::View;
  const char* className() const override { return "CollectionReusableView"; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  // Called when the view is taken from the reuse queue for another element, before the data
  // source configures it again.
  virtual void prepareForReuse() {}

 private:
  friend class CollectionView;
  std::string reuseIdentifier_;
};

// A cell: its own views go into contentView, which always fills it.
class CollectionViewCell : public CollectionReusableView {
 public:
  explicit CollectionViewCell(const Rect& frame = {});
  const char* className() const override { return "CollectionViewCell"; }

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  // Shown behind the content; the selected one replaces it while the cell is selected.
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);

  void layoutSubviews() override;
  void didMoveToSuperview() override;

 private:
  void attach();
  std::shared_ptr<View> contentView_;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
};

// The kinds of supplementary views a flow layout places.
namespace element_kind {
inline constexpr const char* sectionHeader = "UICollectionElementKindSectionHeader";
inline constexpr const char* sectionFooter = "UICollectionElementKindSectionFooter";
}  // namespace element_kind

// Where one element goes.
struct CollectionViewLayoutAttributes {
  enum class Category { cell, supplementaryView };
  Category category = Category::cell;
  std::string kind;  // supplementary views only
  IndexPath indexPath;
  Rect frame;
  int zIndex = 0;
};

// Places the elements of a collection view. A layout serves one collection view at a time.
class CollectionViewLayout {
 public:
  virtual ~CollectionViewLayout() = default;
  // The collection view laid out (null when none).
  CollectionView* collectionView() const { return collectionView_; }

  // Called before a layout pass whenever the layout was invalidated (also by a change of the
  // collection view's size); compute here.
  virtual void prepare() {}
  virtual Size collectionViewContentSize() const = 0;
  // Every element whose frame meets the rectangle (content coordinates), in a stable order.
  virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElements(
      const Rect& rect) const = 0;
  virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(
      const IndexPath& indexPath) const = 0;
  virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(
      const std::string& kind, const IndexPath& indexPath) const {
    (void)kind, (void)indexPath;
    return std::nullopt;
  }
  // Asks for prepare() before the next layout pass.
  void invalidateLayout();
  bool isInvalidated() const { return invalid_; }

 private:
  friend class CollectionView;
  CollectionView* collectionView_ = nullptr;
  bool invalid_ = true;
};

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSections(CollectionView&) { return 1; }
  virtual int numberOfItemsInSection(CollectionView&, int section) = 0;
  // Usually dequeueReusableCell, configured for the item.
  virtual std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView&,
                                                            const IndexPath& indexPath) = 0;
  virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(
      CollectionView&, const std::string& kind, const IndexPath& indexPath) {
    (void)kind, (void)indexPath;
    return nullptr;
  }
};

// Also the collection view's scroll view delegate.
class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  virtual bool shouldSelectItemAt(CollectionView&, const IndexPath&) { return true; }
  virtual void didSelectItemAt(CollectionView&, const IndexPath&) {}
  virtual void didDeselectItemAt(CollectionView&, const IndexPath&) {}
  virtual void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
  virtual void didEndDisplayingCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
  // The menu a long press on the item shows (`point` in the collection view's coordinates), or
  // none.
  virtual std::optional<ContextMenuConfiguration> contextMenuConfigurationForItemAt(
      CollectionView&, const IndexPath&, Point point) {
    (void)point;
    return std::nullopt;
  }
};

// The phone's collection view: a scroll view whose layout object places cells and supplementary
// views. Only the elements that meet the visible bounds exist as views; the others wait in reuse
// queues by reuse identifier, so a long list costs what its visible part costs. Data is asked
// for lazily: reloadData and invalidateLayout take effect at the next layout pass.
class CollectionView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>(const Rect&)>;
  using ViewFactory = std::function<std::shared_ptr<CollectionReusableView>(const Rect&)>;

  static std::shared_ptr<CollectionView> make(const Rect& frame,
                                              std::shared_ptr<CollectionViewLayout> layout) {
    return std::make_shared<CollectionView>(frame, std::move(layout));
  }
  CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
  ~CollectionView() override;
  const char* className() const override { return "CollectionView"; }

  const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }
  void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);

  std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
  std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }
  // Also becomes the scroll view delegate.
  void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);

  // Cells and supplementary views are made by class: the factory builds one with the frame of
  // the element it is first made for.
  void registerCell(const std::string& identifier, CellFactory factory);
  template <class T>
  void registerCell(const std::string& identifier) {
    registerCell(identifier, [](const Rect& f) { return std::make_shared<T>(f); });
  }
  void registerSupplementaryView(const std::string& kind, const std::string& identifier,
                                 ViewFactory factory);
  template <class T>
  void registerSupplementaryView(const std::string& kind, const std::string& identifier) {
    registerSupplementaryView(kind, identifier,
                              [](const Rect& f) { return std::make_shared<T>(f); });
  }
  // A reused view (after prepareForReuse) or a new one. An identifier that was never
  // registered is a programming error: it is logged and a plain view is returned, so the list
  // still shows.
  std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier,
                                                          const IndexPath& indexPath);
  template <class T>
  std::shared_ptr<T> dequeueReusableCell(const std::string& identifier,
                                         const IndexPath& indexPath) {
    return std::dynamic_pointer_cast<T>(dequeueReusableCell(identifier, indexPath));
  }
  std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(
      const std::string& kind, const std::string& identifier, const IndexPath& indexPath);

  // Drops every shown element and the selection; counts and cells are asked for again.
  void reloadData();
  int numberOfSections();
  int numberOfItemsInSection(int section);

  // Visible elements only (nullptr when the item is off screen).
  std::shared_ptr<CollectionViewCell> cellForItem(const IndexPath& indexPath) const;
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleItems() const;
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
  std::shared_ptr<CollectionReusableView> supplementaryView(const std::string& kind,
                                                            const IndexPath& indexPath) const;
  // The item under a point of the content (the collection view's coordinates).
  std::optional<IndexPath> indexPathForItemAt(Point point);
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& ip);

  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultiple_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultiple_ = allows; }
  // Programmatic selection tells the delegate nothing. Without multiple selection, selecting
  // one item deselects the others; nullopt deselects all.
  void selectItem(std::optional<IndexPath> indexPath, bool animated, ScrollPosition position);
  void deselectItem(const IndexPath& indexPath, bool animated);
  std::vector<IndexPath> indexPathsForSelectedItems() const;

  void scrollToItem(const IndexPath& indexPath, ScrollPosition position, bool animated);

  // The menu a long press opened, while it is up.
  std::shared_ptr<ContextMenuView> presentedContextMenu() const { return menu_.lock(); }

  void layoutSubviews() override;

 protected:
  void contentOffsetDidChange() override;
  void boundsSizeDidChange() override;

 private:
  struct Key {
    int category;  // 0 cell, 1 supplementary
    std::string kind;
    IndexPath indexPath;
    friend bool operator<(const Key& a, const Key& b) {
      if (a.category != b.category) return a.category < b.category;
      if (a.indexPath != b.indexPath) return a.indexPath < b.indexPath;
      return a.kind < b.kind;
    }
  };
  void attachGestures();
  void ensureCounts();
  void prepareLayout();
  void updateVisible();
  void recycle(const Key& key, const std::shared_ptr<CollectionReusableView>& view);
  void tapped(GestureRecognizer& g);
  void longPressed(GestureRecognizer& g);
  void applySelection(const IndexPath& ip, bool selected);

  std::shared_ptr<CollectionViewLayout> layout_;
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> delegate_;
  std::map<std::string, CellFactory> cellFactories_;
  std::map<std::string, ViewFactory> viewFactories_;  // kind + '\n' + identifier
  ReuseQueue<CollectionReusableView> reuse_;
  std::map<Key, std::shared_ptr<CollectionReusableView>> visible_;
  std::optional<Rect> building_;  // the frame of the element the data source is making

  bool countsValid_ = false;
  std::vector<int> counts_;
  Size lastSize_;
  bool gestures_ = false;

  bool allowsSelection_ = true;
  bool allowsMultiple_ = false;
  std::set<IndexPath> selected_;
  std::weak_ptr<ContextMenuView> menu_;
};

}  // namespace views
