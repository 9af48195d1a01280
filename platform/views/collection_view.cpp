#include "platform/views/collection_view.h"

#include <algorithm>

#include "platform/core/log.h"

namespace views {
namespace {

std::string viewKey(const std::string& kind, const std::string& identifier) {
  return kind + '\n' + identifier;
}

}  // namespace

// ---- cells ----

CollectionViewCell::CollectionViewCell(const Rect& frame)
    : CollectionReusableView(frame), contentView_(View::make({{0, 0}, frame.size})) {}

void CollectionViewCell::attach() {
  // A constructor cannot add subviews (the cell has no shared owner yet); do it on first use.
  if (weak_from_this().expired()) return;
  if (contentView_->superview().get() != this) addSubview(contentView_);
}

void CollectionViewCell::didMoveToSuperview() {
  attach();
}

void CollectionViewCell::layoutSubviews() {
  attach();
  Rect b = bounds();
  contentView_->setFrame(b);
  if (backgroundView_) backgroundView_->setFrame(b);
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setSelected(selected_);
  setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  if (selectedBackgroundView_) {
    std::size_t at = backgroundView_ && backgroundView_->superview().get() == this ? 1 : 0;
    insertSubview(selectedBackgroundView_, at);
  }
  setSelected(selected_);
  setNeedsLayout();
}

void CollectionViewCell::setSelected(bool selected) {
  selected_ = selected;
  bool shows = selected_ || highlighted_;
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!shows);
}

void CollectionViewCell::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setSelected(selected_);
}

// ---- layout base ----

void CollectionViewLayout::invalidateLayout() {
  invalid_ = true;
  if (collectionView_ != nullptr) collectionView_->setNeedsLayout();
}

// ---- collection view ----

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame), layout_(std::move(layout)) {
  if (layout_) layout_->collectionView_ = this;
  setAlwaysBounceVertical(false);
}

CollectionView::~CollectionView() {
  if (layout_ && layout_->collectionView_ == this) layout_->collectionView_ = nullptr;
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
  if (layout == layout_) return;
  if (layout_ && layout_->collectionView_ == this) layout_->collectionView_ = nullptr;
  layout_ = std::move(layout);
  if (layout_) {
    layout_->collectionView_ = this;
    layout_->invalidateLayout();
  }
  setNeedsLayout();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  reloadData();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
  delegate_ = delegate;
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
  if (layout_) layout_->invalidateLayout();
}

void CollectionView::registerCell(const std::string& identifier, CellFactory factory) {
  cellFactories_[identifier] = std::move(factory);
}

void CollectionView::registerSupplementaryView(const std::string& kind,
                                               const std::string& identifier, ViewFactory factory) {
  viewFactories_[viewKey(kind, identifier)] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(
    const std::string& identifier, const IndexPath& indexPath) {
  if (auto reused = std::dynamic_pointer_cast<CollectionViewCell>(reuse_.take(identifier))) {
    reused->prepareForReuse();
    return reused;
  }
  Rect frame = building_.value_or(Rect{});
  if (!building_)
    if (auto a = layoutAttributesForItem(indexPath)) frame = a->frame;
  std::shared_ptr<CollectionViewCell> cell;
  auto it = cellFactories_.find(identifier);
  if (it != cellFactories_.end() && it->second) cell = it->second(frame);
  if (!cell) {
    core::log("[CollectionView] no cell class registered for reuse identifier \"" + identifier +
              "\"");
    cell = std::make_shared<CollectionViewCell>(frame);
  }
  cell->reuseIdentifier_ = identifier;
  return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(
    const std::string& kind, const std::string& identifier, const IndexPath& indexPath) {
  std::string key = viewKey(kind, identifier);
  if (auto reused = reuse_.take(key)) {
    reused->prepareForReuse();
    return reused;
  }
  Rect frame = building_.value_or(Rect{});
  if (!building_ && layout_)
    if (auto a = layout_->layoutAttributesForSupplementaryView(kind, indexPath)) frame = a->frame;
  std::shared_ptr<CollectionReusableView> view;
  auto it = viewFactories_.find(key);
  if (it != viewFactories_.end() && it->second) view = it->second(frame);
  if (!view) {
    core::log("[CollectionView] no view class registered for kind \"" + kind +
              "\" and reuse identifier \"" + identifier + "\"");
    view = std::make_shared<CollectionReusableView>(frame);
  }
  view->reuseIdentifier_ = identifier;
  return view;
}

void CollectionView::reloadData() {
  auto shown = std::move(visible_);
  for (auto& [key, view] : shown) recycle(key, view);
  visible_.clear();
  selected_.clear();
  countsValid_ = false;
  if (layout_) layout_->invalidateLayout();
  setNeedsLayout();
}

void CollectionView::ensureCounts() {
  if (countsValid_) return;
  countsValid_ = true;
  counts_.clear();
  auto ds = dataSource();
  if (!ds) return;
  int sections = std::max(0, ds->numberOfSections(*this));
  counts_.reserve(static_cast<std::size_t>(sections));
  for (int s = 0; s < sections; ++s)
    counts_.push_back(std::max(0, ds->numberOfItemsInSection(*this, s)));
}

int CollectionView::numberOfSections() {
  ensureCounts();
  return static_cast<int>(counts_.size());
}

int CollectionView::numberOfItemsInSection(int section) {
  ensureCounts();
  if (section < 0 || section >= static_cast<int>(counts_.size())) return 0;
  return counts_[static_cast<std::size_t>(section)];
}

void CollectionView::prepareLayout() {
  ensureCounts();
  if (!layout_) return;
  layout_->collectionView_ = this;
  if (!layout_->invalid_) return;
  layout_->invalid_ = false;
  layout_->prepare();
  setContentSize(layout_->collectionViewContentSize());
  keepOffsetInRange();
}

void CollectionView::attachGestures() {
  if (gestures_ || weak_from_this().expired()) return;
  gestures_ = true;
  auto tap = TapGestureRecognizer::make([](GestureRecognizer& g) {
    if (auto cv = std::dynamic_pointer_cast<CollectionView>(g.view())) cv->tapped(g);
  });
  // The cells' own views still see their touches.
  tap->cancelsTouchesInView = false;
  addGestureRecognizer(tap);
  auto press = LongPressGestureRecognizer::make([](GestureRecognizer& g) {
    if (auto cv = std::dynamic_pointer_cast<CollectionView>(g.view())) cv->longPressed(g);
  });
  addGestureRecognizer(press);
}

void CollectionView::boundsSizeDidChange() {
  ScrollView::boundsSizeDidChange();
  setNeedsLayout();
}

void CollectionView::contentOffsetDidChange() {
  // The new visible part is filled before anyone looks (the delegate hears did-scroll next).
  updateVisible();
}

void CollectionView::layoutSubviews() {
  ScrollView::layoutSubviews();
  attachGestures();
  Size size = bounds().size;
  if (layout_ && !(size == lastSize_)) {
    layout_->collectionView_ = this;
    layout_->invalidateLayout();
  }
  lastSize_ = size;
  prepareLayout();
  updateVisible();
}

void CollectionView::recycle(const Key& key, const std::shared_ptr<CollectionReusableView>& view) {
  if (key.category == 0) {
    if (auto d = delegate())
      if (auto* cell = dynamic_cast<CollectionViewCell*>(view.get()))
        d->didEndDisplayingCell(*this, *cell, key.indexPath);
  }
  view->removeFromSuperview();
  reuse_.park(
      key.category == 0 ? view->reuseIdentifier() : viewKey(key.kind, view->reuseIdentifier()),
      view);
}

void CollectionView::updateVisible() {
  if (!layout_) return;
  prepareLayout();
  auto ds = dataSource();
  Rect visibleRect = bounds();
  std::vector<CollectionViewLayoutAttributes> wanted;
  if (ds && visibleRect.width() > 0 && visibleRect.height() > 0)
    wanted = layout_->layoutAttributesForElements(visibleRect);

  std::map<Key, std::shared_ptr<CollectionReusableView>> next;
  // Elements that scrolled away go back to the queues first, so the new ones can reuse them.
  std::set<Key> keep;
  for (const auto& a : wanted)
    keep.insert(Key{a.category == CollectionViewLayoutAttributes::Category::cell ? 0 : 1, a.kind,
                    a.indexPath});
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (keep.count(it->first) == 0) {
      auto view = it->second;
      Key key = it->first;
      it = visible_.erase(it);
      recycle(key, view);
    } else {
      ++it;
    }
  }
  for (const auto& a : wanted) {
    bool isCell = a.category == CollectionViewLayoutAttributes::Category::cell;
    Key key{isCell ? 0 : 1, a.kind, a.indexPath};
    auto found = visible_.find(key);
    std::shared_ptr<CollectionReusableView> view;
    if (found != visible_.end()) {
      view = found->second;
      if (!(view->frame() == a.frame)) view->setFrame(a.frame);
    } else {
      building_ = a.frame;
      if (isCell)
        view = ds->cellForItemAt(*this, a.indexPath);
      else
        view = ds->viewForSupplementaryElementOfKind(*this, a.kind, a.indexPath);
      building_.reset();
      if (!view) continue;
      view->setFrame(a.frame);
      addSubview(view);
      if (isCell) {
        auto* cell = static_cast<CollectionViewCell*>(view.get());
        cell->setSelected(selected_.count(a.indexPath) != 0);
        if (auto d = delegate()) d->willDisplayCell(*this, *cell, a.indexPath);
      }
    }
    next[key] = view;
  }
  visible_ = std::move(next);
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(const IndexPath& ip) const {
  auto it = visible_.find(Key{0, "", ip});
  if (it == visible_.end()) return nullptr;
  return std::static_pointer_cast<CollectionViewCell>(it->second);
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
  std::vector<std::shared_ptr<CollectionViewCell>> out;
  for (const auto& [key, view] : visible_)
    if (key.category == 0) out.push_back(std::static_pointer_cast<CollectionViewCell>(view));
  return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
  std::vector<IndexPath> out;
  for (const auto& [key, view] : visible_)
    if (key.category == 0) out.push_back(key.indexPath);
  return out;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
  for (const auto& [key, view] : visible_)
    if (key.category == 0 && view.get() == &cell) return key.indexPath;
  return std::nullopt;
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryView(
    const std::string& kind, const IndexPath& ip) const {
  auto it = visible_.find(Key{1, kind, ip});
  return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForItemAt(Point point) {
  if (!layout_) return std::nullopt;
  prepareLayout();
  for (const auto& a : layout_->layoutAttributesForElements({point.x - 0.5, point.y - 0.5, 1, 1}))
    if (a.category == CollectionViewLayoutAttributes::Category::cell && a.frame.contains(point))
      return a.indexPath;
  return std::nullopt;
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItem(
    const IndexPath& ip) {
  if (!layout_) return std::nullopt;
  prepareLayout();
  return layout_->layoutAttributesForItem(ip);
}

// ---- selection ----

void CollectionView::applySelection(const IndexPath& ip, bool selected) {
  if (auto cell = cellForItem(ip)) cell->setSelected(selected);
}

void CollectionView::selectItem(std::optional<IndexPath> ip, bool animated,
                                ScrollPosition position) {
  selectQuietly(selected_, ip, allowsMultiple_,
                [this](const IndexPath& p, bool on) { applySelection(p, on); });
  if (ip && position != ScrollPosition::none) scrollToItem(*ip, position, animated);
}

void CollectionView::deselectItem(const IndexPath& ip, bool) {
  selected_.erase(ip);
  applySelection(ip, false);
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
  return {selected_.begin(), selected_.end()};
}

void CollectionView::tapped(GestureRecognizer& g) {
  if (!allowsSelection_ || touchStoppedMotion()) return;
  std::optional<IndexPath> ip = indexPathForItemAt(g.location(this));
  if (!ip) return;
  auto d = delegate();
  SelectionHooks hooks;
  hooks.shouldSelect = [&] { return !d || d->shouldSelectItemAt(*this, *ip); };
  hooks.apply = [this](const IndexPath& p, bool on) { applySelection(p, on); };
  hooks.didSelect = [&](const IndexPath& p) {
    if (d) d->didSelectItemAt(*this, p);
  };
  hooks.didDeselect = [&](const IndexPath& p) {
    if (d) d->didDeselectItemAt(*this, p);
  };
  tapSelect(selected_, *ip, allowsMultiple_, hooks);
}

void CollectionView::longPressed(GestureRecognizer& g) {
  if (g.state() != GestureState::began || menu_.lock()) return;
  Point p = g.location(this);
  std::optional<IndexPath> ip = indexPathForItemAt(p);
  auto d = delegate();
  if (!ip || !d) return;
  std::optional<ContextMenuConfiguration> config =
      d->contextMenuConfigurationForItemAt(*this, *ip, p);
  if (!config) return;
  Rect source = {p, {0, 0}};
  if (auto a = layoutAttributesForItem(*ip)) source = a->frame;
  menu_ = ContextMenuView::present(*this, source, *config);
}

void CollectionView::scrollToItem(const IndexPath& ip, ScrollPosition position, bool animated) {
  if (std::optional<CollectionViewLayoutAttributes> a = layoutAttributesForItem(ip))
    setContentOffset(offsetShowing(a->frame, position), animated);
}

}  // namespace views
